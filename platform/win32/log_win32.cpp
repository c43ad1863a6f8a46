// The log on Windows: %LOCALAPPDATA%\Lumivex Screen Recorder\talvane.log,
// appended through one handle that other programs may read while it is open.
#include "platform/log.h"

#include "platform/win32/text.h"

#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace platform {
namespace {

using win32::Wide;

constexpr const wchar_t* kFolderName = L"Lumivex Screen Recorder";
constexpr const wchar_t* kFileName = L"talvane.log";

// `lock` guards the other three fields. An invalid `handle` means no log is open, and `size` is
// then 0; `path` stays set while the log is in use, because going over the size limit reopens by
// it.
struct LogFile {
  std::mutex lock;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring path;
  int64_t size = 0;
};

LogFile& TheLog() {
  // Never destroyed: libraries may log from their own threads while the
  // process ends.
  static LogFile* log = new LogFile;
  return *log;
}

std::wstring LocalAppData() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path)) &&
      path)
    folder = path;
  CoTaskMemFree(path);
  if (folder.empty()) folder = win32::Environment(L"LOCALAPPDATA");
  return folder;
}

// The caller holds `log.lock`, here and in OpenLocked; the mutex is not recursive, so neither may
// take it again.
void CloseLocked(LogFile& log) {
  if (log.handle != INVALID_HANDLE_VALUE) CloseHandle(log.handle);
  log.handle = INVALID_HANDLE_VALUE;
  log.size = 0;
}

// Closes first, so a failure leaves no handle and a `size` of 0. A file already past the limit is
// moved to its name plus ".1", replacing the one there, and OPEN_ALWAYS then starts a new file;
// one exactly at the limit goes on growing.
bool OpenLocked(LogFile& log) {
  CloseLocked(log);
  if (log.path.empty()) return false;
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (GetFileAttributesExW(log.path.c_str(), GetFileExInfoStandard, &info) &&
      ((static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > kLogSizeLimit)
    MoveFileExW(log.path.c_str(), (log.path + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
  // Append access without FILE_WRITE_DATA puts each write at the file's current end.
  log.handle = CreateFileW(log.path.c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log.handle == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (GetFileSizeEx(log.handle, &size)) log.size = size.QuadPart;
  return true;
}

std::string TimeStamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same `now` as the seconds: 12.345 s since the epoch gives 12 and 345.
  int millis = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_s(&local, &seconds);
  char text[40];
  size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(text + length, sizeof text - length, ".%03d ", millis);
  return text;
}

}  // namespace

std::string LogFilePath() {
  const std::wstring folder = LocalAppData();
  if (folder.empty()) return std::string();
  return win32::Utf8(folder + L"\\" + kFolderName + L"\\" + kFileName);
}

bool OpenLog() {
  std::wstring path = Wide(LogFilePath());
  if (!path.empty()) {
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    // Makes one level only and fails when the folder is there already, so the attributes decide,
    // not this result.
    CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      path.clear();
  }
  LogFile& log = TheLog();
  std::lock_guard<std::mutex> hold(log.lock);
  // Stored even when empty: OpenLocked then closes any earlier log and returns false, and later
  // lines go to stderr.
  log.path = path;
  return OpenLocked(log);
}

void CloseLog() {
  LogFile& log = TheLog();
  std::lock_guard<std::mutex> hold(log.lock);
  CloseLocked(log);
  log.path.clear();
}

void LogLine(std::string_view text, LogEcho echo) {
  LogFile& log = TheLog();
  std::lock_guard<std::mutex> hold(log.lock);
  // With no log open the text goes to stderr whatever `echo` says.
  if (echo == LogEcho::ToStderr || log.handle == INVALID_HANDLE_VALUE) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  if (log.handle == INVALID_HANDLE_VALUE) return;
  const std::string stamp = TimeStamp();
  std::string lines;
  lines.reserve(text.size() + stamp.size() + 2);
  size_t start = 0;
  // One stamp serves the whole text: "a\r\nb\n" becomes two stamped lines, a and b. The last
  // newline adds no third, since `start` is then 5, the text's size.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines += stamp;
    lines.append(text.data() + start, end - start);
    // Notepad and its peers want CR LF.
    if (!lines.empty() && lines.back() == '\r') lines.pop_back();
    lines += "\r\n";
    start = end + 1;
  }
  // Only empty text skips the loop; it still leaves a stamped blank line.
  if (lines.empty()) lines = stamp + "\r\n";
  DWORD written = 0;
  // A full disk loses the message; the program goes on.
  WriteFile(log.handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  log.size += static_cast<int64_t>(lines.size());
  // Checked after the write, so the message that crosses the limit stays in the file being moved
  // aside.
  if (log.size > kLogSizeLimit) OpenLocked(log);
}

// PortAudio's Windows host APIs print nothing of their own.
void RouteSoundLibraryMessages() {}

}  // namespace platform
