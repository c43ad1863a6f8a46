// The X11 wheel for the automatic scrolling capture, chosen by the session
// dispatch (platform/linux/session_linux.cpp) outside Wayland sessions.
#pragma once

#include "platform/scroll_input.h"

namespace platform {
std::unique_ptr<ScrollInput> OpenX11ScrollInput(std::string* why);
}  // namespace platform
