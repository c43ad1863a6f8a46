// The X11 side of GlobalHotKeys (platform/hotkeys.h), chosen by
// platform/hotkeys.cpp outside Wayland sessions.
#pragma once

#include "platform/hotkeys.h"

#include <memory>

namespace platform {

// True when the toolkit's display is an X11 one.
bool X11HotKeysAvailable();
// Key grabs on the toolkit's X11 display; null when that display is not one.
std::unique_ptr<GlobalHotKeys> OpenX11HotKeys(GlobalHotKeys::Callback onPress);

}  // namespace platform
