// The X11 screen connection, chosen by ScreenConnection::Open in X11 sessions.
#pragma once

#include "platform/screen.h"

#include <memory>

namespace platform {
// A connection to the default X display; null when there is none.
std::unique_ptr<ScreenConnection> OpenX11Screen();
}  // namespace platform
