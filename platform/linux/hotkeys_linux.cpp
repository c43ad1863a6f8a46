// Desktop-wide keys come from the X server's key grabs in an X11 session and
// from the desktop's shortcuts portal in a Wayland one, where no program may
// grab keys.
#include "platform/hotkeys.h"

#include "platform/session.h"
#include "platform/wayland/hotkeys_portal.h"
#include "platform/x11/hotkeys_x11.h"

namespace platform {

bool GlobalHotKeys::Available() {
  return IsWaylandSession() ? PortalHotKeysAvailable() : X11HotKeysAvailable();
}

std::unique_ptr<GlobalHotKeys> GlobalHotKeys::Open(Callback onPress) {
  return IsWaylandSession() ? OpenPortalHotKeys(std::move(onPress))
                            : OpenX11HotKeys(std::move(onPress));
}

}  // namespace platform
