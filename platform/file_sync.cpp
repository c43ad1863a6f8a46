// Saving through links, as every OS does it; each OS says in
// RefusalAtLinkEnd which ends of a chain of links a save may replace.
#include "platform/file_sync.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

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

int MakeAgainUnderItsName(NewFile& file, std::string& problem) {
  namespace fs = std::filesystem;
  const std::string name = file.Path();
  std::error_code error;
  fs::create_directories(fs::u8path(name).parent_path(), error);
  if (error) {
    problem = error.message();
    const int code = error.default_error_condition().value();
    return code ? code : EIO;
  }
  NewFile again;
  bool asked = false;
  auto once = [&] {
    const bool first = !asked;
    asked = true;
    return first ? name : std::string();
  };
  int failure = CreateNewFile(once, again, problem);
  if (failure) return failure;
  std::vector<char> buffer(size_t(1) << 20);
  for (int64_t at = 0;;) {
    const int64_t got = file.ReadAt(at, buffer.data(), buffer.size());
    if (got <= 0) {
      failure = static_cast<int>(-got);
      break;
    }
    failure = again.WriteAt(at, buffer.data(), static_cast<size_t>(got));
    if (failure) break;
    at += got;
  }
  if (!failure) failure = again.Sync();
  if (failure) {
    problem = std::error_code(failure, std::generic_category()).message();
    again.Remove();
    return failure;
  }
  file = std::move(again);
  return 0;
}

}  // namespace platform
