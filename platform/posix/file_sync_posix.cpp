#include "platform/file_sync.h"

#include <fcntl.h>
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

}  // namespace platform
