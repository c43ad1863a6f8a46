#include "platform/file_sync.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// Names of temporary files tried before giving up, and new names asked for
// when the one chosen was taken meanwhile.
constexpr int kAttempts = 100;

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

uint64_t Unpredictable() {
  uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == sizeof value) return value;
  // Without the kernel's random numbers the name is merely unusual; O_EXCL
  // still makes sure that the file is ours.
  static std::atomic<uint64_t> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<uint64_t>(now) * 6364136223846793005ULL ^
         (static_cast<uint64_t>(::getpid()) << 40) ^ counter++;
}

// ".<target's name>.<random>.tmp" beside the target: hidden, so that folder
// watchers and the user's file manager pass it by, and never a name that a
// snapshot or a preferences file could have.
std::string TemporaryName(const std::string& target) {
  const size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.size() > 200) name.resize(200);  // room for the rest within a name's 255 bytes
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (uint64_t bits = Unpredictable(); suffix.size() < 10; bits /= 62)
    suffix += kDigits[bits % 62];
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return folder + "." + name + "." + suffix + ".tmp";
}

// A file made for one write, removed again unless Keep() says it has been
// renamed into place.
class TemporaryFile {
 public:
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }

  // Creates a file of a fresh name beside `target` with `mode` (less the
  // umask). O_EXCL fails on any existing name, links included, so nothing
  // planted there is ever opened. 0 or the errno.
  int Create(const std::string& target, unsigned mode) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::string name = TemporaryName(target);
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd >= 0) {
        path = name;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  // Writes all of `data`, waits until it is on the disk and closes the file.
  int WriteAndClose(const void* data, size_t size) {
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
    fd = -1;
    return error;
  }

  void Keep() { path.clear(); }

  int fd = -1;
  std::string path;
};

// The rename is on the disk only once the folder is.
void SyncFolder(const std::string& path) {
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives `from` the name `to` unless something has that name: EEXIST then.
int MoveNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // A file system that cannot refuse within a rename (NFS) refuses a second
  // name that exists; the first name then goes.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

FileSync::FileSync(const std::string& utf8Path) {
  // Data of one file is synced through any descriptor of it, so a read-only
  // one is enough and never changes what the writer's own handle does.
  fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
}

FileSync::~FileSync() {
  if (fd >= 0) ::close(fd);
}

bool FileSync::Sync() { return fd < 0 || ::fdatasync(fd) == 0; }

bool ReplaceFileAtomically(const std::string& target, const void* data, size_t size, unsigned mode,
                           std::string& problem) {
  struct stat existing;
  const bool exists = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  TemporaryFile file;
  int error = file.Create(target, mode);
  // A file system without permissions refuses the change; the file then has
  // what it was made with, which is no more than `mode` either.
  if (error == 0 && exists) ::fchmod(file.fd, existing.st_mode & mode & 07777);
  if (error == 0) error = file.WriteAndClose(data, size);
  if (error == 0 && std::rename(file.path.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    problem = ErrorText(error);
    return false;
  }
  file.Keep();
  SyncFolder(target);
  return true;
}

bool WriteNewFileAtomically(const std::function<std::string()>& nextName, const void* data,
                            size_t size, std::string& written, std::string& problem) {
  std::string name = nextName();
  if (name.empty()) {
    problem = ErrorText(EINVAL);
    return false;
  }
  TemporaryFile file;
  int error = file.Create(name, 0666);
  if (error == 0) error = file.WriteAndClose(data, size);
  for (int attempt = 1; error == 0; ++attempt) {
    error = MoveNoReplace(file.path, name);
    if (error != EEXIST || attempt == kAttempts) break;
    name = nextName();
    error = 0;
  }
  if (error != 0) {
    problem = ErrorText(error);
    return false;
  }
  file.Keep();
  SyncFolder(name);
  written = name;
  return true;
}

bool NameTaken(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::string RefusalAtLinkEnd(const std::string& target) {
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0) {
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "which is a device";
    if (S_ISFIFO(info.st_mode)) return "which is a named pipe";
    if (S_ISSOCK(info.st_mode)) return "which is a socket";
    // A folder cannot be replaced by a file: the save says so itself.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return "which is not a regular file";
    if (S_ISREG(info.st_mode) && info.st_uid != ::geteuid())
      return "which belongs to another user";
  }
  // The folder as it is reached (its own links followed): the new file is
  // made and renamed there.
  if (::stat(FolderOf(target).c_str(), &info) == 0 && info.st_uid != ::geteuid())
    return "whose folder belongs to another user";
  return std::string();
}

NewFile::~NewFile() { Close(); }

NewFile::NewFile(NewFile&& other) noexcept : handle(other.handle), path(std::move(other.path)) {
  other.handle = kNone;
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle = other.handle;
    path = std::move(other.path);
    other.handle = kNone;
  }
  return *this;
}

int NewFile::WriteAt(int64_t offset, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(static_cast<int>(handle), bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes += n;
    offset += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int64_t NewFile::ReadAt(int64_t offset, void* data, size_t size) {
  for (;;) {
    const ssize_t n = ::pread(static_cast<int>(handle), data, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

int64_t NewFile::Size() const {
  struct stat info;
  if (::fstat(static_cast<int>(handle), &info) != 0) return -errno;
  return info.st_size;
}

int NewFile::Truncate(int64_t size) {
  return ::ftruncate(static_cast<int>(handle), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int NewFile::Sync() { return ::fdatasync(static_cast<int>(handle)) == 0 ? 0 : errno; }

int NewFile::Close() {
  if (handle == kNone) return 0;
  const int result = ::close(static_cast<int>(handle)) == 0 ? 0 : errno;
  handle = kNone;
  return result;
}

int CreateNewFile(const std::function<std::string()>& nextName, NewFile& file,
                  std::string& problem) {
  file.Close();
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    const std::string name = nextName();
    if (name.empty()) {
      if (attempt == 0) error = EINVAL;
      break;
    }
    // O_EXCL fails on any existing name, a link or a FIFO included (O_CREAT
    // with O_EXCL follows no link), so nothing planted there is opened and
    // the open never waits for a FIFO's reader.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.handle = fd;
      file.path = name;
      return 0;
    }
    error = errno;
  }
  problem = ErrorText(error);
  return error;
}

}  // namespace platform
