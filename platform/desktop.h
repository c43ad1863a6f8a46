// Desktop integration that the rest of the program reaches only through here:
// well-known folders, the default-handler launcher and starting helper programs.
// Everything Windows-flavoured in the user-facing behaviour maps onto these.
#pragma once

#include <wx/string.h>
#include <vector>

namespace platform {

// The user's home folder (no trailing separator).
wxString HomeFolder();
// Where movies and pictures go by default: the XDG user folders
// (`xdg-user-dir VIDEOS` / `PICTURES`), else ~/Videos and ~/Pictures.
wxString VideosFolder();
wxString PicturesFolder();
// $XDG_CONFIG_HOME/autostart, default ~/.config/autostart.
wxString AutostartFolder();
// Separator used when the program builds paths by concatenation.
inline const char* PathSeparator() { return "/"; }

// First of kolourpaint, pinta, gimp found on PATH, else "xdg-open".
wxString DefaultPainter();
// The desktop's default handler.
wxString DefaultPlayer();

// Creates the folder and any missing parents. True when it exists afterwards.
bool CreateFolderWithParents(const wxString& path);
bool FolderExists(const wxString& path);
bool FileExists(const wxString& path);  // regular files only

// Splits a stored command line into words: blanks separate words, double
// quotes group blanks into one word and are removed. No other shell syntax.
std::vector<wxString> SplitCommandLine(const wxString& command);

// Starts `program` (split as above) with `file` appended as one argument,
// without a shell and without waiting. Returns the process id, or 0.
long StartProgramOnFile(const wxString& command, const wxString& file);

// Opens a folder or web address with the desktop's default handler (xdg-open).
bool OpenWithDefaultHandler(const wxString& target);

}  // namespace platform
