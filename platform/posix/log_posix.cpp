// The log's file on POSIX systems: $XDG_STATE_HOME/lumivex/talvane.log,
// appended through one descriptor.
#include "platform/log.h"
#include "platform/log_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kFolderName = "lumivex";
constexpr const char* kFileName = "talvane.log";

// mkdir -p for the log's folders (mode 700: a log may name the user's files).
bool MakeFolders(const std::string& folder) {
  // Starts at 1 so that the leading slash is not taken for a folder: "/a/b" makes "/a" when `at`
  // is 2, then "/a/b" at the end.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir says of a plain file, so only this look tells whether a folder is
  // there; a link to one counts.
  struct stat info;
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class DescriptorFile : public logfile::AppendFile {
 public:
  DescriptorFile(int fd, int64_t size) : fd(fd), size(size) {}
  ~DescriptorFile() override { ::close(fd); }

  // Goes on after a partial write or a signal; on any other error the rest of `bytes` is dropped
  // and the caller is not told.
  void Append(const std::string& bytes) override {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      ssize_t done = ::write(fd, data, left);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return;
      data += done;
      left -= static_cast<size_t>(done);
    }
  }
  int64_t SizeAtOpening() const override { return size; }

 private:
  const int fd;
  // Taken once at opening; Append does not add to it.
  const int64_t size;
};

}  // namespace

std::string LogFilePath() {
  std::string state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // XDG ignores a relative XDG_STATE_HOME, as if it were unset.
  if (xdg && xdg[0] == '/') {
    state = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::string();
    state = std::string(home) + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  return state + "/" + kFolderName + "/" + kFileName;
}

namespace logfile {

const char kLineEnd[] = "\n";

// Empty when there is no usable home or the folders cannot be made. A path that is not empty has a
// slash, so cutting at the last one gives the folder.
std::string PreparedPath() {
  std::string path = LogFilePath();
  if (!path.empty() && !MakeFolders(path.substr(0, path.rfind('/')))) path.clear();
  return path;
}

std::unique_ptr<AppendFile> OpenForAppending(const std::string& path) {
  // With O_APPEND each write goes to the file's end as it is at that moment, even if another
  // process has added to it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat info;
  return std::make_unique<DescriptorFile>(fd, ::fstat(fd, &info) == 0 ? info.st_size : 0);
}

// -1 tells a file that cannot be looked up from an empty one, which gives 0.
int64_t FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Replaces an earlier ".1". A descriptor already open follows the renamed file, so new lines reach
// `path` only after it is opened again.
void SetAside(const std::string& path) { ::rename(path.c_str(), (path + ".1").c_str()); }

std::tm LocalTime(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace logfile
}  // namespace platform
