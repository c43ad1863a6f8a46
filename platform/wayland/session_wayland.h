// The end of a Wayland display connection, seen before the toolkit sees it.
#pragma once

#include <functional>

namespace platform {
// Calls `onLost` from the main loop when the compositor's connection hangs
// up or fails, ahead of the toolkit, which would end the process at once
// without running anything. `onLost` must end the process.
void OnWaylandDisplayLost(std::function<void()> onLost);
}  // namespace platform
