// The X11 screen connection, chosen by the session dispatch
// (platform/linux/session_linux.cpp) outside Wayland sessions.
#pragma once

#include "platform/screen.h"

#include <memory>

namespace platform {
// A connection to the default X display; null when there is none.
std::unique_ptr<ScreenConnection> OpenX11Screen();
}  // namespace platform
