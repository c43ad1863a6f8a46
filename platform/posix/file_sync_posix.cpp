#include "platform/file_sync.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

FileSync::FileSync(const std::string& utf8Path) {
  // Data of one file is synced through any descriptor of it, so a read-only
  // one is enough and never changes what the writer's own handle does.
  fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
}

FileSync::~FileSync() {
  if (fd >= 0) ::close(fd);
}

bool FileSync::Sync() { return fd < 0 || ::fdatasync(fd) == 0; }

bool ReplaceFileAtomically(const std::string& target, const void* data, size_t size,
                           std::string& problem) {
  auto errorText = [](int error) {
    return std::error_code(error, std::generic_category()).message();
  };
  const std::string temporary = target + ".tmp";
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    problem = errorText(errno);
    return false;
  }
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);
  const char* bytes = static_cast<const char*>(data);
  size_t written = 0;
  int error = 0;
  while (error == 0 && written < size) {
    ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      error = errno;
    else if (n == 0)
      error = EIO;
    else
      written += static_cast<size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    problem = errorText(error);
    return false;
  }
  return true;
}

}  // namespace platform
