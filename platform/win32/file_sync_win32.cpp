// Files on the disk on Windows: FlushFileBuffers through a handle of our
// own, and whole files written under a temporary name beside the target and
// then moved over it (ReplaceFileW keeps the old file's security and
// attributes; MoveFileExW with MOVEFILE_WRITE_THROUGH for a new name).
#include "platform/file_sync.h"

#include "platform/win32/file_busy.h"
#include "platform/win32/text.h"

#include <fcntl.h>
#include <io.h>

#include <random>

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

}  // namespace platform
