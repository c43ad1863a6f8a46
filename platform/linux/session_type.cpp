/*
 * Decides from the environment whether this is a Wayland session: x11 in XDG_SESSION_TYPE or
 * GDK_BACKEND wins over a non-empty WAYLAND_DISPLAY.
 */
#include "platform/session.h"

#include <cstdlib>
#include <cstring>

namespace platform {

bool IsWaylandSession() {
  auto is = [](const char* name, const char* value) {
    const char* text = std::getenv(name);
    return text && std::strcmp(text, value) == 0;
  };
  if (is("XDG_SESSION_TYPE", "x11") || is("GDK_BACKEND", "x11")) return false;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland;
}

}  // namespace platform
