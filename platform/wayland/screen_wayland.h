// The Wayland screen connection, chosen by ScreenConnection::Open in Wayland
// sessions: pictures of the whole screen come from the desktop's Screenshot
// portal; windows are not listed (a Wayland client cannot see others').
#pragma once

#include "platform/screen.h"

#include <memory>

namespace platform {
// User-interface thread (the screen size comes from the toolkit's display).
std::unique_ptr<ScreenConnection> OpenWaylandScreen();
}  // namespace platform
