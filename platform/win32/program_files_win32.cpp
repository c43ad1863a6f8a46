// The program's folder from the module's own file name; installed data and
// the user's settings as the Windows installation lays them out.
#include "platform/program_files.h"

#include "platform/desktop.h"
#include "platform/win32/text.h"

#include <string>

namespace platform {

wxString ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return wxString();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return wxString();
  // "C:\talvane.exe" lives in "C:\".
  return wxString(path.substr(0, slash == 2 && path[1] == L':' ? 3 : slash));
}

// An installation keeps the program in <prefix>\bin and its data in
// <prefix>\share\lumivex, as on Linux; a folder holding Themes beside the
// program is a portable copy instead (settings/app_pref.cpp decides).
wxString InstalledDataFolder(const wxString& programFolder) {
  wxString folder = programFolder;
  while (folder.length() > 3 && (folder.EndsWith("\\") || folder.EndsWith("/")))
    folder.RemoveLast();
  const size_t slash = folder.find_last_of("\\/");
  if (folder.length() <= 3 || slash == wxString::npos) return wxString();
  return JoinPath(JoinPath(folder.Left(slash), "share"), "lumivex");
}

wxString UserSettingsFolder() { return JoinPath(ConfigHomeFolder(), "Lumivex Screen Recorder"); }

wxString TextModelsFolder() { return JoinPath(ProgramFolder(), "tessdata"); }

}  // namespace platform
