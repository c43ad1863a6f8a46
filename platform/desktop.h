// Desktop integration that the rest of the program reaches only through here:
// well-known folders, the default-handler launcher and starting helper programs.
// Everything Windows-flavoured in the user-facing behaviour maps onto these.
// The interface only: posix/desktop_posix.cpp implements it with the XDG
// conventions, win32/desktop_win32.cpp with the shell's known folders (the
// Windows values are named beside the Linux ones below).
#pragma once

#include <wx/string.h>
#include <vector>

namespace platform {

// The user's home folder (no trailing separator).
wxString HomeFolder();
// Where movies and pictures go by default: the XDG user folders
// (`xdg-user-dir VIDEOS` / `PICTURES`), else ~/Videos and ~/Pictures;
// on Windows the known folders Videos and Pictures.
wxString VideosFolder();
wxString PicturesFolder();
// $XDG_CONFIG_HOME; ~/.config when the variable is unset, empty or not an
// absolute path. Windows: the roaming application data folder.
wxString ConfigHomeFolder();
// <ConfigHomeFolder()>/autostart. Windows: the Startup folder.
wxString AutostartFolder();
// Separator used when the program builds paths by concatenation.
#ifdef _WIN32
inline const char* PathSeparator() { return "\\"; }
#else
inline const char* PathSeparator() { return "/"; }
#endif
// `folder`, the separator, `name`: every path the program builds goes through
// here, so that the separator is known in one place. Nothing is normalised;
// a folder that ends in a separator keeps it.
inline wxString JoinPath(const wxString& folder, const wxString& name) {
  return folder + PathSeparator() + name;
}

// First of kolourpaint, pinta, gimp found on PATH, else "xdg-open";
// "mspaint.exe" on Windows.
wxString DefaultPainter();
// The desktop's default handler; on Windows the Windows Media Player command.
wxString DefaultPlayer();

// Creates the folder and any missing parents. True when it exists afterwards.
bool CreateFolderWithParents(const wxString& path);
bool FolderExists(const wxString& path);
bool FileExists(const wxString& path);  // regular files only

// Splits a stored command line into words: blanks separate words, double
// quotes group blanks into one word and are removed. No other shell syntax.
std::vector<wxString> SplitCommandLine(const wxString& command);

// What became of a request to start a program.
struct LaunchResult {
  long processId = 0;  // of the started program; 0 when it did not start
  wxString program;    // the program as the command named it (empty: none named)
  wxString error;      // why it did not start, in the system's words; empty when it started
  bool Started() const { return processId != 0; }
};

// Starts words[0] (looked up on PATH unless it holds a '/') with the other
// words as its arguments: an argument vector, never a shell, and no waiting.
// The program runs in its own session and outlives this one; nothing is left
// behind when it ends. A program that is missing, not executable or not a
// program comes back as not started, with the reason.
LaunchResult StartProgram(const std::vector<wxString>& words);

// Starts `command` (split as above) with `file` appended as one argument.
LaunchResult StartProgramOnFile(const wxString& command, const wxString& file);

// Opens a folder or web address with the desktop's default handler
// (xdg-open; on Windows the shell, which opens nothing but folders and web
// addresses this way).
LaunchResult OpenWithDefaultHandler(const wxString& target);

}  // namespace platform
