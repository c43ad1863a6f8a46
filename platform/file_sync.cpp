// Saving through links, as every OS does it; each OS says in
// RefusalAtLinkEnd which ends of a chain of links a save may replace.
#include "platform/file_sync.h"

#include <filesystem>
#include <system_error>

namespace platform {

// The path is UTF-8 in and out: on Windows a plain std::string path would
// be read and written in the ANSI code page.
bool FollowLinks(const std::string& path, LinkEnd& end, std::string& problem) {
  namespace fs = std::filesystem;
  end = LinkEnd();
  fs::path current = fs::u8path(path);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) {
      end.path = hops == 0 ? path : current.u8string();
      end.linked = hops > 0;
      if (end.linked) end.refusal = RefusalAtLinkEnd(end.path);
      return true;
    }
    const fs::path next = fs::read_symlink(current, error);
    if (error) {
      problem = error.message();
      return false;
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  problem = std::error_code(ELOOP, std::generic_category()).message();
  return false;
}

bool ReplaceThroughLinks(const std::string& path, const void* data, size_t size, unsigned mode,
                         LinkEnd& end, std::string& problem) {
  if (!FollowLinks(path, end, problem)) return false;
  if (!end.refusal.empty()) {
    problem = end.refusal;
    return false;
  }
  return ReplaceFileAtomically(end.path, data, size, mode, problem);
}

}  // namespace platform
