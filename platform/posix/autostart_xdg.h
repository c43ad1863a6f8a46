// The XDG autostart entry behind platform/autostart.h, apart so that tests
// reach the entry's text and the file handling with a folder of their own.
#pragma once

#include <wx/string.h>

namespace platform {
namespace xdg {

// <autostartFolder>/Lumivex Screen Recorder.desktop
wxString AutostartFilePath(const wxString& autostartFolder);

// One argument of an Exec line, double-quoted with `"`, '`', '$' and '\'
// escaped as the desktop entry format asks, '%' doubled, and then the
// key-file escapes applied (so a literal backslash becomes four).
wxString QuoteExecArgument(const wxString& argument);
// A key-file string value: backslash, newline, tab and carriage return escaped.
wxString EscapeDesktopString(const wxString& value);

// The whole entry: Name, Exec = the program, Path = the working folder.
wxString AutostartEntryText(const wxString& program, const wxString& workingFolder);

// Creates the entry (and its folder) unless a file already exists at `path`.
// True when a new file was written.
bool CreateAutostartEntry(const wxString& path, const wxString& program,
                          const wxString& workingFolder);
// Removes the entry when it exists. True when no file is left.
bool RemoveAutostartEntry(const wxString& path);
// On: create when missing; off: remove when present. True when the entry
// is present (on) or absent (off) afterwards.
bool UpdateAutostart(bool wanted, const wxString& path, const wxString& program,
                     const wxString& workingFolder);

}  // namespace xdg
}  // namespace platform
