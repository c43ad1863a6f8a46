/*
 * Asks the session test which backend to use, opens the Wayland or X11 screen accordingly, and
 * reports window listing, window placement and direct grabbing only under X11.
 */
#include "platform/screen.h"

#include "platform/hotkeys.h"
#include "platform/session.h"
#include "platform/wayland/screen_wayland.h"
#include "platform/x11/screen_x11.h"

namespace platform {

std::unique_ptr<ScreenConnection> ScreenConnection::Open() {
  return IsWaylandSession() ? OpenWaylandScreen() : OpenX11Screen();
}

SessionCapabilities Capabilities() {
  SessionCapabilities can;
  const bool x11 = !IsWaylandSession();
  can.listWindows = x11;
  can.placeWindows = x11;
  can.grabDirectly = x11;
  can.globalHotKeys = GlobalHotKeys::Available();
  return can;
}

}  // namespace platform
