// Starting the program at log-on: an XDG autostart desktop entry in the
// user's autostart folder. Its presence is the setting; the file is never
// rewritten once it exists, so a hand-edited entry survives.
#pragma once

#include <wx/string.h>

// <startupFolder>/Lumivex Screen Recorder.desktop
wxString AutostartFilePath(const wxString& startupFolder);

// One argument of an Exec line, double-quoted with `"`, '`', '$' and '\'
// escaped as the desktop entry format asks, '%' doubled, and then the
// key-file escapes applied (so a literal backslash becomes four).
wxString QuoteExecArgument(const wxString& argument);
// A key-file string value: backslash, newline, tab and carriage return escaped.
wxString EscapeDesktopString(const wxString& value);

// The whole entry: Name, Exec = the program, Path = the base folder.
wxString AutostartEntryText(const wxString& program, const wxString& baseFolder);

// Creates the entry (and its folder) unless a file already exists at `path`.
// True when a new file was written.
bool CreateAutostartEntry(const wxString& path, const wxString& program, const wxString& baseFolder);
// Removes the entry when it exists. True when no file is left.
bool RemoveAutostartEntry(const wxString& path);
// Ticked: create when missing; cleared: remove when present.
void UpdateAutostart(bool wanted, const wxString& path, const wxString& program,
                     const wxString& baseFolder);

// Absolute path of the running program.
wxString RunningProgramPath();
