// The Startup folder's shortcut behind platform/autostart.h, apart so that
// tests reach the shortcut's making and reading with folders of their own.
#pragma once

#include <wx/string.h>

namespace platform {
namespace win32 {

// <startupFolder>\Lumivex Screen Recorder.lnk
wxString ShortcutPath(const wxString& startupFolder);

// What a shortcut starts.
struct ShortcutTarget {
  wxString program;
  wxString workingFolder;
};

// Writes a shortcut at `path` that starts `target.program` in
// `target.workingFolder`, unless a file is there already (a shortcut the
// user changed stays as it is). False when none could be written.
bool CreateShortcut(const wxString& path, const ShortcutTarget& target);
// The program and working folder of the shortcut at `path`; false when it
// cannot be read.
bool ReadShortcut(const wxString& path, ShortcutTarget& target);

}  // namespace win32
}  // namespace platform
