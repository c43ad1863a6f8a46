/*
 * Chooses the Wayland or X11 screen connection by the session's kind; windows count as listable
 * only outside Wayland.
 */
#include "platform/screen.h"

#include "platform/session.h"
#include "platform/wayland/screen_wayland.h"
#include "platform/x11/screen_x11.h"

namespace platform {

std::unique_ptr<ScreenConnection> ScreenConnection::Open() {
  return IsWaylandSession() ? OpenWaylandScreen() : OpenX11Screen();
}

bool CanListWindows() { return !IsWaylandSession(); }

}  // namespace platform
