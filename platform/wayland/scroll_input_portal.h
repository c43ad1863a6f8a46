// Scrolling other windows in a Wayland session, chosen by the session
// dispatch (platform/linux/session_linux.cpp): a program may send input to
// others only through the desktop's RemoteDesktop portal, after the user
// allowed it.
#pragma once

#include "platform/scroll_input.h"

namespace platform {
std::unique_ptr<ScrollInput> OpenPortalScrollInput(std::string* why);
}  // namespace platform
