#include "ui/theme_manager.h"

#include "platform/desktop.h"
#include "platform/log.h"
#include "settings/app_pref.h"
#include "settings/plist.h"

#include "ui/message_box.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Tried in this order; a later hit replaces an earlier one.
const char* const kPictureExtensions[] = {".jpg", ".bmp", ".png", ".tiff", ""};

void ShowFatalAndExit(const wxString& message) {
  platform::LogLine(message.utf8_string(), platform::LogEcho::ToStderr);
  ShowMessageBox(message);
  std::exit(0);
}

}  // namespace

NWUIManager::NWUIManager() : onFatal(ShowFatalAndExit) {}

NWUIManager::~NWUIManager() = default;

void NWUIManager::LoadTheme(const wxString& name) {
  // Without its data the program cannot show even its tray icon: say where
  // the data was looked for rather than which picture is missing.
  const wxString problem = NWAppPref::GetInstance()->GetDataProblem();
  if (!problem.empty()) {
    onFatal(problem);
    return;
  }
  LoadThemeFrom(NWAppPref::GetInstance()->GetThemesFolder(), name);
}

void NWUIManager::LoadThemeFrom(const wxString& folder, const wxString& name) {
  themesFolder = folder;
  // The view points into the document that is about to be read again.
  themeDictionary.reset();
  if (!platform::FolderExists(folder)) return;
  themeName = name;
  wxString themeFile = platform::JoinPath(platform::JoinPath(folder, name), "theme.cfg");
  if (!platform::FileExists(themeFile)) return;
  // A broken theme.cfg changes nothing the program does; say so on stderr
  // rather than with a dialog at start-up.
  wxString problem;
  const bool loaded = LoadPlistFile(themeDocument, themeFile, &problem);
  if (!loaded) {
    const wxString why = problem.empty() ? wxString() : " (" + problem + ")";
    platform::LogLine(
        (themeFile + ": not a readable property list" + why + "; ignored").utf8_string(),
        platform::LogEcho::ToStderr);
  }
  themeDictionary = std::make_unique<NWDictionary>(loaded ? themeDocument.GetRoot() : nullptr);
}

bool NWUIManager::HasThemeFile() const { return themeDictionary && !themeDictionary->IsEmpty(); }

wxString NWUIManager::GetImagePath(const wxString& name) {
  wxString candidate = name;
  for (const char* const* ext = kPictureExtensions; **ext; ++ext) {
    wxString path = platform::JoinPath(platform::JoinPath(themesFolder, themeName), name + *ext);
    if (platform::FileExists(path)) candidate = path;
  }
  if (platform::FileExists(candidate)) return candidate;
  PictureLost(name);
  return wxString();
}

void NWUIManager::PictureLost(const wxString& name) { onFatal(name + "-" + name + ":skin lost"); }

wxString NWUIManager::GetLabel(const wxString& text) {
  const wxString& replacement = labels[text];
  return replacement.empty() ? text : replacement;
}

NWUIManager& GetUIManager() {
  static NWUIManager manager;
  return manager;
}

wxString GetLabel(const wxString& text) { return GetUIManager().GetLabel(text); }
wxString GetImagePath(const wxString& name) { return GetUIManager().GetImagePath(name); }
