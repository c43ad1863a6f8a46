// What the session dispatch (platform/linux/session_linux.cpp) picks from
// x11/ besides the screen and the hot keys: the lost display and window
// activation, both on the toolkit's X11 display.
#pragma once

#include <wx/defs.h>

#include <functional>

namespace platform {

// Xlib's I/O error handler: `onLost` runs on whichever thread first meets the
// lost connection, then the process ends with status 1.
void OnX11DisplayLost(std::function<void()> onLost);

// The EWMH _NET_ACTIVE_WINDOW request for `widget`'s X window; false when it
// has none (not realised) or the request could not be sent.
bool X11RequestWindowActivation(WXWidget widget);

}  // namespace platform
