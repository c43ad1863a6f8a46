// Moving files on Linux: rename, which no other program's open file stops;
// across file systems a copy pushed to the disk before the original goes.
// No folder here is uploaded as it changes.
#include "platform/file_move.h"

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace

bool MoveFileReplacing(const std::string& from, const std::string& to, std::string& problem,
                       const RetryPlan&) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  const int error = errno;
  if (error != EXDEV) {
    problem = std::error_code(error, std::generic_category()).message();
    return false;
  }
  namespace fs = std::filesystem;
  std::error_code copied;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, copied);
  if (copied || !SyncFile(to)) {
    problem = copied ? copied.message() : "the copy did not reach the disk";
    std::error_code ignored;
    fs::remove(to, ignored);
    return false;
  }
  std::error_code ignored;
  fs::remove(from, ignored);
  return true;
}

std::string SyncedFolderHolding(const std::string&) { return std::string(); }

std::string LocalRecordingFolder(const std::string&) { return std::string(); }

}  // namespace platform
