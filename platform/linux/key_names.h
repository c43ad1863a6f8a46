// The key sym name (X11 and xkb share the names) of each Windows virtual-key
// code the Hot Keys page can store: what the X11 key grabs look up and what
// the desktop's shortcuts service is told. Apart from both, so that tests and
// the fuzz harnesses reach the table without a display.
#pragma once

namespace platform {

// The X key sym name ("a", "F1", "KP_Add") of a virtual-key code (65-90
// letters, 48-57 digits, 112-135 F1-F24, ...), or nullptr when the table has
// no such key.
const char* KeySymNameForVirtualKey(long virtualKey);

}  // namespace platform
