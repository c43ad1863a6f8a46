// GlobalHotKeys in a Wayland session, through the desktop portal's
// GlobalShortcuts interface: no program may grab keys there, so the program
// names its shortcuts with a preferred key and the desktop (perhaps the user,
// in a dialog of the desktop's) decides which keys really trigger them.
#pragma once

#include "platform/hotkeys.h"

#include <memory>
#include <string>

namespace platform {

// The preferred trigger of a combination as the shortcuts notation writes it:
// the modifiers CTRL, ALT and SHIFT in that order, then the key's xkb key sym
// name, joined by "+" ("CTRL+SHIFT+a", "CTRL+ALT+F5"). `modifiers` and
// `virtualKey` are as GlobalHotKeys::Register takes them. Empty when the key
// is not one the virtual-key table knows.
std::string PortalShortcutTrigger(int modifiers, long virtualKey);

// True when the session bus has a desktop portal that offers GlobalShortcuts.
bool PortalHotKeysAvailable();

// Opens a shortcuts session with the desktop portal (waiting for its answer,
// during which the caller's main loop does not run); null when there is no
// such portal or it refused. Presses are reported from the default main
// context's loop. Registrations are sent to the desktop together, from the
// main loop once a burst of changes is over.
std::unique_ptr<GlobalHotKeys> OpenPortalHotKeys(GlobalHotKeys::Callback onPress);

}  // namespace platform
