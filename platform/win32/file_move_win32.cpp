// Moving files on Windows: MoveFileExW, tried again while another program
// holds the file (Explorer's thumbnailer, the indexer, an antivirus, a sync
// client), across volumes by the system's copy. OneDrive's folders are
// found where OneDrive itself says they are: its environment variables and
// its accounts' "UserFolder" in the registry.
#include "platform/file_move.h"

#include "platform/win32/file_busy.h"
#include "platform/win32/text.h"

#include <shlobj.h>

#include <vector>

namespace platform {
namespace {

using win32::Wide;

// Asks for the size first, then fills the buffer. The first answer counts the terminating null and
// the second does not: C:\Videos gives needed 10, written 9. A second answer as large as the
// buffer means the path grew in between, and the path is returned as it came.
std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return path;
  full.resize(written);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

// The "UserFolder" of every OneDrive account of the user.
void AddRegisteredOneDrives(std::vector<std::wstring>& roots) {
  HKEY accounts = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\OneDrive\\Accounts", 0,
                    KEY_READ, &accounts) != ERROR_SUCCESS)
    return;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites this with the name's length, so it is set to the full buffer size again
    // for each key.
    DWORD length = 256;
    if (RegEnumKeyExW(accounts, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    wchar_t folder[MAX_PATH * 4];
    DWORD bytes = sizeof folder;
    // An account without this value, or with one too long for the buffer, is passed over and the
    // enumeration goes on.
    if (RegGetValueW(accounts, name, L"UserFolder", RRF_RT_REG_SZ, nullptr, folder, &bytes) ==
            ERROR_SUCCESS &&
        folder[0])
      roots.emplace_back(folder);
  }
  RegCloseKey(accounts);
}

}  // namespace

bool MoveFileReplacing(const std::string& from, const std::string& to, std::string& problem,
                       const RetryPlan& plan) {
  const std::wstring source = Wide(from), target = Wide(to);
  // GetLastError is read right after the failed move, inside the attempt, so the retry test sees
  // that move's error. `problem` is written only on failure.
  const DWORD error = win32::RetryWhileFileBusy(
      [&] {
        return MoveFileExW(source.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH |
                               MOVEFILE_COPY_ALLOWED)
                   ? DWORD(0)
                   : GetLastError();
      },
      plan);
  if (error == 0) return true;
  problem = win32::FileErrorText(error);
  return false;
}

std::string SyncedFolderHolding(const std::string& folder) {
  if (folder.empty()) return std::string();
  std::vector<std::wstring> roots;
  for (const wchar_t* name : {L"OneDrive", L"OneDriveConsumer", L"OneDriveCommercial"}) {
    const std::wstring root = win32::Environment(name);
    if (!root.empty()) roots.push_back(root);
  }
  AddRegisteredOneDrives(roots);
  // The folder and each root go through FullPath, so relative parts, forward slashes and trailing
  // separators do not spoil the comparison. The first root that matches is returned, not the
  // folder asked about.
  const std::wstring path = FullPath(Wide(folder));
  for (const std::wstring& root : roots) {
    const std::wstring full = FullPath(root);
    if (win32::PathInsideFolder(path, full)) return win32::Utf8(full);
  }
  return std::string();
}

// An empty answer means either that the folder is not in a synced one or that no local folder
// could be had.
std::string LocalRecordingFolder(const std::string& folder) {
  if (SyncedFolderHolding(folder).empty()) return std::string();
  PWSTR local = nullptr;
  std::wstring takes;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) &&
      local)
    takes = std::wstring(local) + L"\\Lumivex Screen Recorder\\Takes";
  // Freed whether or not the call succeeded; null is allowed here.
  CoTaskMemFree(local);
  if (takes.empty()) return std::string();
  SHCreateDirectoryExW(nullptr, takes.c_str(), nullptr);
  // The folder itself is checked instead of the creation's result, since creation also reports an
  // error when the folder already exists.
  const DWORD attributes = GetFileAttributesW(takes.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::string();
  return win32::Utf8(takes);
}

}  // namespace platform
