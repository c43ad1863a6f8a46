/*
 * Tests the window bit of the source types the portal offers: a mask of 3 gives true, 1 gives
 * false.
 */
#include "platform/wayland/screen_wayland.h"

#include "platform/wayland/portal.h"

namespace platform {

bool PortalCastOffersWindows() {
  GDBusConnection* bus = portal::SessionBus(nullptr);
  const uint32_t kWindowSource = 2;
  return bus &&
         (portal::PropertyU32(bus, "org.freedesktop.portal.ScreenCast", "AvailableSourceTypes") &
          kWindowSource) != 0;
}

}  // namespace platform
