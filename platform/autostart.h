// Starting the program with the user's session. What the setting is stored
// as belongs to the system: an XDG autostart entry here (posix/), a shortcut
// in the Startup folder elsewhere. Its presence is the setting; an entry that
// exists is never rewritten, so a hand-edited one survives.
#pragma once

#include <wx/string.h>

namespace platform {

// Whether the program starts with the session.
bool StartsWithSession();

// On: makes the running program start with the session, in `workingFolder`,
// unless it already does. Off: it no longer does. False when that could not
// be done.
bool SetStartWithSession(bool on, const wxString& workingFolder);

}  // namespace platform
