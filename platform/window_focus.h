// Activating a top-level window: the window manager is asked to give it the
// focus, as a pager would ask, so that focus-stealing prevention does not
// keep a freshly shown dialog behind the window the user works in.
#pragma once

#include <wx/defs.h>

namespace platform {

// `widget` is the toolkit's native handle of a shown top-level window.
// Sends the EWMH _NET_ACTIVE_WINDOW request; false when the window has no
// X window (not realised, not on X11) or the request could not be sent.
bool RequestWindowActivation(WXWidget widget);

}  // namespace platform
