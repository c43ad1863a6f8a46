// Where the running program and the data it was installed with are. The
// preferences decide from these which folders hold the theme, the profiles
// and config.plist; only the system knows where the program runs from.
#pragma once

#include <wx/string.h>

namespace platform {

// The folder of the running program's executable file, with symbolic links
// resolved, so that a link to the program (the autostart entry starts it
// through one) finds the real folder. Empty when the system cannot tell.
wxString ProgramFolder();

// Where an installation puts the data of a program that lives in
// `programFolder`: <its parent>/share/lumivex (/usr/bin gives
// /usr/share/lumivex). Empty for an empty or root folder.
wxString InstalledDataFolder(const wxString& programFolder);

// The user's own settings folder of the program: $XDG_CONFIG_HOME/lumivex,
// ~/.config/lumivex when the variable is unset, empty or not absolute;
// on Windows %APPDATA%\Lumivex Screen Recorder.
wxString UserSettingsFolder();

// Where the text engine's language models are installed: Debian's
// tesseract-ocr-<language> packages' folder; on Windows the "tessdata"
// folder beside the program, which the installer fills.
wxString TextModelsFolder();

}  // namespace platform
