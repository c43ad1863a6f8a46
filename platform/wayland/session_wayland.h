// The end of a Wayland display connection, seen before the toolkit sees it;
// chosen by the session dispatch (platform/linux/session_linux.cpp).
#pragma once

#include <functional>

namespace platform {
// Calls `onLost` from the main loop when the toolkit's connection to the
// compositor (its display is a Wayland one) hangs up or fails, ahead of the toolkit, which would end the process at once
// without running anything. `onLost` must end the process.
void OnWaylandDisplayLost(std::function<void()> onLost);
}  // namespace platform
