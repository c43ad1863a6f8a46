// The X11 side of GlobalHotKeys (platform/hotkeys.h), chosen by the session
// dispatch (platform/linux/session_linux.cpp) when the toolkit runs on X11.
#pragma once

#include "platform/hotkeys.h"

#include <memory>

namespace platform {

// Key grabs on the toolkit's display, an X11 one; null when it has none.
std::unique_ptr<GlobalHotKeys> OpenX11HotKeys(GlobalHotKeys::Callback onPress);

}  // namespace platform
