// The log's file on Windows: %LOCALAPPDATA%\Lumivex Screen Recorder\talvane.log,
// appended through one handle that other programs may read while it is open.
#include "platform/log.h"
#include "platform/log_file.h"

#include "platform/win32/handles.h"
#include "platform/win32/text.h"

#include <shlobj.h>

namespace platform {
namespace {

using win32::Wide;

constexpr const wchar_t* kFolderName = L"Lumivex Screen Recorder";
constexpr const wchar_t* kFileName = L"talvane.log";

std::wstring LocalAppData() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path)) &&
      path)
    folder = path;
  // The shell's buffer has to be freed after a failure too, and freeing null does nothing.
  CoTaskMemFree(path);
  if (folder.empty()) folder = win32::Environment(L"LOCALAPPDATA");
  return folder;
}

class HandleFile : public logfile::AppendFile {
 public:
  HandleFile(win32::UniqueHandle handle, int64_t size) : handle(std::move(handle)), size(size) {}

  void Append(const std::string& bytes) override {
    DWORD written = 0;
    WriteFile(handle.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  int64_t SizeAtOpening() const override { return size; }

 private:
  win32::UniqueHandle handle;
  // Taken once at opening; Append does not advance it.
  const int64_t size;
};

}  // namespace

// Only builds the path and creates nothing. It is empty when neither the shell nor the environment
// names a folder.
std::string LogFilePath() {
  const std::wstring folder = LocalAppData();
  if (folder.empty()) return std::string();
  return win32::Utf8(folder + L"\\" + kFolderName + L"\\" + kFileName);
}

// PortAudio's Windows host APIs print nothing of their own.
void RouteSoundLibraryMessages() {}

namespace logfile {

// Notepad and its peers want CR LF.
const char kLineEnd[] = "\r\n";

std::string PreparedPath() {
  std::string path = LogFilePath();
  if (path.empty()) return path;
  const std::wstring wide = Wide(path);
  const std::wstring folder = wide.substr(0, wide.rfind(L'\\'));
  // This fails when the folder already exists, so its result says little. The attributes read next
  // decide: a missing folder, or a plain file of that name, gives an empty path.
  CreateDirectoryW(folder.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    path.clear();
  return path;
}

std::unique_ptr<AppendFile> OpenForAppending(const std::string& path) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA makes every write land at the file's current end.
  // FILE_SHARE_DELETE lets the file be renamed, as SetAside does, while this handle is open.
  win32::UniqueHandle handle(CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return nullptr;
  LARGE_INTEGER size;
  // A size that cannot be read counts as 0.
  const int64_t bytes = GetFileSizeEx(handle.Get(), &size) ? size.QuadPart : 0;
  return std::make_unique<HandleFile>(std::move(handle), bytes);
}

int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  // -1 tells a file that cannot be queried from an empty one, which gives 0.
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &info)) return -1;
  // Widened before the shift, which would otherwise be 32 bits wide. High 1 and low 5 give
  // 4294967301.
  return (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

void SetAside(const std::string& path) {
  // Replaces an earlier ".1", so one older log is kept at most.
  MoveFileExW(Wide(path).c_str(), Wide(path + ".1").c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::tm LocalTime(std::time_t seconds) {
  std::tm local{};
  // Fills our own struct, not the static buffer that localtime shares between callers.
  localtime_s(&local, &seconds);
  return local;
}

}  // namespace logfile
}  // namespace platform
