// The XDG autostart entry behind platform/autostart.h, apart so that tests
// reach the entry's text and the file handling with folders of their own.
#pragma once

#include <wx/string.h>

namespace platform {
namespace xdg {

// <autostartFolder>/Lumivex Screen Recorder.desktop
wxString AutostartFilePath(const wxString& autostartFolder);
// <the autostart folder's parent>/lumivex: the entry starts the program
// through two links kept there, "talvane" to the program and "base" to the
// working folder. Launchers disagree on how to read an Exec or Path value
// holding '%', '"', '$' or '\' (some take the escapes of the format
// literally), and a program's folder may hold any of them; the links' own
// names hold none, so that every launcher starts them alike.
wxString LaunchLinkFolder(const wxString& autostartFolder);

// One argument of an Exec line, double-quoted with `"`, '`', '$' and '\'
// escaped as the desktop entry format asks, '%' doubled, and then the
// key-file escapes applied (so a literal backslash becomes four).
wxString QuoteExecArgument(const wxString& argument);
// A key-file string value: backslash, newline, tab and carriage return escaped.
wxString EscapeDesktopString(const wxString& value);

// The whole entry: Name, Exec = the program, Path = the working folder.
wxString AutostartEntryText(const wxString& program, const wxString& workingFolder);

// Where an entry and its links go, and what they start.
struct AutostartTarget {
  wxString entryPath;   // AutostartFilePath
  wxString linkFolder;  // LaunchLinkFolder
  wxString program;
  wxString workingFolder;
};

// Points the links at the program and the working folder and creates the
// entry (and their folders), unless a file already exists at the entry's
// path. True when a new entry was written.
bool CreateAutostartEntry(const AutostartTarget& target);
// Removes the entry and the links when they exist. True when no entry is left.
bool RemoveAutostartEntry(const AutostartTarget& target);
// On: create when missing; off: remove when present. True when the entry
// is present (on) or absent (off) afterwards.
bool UpdateAutostart(bool wanted, const AutostartTarget& target);

}  // namespace xdg
}  // namespace platform
