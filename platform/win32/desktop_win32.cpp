// The desktop on Windows: the shell's known folders, programs started with
// CreateProcessW on a command line quoted for the program's runtime, and
// folders and web pages opened through the shell's own handlers.
#include "platform/desktop.h"

#include "platform/win32/command_line.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

#include <shellapi.h>
#include <shlobj.h>
#include <wx/utils.h>

namespace platform {
namespace {

using win32::Wide;

bool IsWebAddress(const wxString& target) {
  const wxString lower = target.Lower();
  return lower.StartsWith("http://") || lower.StartsWith("https://");
}

// The handler's process when the shell names one; the shell's own when it
// handed the request to a running Explorer (a folder window) and names none.
long ProcessOfShellRequest(win32::UniqueHandle process) {
  if (process) {
    const DWORD id = GetProcessId(process.Get());
    if (id) return static_cast<long>(id);
  }
  DWORD shell = 0;
  if (HWND window = GetShellWindow()) GetWindowThreadProcessId(window, &shell);
  return static_cast<long>(shell ? shell : GetCurrentProcessId());
}

// Explorer of the Windows folder on the folder's full path (a relative
// one, or one that starts with a switch's slash, is never handed over).
bool StartExplorerOn(const wxString& folder, LaunchResult& result) {
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring wide = Wide(folder);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return false;
  full.resize(written);
  const LaunchResult started =
      StartProgram({wxString(std::wstring(windows) + L"\\explorer.exe"), wxString(full)});
  if (!started.Started()) return false;
  result.processId = started.processId;
  result.error.clear();
  return true;
}

wxString KnownFolderOr(const GUID& id, const wxString& fallbackName) {
  const wxString folder = win32::KnownFolder(id);
  return folder.empty() ? JoinPath(HomeFolder(), fallbackName) : folder;
}

}  // namespace

wxString HomeFolder() {
  wxString home = win32::KnownFolder(FOLDERID_Profile);
  if (home.empty()) home = wxGetHomeDir();
  while (home.length() > 3 && (home.EndsWith("\\") || home.EndsWith("/"))) home.RemoveLast();
  return home;
}

wxString VideosFolder() { return KnownFolderOr(FOLDERID_Videos, "Videos"); }

wxString PicturesFolder() { return KnownFolderOr(FOLDERID_Pictures, "Pictures"); }

wxString ConfigHomeFolder() { return KnownFolderOr(FOLDERID_RoamingAppData, "AppData\\Roaming"); }

wxString AutostartFolder() {
  return KnownFolderOr(FOLDERID_Startup,
                       "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
}

wxString DefaultPainter() { return "mspaint.exe"; }

wxString DefaultPlayer() {
  return "\"C:\\Program Files\\Windows Media Player\\wmplayer.exe\" /prefetch:1";
}

bool CreateFolderWithParents(const wxString& path) {
  if (FolderExists(path)) return true;
  // Each prefix ending before a separator in turn; those that exist or
  // cannot be made (a drive, a share's name) are passed by, and the answer
  // is whether the whole folder is there in the end.
  const std::wstring wide = Wide(path);
  for (size_t at = wide.find_first_of(L"\\/", 1); at != std::wstring::npos;
       at = wide.find_first_of(L"\\/", at + 1))
    CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(wide.c_str(), nullptr);
  return FolderExists(path);
}

bool FolderExists(const wxString& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const wxString& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

LaunchResult StartProgram(const std::vector<wxString>& words) {
  LaunchResult result;
  if (words.empty() || words.front().empty()) {
    result.error = "no program is set";
    return result;
  }
  result.program = words.front();
  std::vector<std::wstring> wide;
  for (const wxString& word : words) wide.push_back(Wide(word));
  std::wstring line = win32::CommandLine(wide);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No application name: the program is looked up as the command line's
  // first word is (the program's folder, the system folders, PATH). Nothing
  // of ours is inherited, and the program outlives us.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                      &startup, &process)) {
    result.error = win32::ErrorText(GetLastError());
    return result;
  }
  win32::UniqueHandle thread(process.hThread), child(process.hProcess);
  result.processId = static_cast<long>(process.dwProcessId);
  return result;
}

LaunchResult OpenWithDefaultHandler(const wxString& target) {
  LaunchResult result;
  result.program = "explorer";
  const bool web = IsWebAddress(target);
  // Anything else must be a folder, opened as one: a stored folder that
  // names a program or a document never starts it.
  if (!web && !FolderExists(target)) {
    result.error = win32::ErrorText(ERROR_PATH_NOT_FOUND);
    return result;
  }
  const std::wstring wide = Wide(target);
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof request;
  request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC |
                  (web ? 0 : SEE_MASK_CLASSNAME);
  request.lpClass = web ? nullptr : L"Folder";
  request.lpVerb = L"open";
  request.lpFile = wide.c_str();
  request.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&request)) {
    const DWORD lastError = GetLastError();
    // A shell without a handler for folders (Wine's) still has Explorer.
    if (!web && StartExplorerOn(target, result)) return result;
    result.error = win32::ShellErrorText(lastError, reinterpret_cast<INT_PTR>(request.hInstApp));
    return result;
  }
  result.processId = ProcessOfShellRequest(win32::UniqueHandle(request.hProcess));
  return result;
}

}  // namespace platform
