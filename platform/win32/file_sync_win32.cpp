// Files on the disk on Windows: FlushFileBuffers through a handle of our
// own, and whole files written under a temporary name beside the target and
// then moved over it (ReplaceFileW keeps the old file's security and
// attributes; MoveFileExW with MOVEFILE_WRITE_THROUGH for a new name).
#include "platform/file_sync.h"
#include "platform/win32/handles.h"

#include "platform/win32/file_busy.h"
#include "platform/win32/text.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <random>
#include <utility>

namespace platform {
namespace {

using win32::Wide;

// Names of temporary files tried before giving up, and new names asked for
// when the one chosen was taken meanwhile.
constexpr int kAttempts = 100;

uint64_t Unpredictable() {
  static std::random_device source;
  return (static_cast<uint64_t>(source()) << 32) ^ source();
}

// ".<target's name>.<random>.tmp" beside the target, created hidden so that
// Explorer and folder watchers pass it by until it has its own name.
std::wstring TemporaryName(const std::wstring& target) {
  const size_t slash = target.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
  if (name.size() > 200) name.resize(200);
  static const wchar_t kDigits[] =
      L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::wstring suffix;
  for (uint64_t bits = Unpredictable(); suffix.size() < 10; bits /= 62)
    suffix += kDigits[bits % 62];
  const std::wstring folder =
      slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
  return folder + L"." + name + L"." + suffix + L".tmp";
}

class TemporaryFile {
 public:
  ~TemporaryFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!path.empty()) DeleteFileW(path.c_str());
  }

  // CREATE_NEW fails on any existing name, so nothing planted there is
  // ever opened. 0 or the system's error.
  DWORD Create(const std::wstring& target) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::wstring name = TemporaryName(target);
      handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        path = name;
        return 0;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
    }
    return ERROR_FILE_EXISTS;
  }

  // Writes all of `data`, waits until it is on the disk, closes the file
  // and makes it an ordinary (not hidden) file ready to take its name.
  DWORD WriteAndClose(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    DWORD error = 0;
    while (error == 0 && size > 0) {
      const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(handle, bytes, chunk, &written, nullptr))
        error = GetLastError();
      else if (written == 0)
        error = ERROR_WRITE_FAULT;
      bytes += written;
      size -= written;
    }
    if (error == 0 && !FlushFileBuffers(handle)) error = GetLastError();
    if (!CloseHandle(handle) && error == 0) error = GetLastError();
    handle = INVALID_HANDLE_VALUE;
    if (error == 0 && !SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL))
      error = GetLastError();
    return error;
  }

  void Keep() { path.clear(); }

  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring path;
};

DWORD ReplaceOnce(const std::wstring& from, const std::wstring& to) {
  // ReplaceFileW wants an existing target; it keeps its security, its
  // attributes and its other streams.
  if (ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                   nullptr))
    return 0;
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  return GetLastError();
}

// Another program that has the target open for a moment (the indexer, an
// antivirus, a sync client) makes a replace fail: it is tried again.
DWORD Replace(const std::wstring& from, const std::wstring& to) {
  return win32::RetryWhileFileBusy([&] { return ReplaceOnce(from, to); }, RetryPlan());
}

}  // namespace

FileSync::FileSync(const std::string& utf8Path) {
  // Flushing needs a handle that may write; it writes nothing, and shares
  // the file with its writer in every way.
  HANDLE handle = CreateFileW(Wide(utf8Path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
  if (fd < 0) CloseHandle(handle);
}

FileSync::~FileSync() {
  if (fd >= 0) _close(fd);
}

bool FileSync::Sync() {
  if (fd < 0) return true;
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != 0;
}

// Windows files have no mode bits: `mode` has nothing to act on, and the
// replaced file's own security stays.
bool ReplaceFileAtomically(const std::string& target, const void* data, size_t size, unsigned,
                           std::string& problem) {
  const std::wstring wideTarget = Wide(target);
  TemporaryFile file;
  DWORD error = file.Create(wideTarget);
  if (error == 0) error = file.WriteAndClose(data, size);
  if (error == 0) error = Replace(file.path, wideTarget);
  if (error != 0) {
    problem = win32::FileErrorText(error);
    return false;
  }
  file.Keep();
  return true;
}

bool WriteNewFileAtomically(const std::function<std::string()>& nextName, const void* data,
                            size_t size, std::string& written, std::string& problem) {
  std::string name = nextName();
  if (name.empty()) {
    problem = win32::ErrorText(ERROR_INVALID_NAME);
    return false;
  }
  TemporaryFile file;
  DWORD error = file.Create(Wide(name));
  if (error == 0) error = file.WriteAndClose(data, size);
  for (int attempt = 1; error == 0; ++attempt) {
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name in use.
    const std::wstring wideName = Wide(name);
    error = win32::RetryWhileFileBusy(
        [&] {
          return MoveFileExW(file.path.c_str(), wideName.c_str(), MOVEFILE_WRITE_THROUGH)
                     ? DWORD(0)
                     : GetLastError();
        },
        RetryPlan());
    if (error == 0) break;
    if ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) || attempt == kAttempts)
      break;
    name = nextName();
    error = 0;
  }
  if (error != 0) {
    problem = win32::FileErrorText(error);
    return false;
  }
  file.Keep();
  written = name;
  return true;
}

bool NameTaken(const std::string& path) {
  // A link's own attributes: one that leads nowhere still takes the name.
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string RefusalAtLinkEnd(const std::string& target) {
  const DWORD attributes = GetFileAttributesW(Wide(target).c_str());
  // Nothing there yet: the save makes the file. A folder cannot be replaced
  // by a file: the save says so itself.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::string();
  if (attributes & FILE_ATTRIBUTE_DEVICE) return "which is a device";
  // A junction or another reparse point the links did not lead through.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "which is not a regular file";
  return std::string();
}

namespace {

// The errno value nearest to a system error, for callers that speak errno.
int NearestErrno(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    default:
      return EIO;
  }
}

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

}  // namespace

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
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    OVERLAPPED at = At(offset);
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle), bytes, chunk, &written, &at))
      return NearestErrno(GetLastError());
    if (written == 0) return EIO;
    bytes += written;
    offset += written;
    size -= written;
  }
  return 0;
}

int64_t NewFile::ReadAt(int64_t offset, void* data, size_t size) {
  const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  OVERLAPPED at = At(offset);
  DWORD read = 0;
  if (!ReadFile(AsHandle(handle), data, chunk, &read, &at)) {
    const DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF ? 0 : -NearestErrno(error);
  }
  return read;
}

int64_t NewFile::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(handle), &size)) return -NearestErrno(GetLastError());
  return size.QuadPart;
}

int NewFile::Truncate(int64_t size) {
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = size;
  if (!SetFileInformationByHandle(AsHandle(handle), FileEndOfFileInfo, &end, sizeof end))
    return NearestErrno(GetLastError());
  return 0;
}

int NewFile::Sync() {
  return FlushFileBuffers(AsHandle(handle)) ? 0 : NearestErrno(GetLastError());
}

bool NewFile::NameGone() const {
  FILE_STANDARD_INFO info = {};
  return handle != kNone &&
         GetFileInformationByHandleEx(AsHandle(handle), FileStandardInfo, &info, sizeof info) &&
         (info.DeletePending || info.NumberOfLinks == 0);
}

int NewFile::Close() {
  if (handle == kNone) return 0;
  const int result = CloseHandle(AsHandle(handle)) ? 0 : NearestErrno(GetLastError());
  handle = kNone;
  return result;
}

int NewFile::Remove() {
  if (handle == kNone) return 0;
  // Through a handle on this very file (not its name, which another may
  // hold by now), asked for DELETE only here: a file held open with DELETE
  // all along could not be opened by the programs that read a growing
  // movie without sharing deletion (players, copies, the thumbnailer).
  win32::UniqueHandle deleter(ReOpenFile(AsHandle(handle), DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  int result = 0;
  if (!deleter) {
    result = NearestErrno(GetLastError());
  } else {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(deleter.Get(), FileDispositionInfo, &disposition,
                                    sizeof disposition))
      result = NearestErrno(GetLastError());
  }
  const int closed = Close();
  return result ? result : closed;
}

int CreateNewFile(const std::function<std::string()>& nextName, NewFile& file,
                  std::string& problem) {
  file.Close();
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = nextName();
    if (name.empty()) {
      if (attempt == 0) error = ERROR_INVALID_NAME;
      break;
    }
    // CREATE_NEW fails on any existing name; with the reparse-point flag a
    // link that leads nowhere counts as existing instead of being followed.
    // Others may read the movie while it grows, and the stop may rename a
    // copy over it (or Remove take this file away, see there).
    HANDLE handle = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file.handle = reinterpret_cast<intptr_t>(handle);
      file.path = name;
      return 0;
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  problem = win32::ErrorText(error);
  return NearestErrno(error);
}

}  // namespace platform
