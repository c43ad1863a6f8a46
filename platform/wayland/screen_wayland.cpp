#include "platform/wayland/screen_wayland.h"

namespace platform {
std::unique_ptr<ScreenConnection> OpenWaylandScreen() { return nullptr; }
}  // namespace platform
