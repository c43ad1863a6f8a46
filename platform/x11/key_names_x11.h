// The X key sym of each Windows virtual-key code the Hot Keys page can store.
// Apart from the hot-key grabs, so that tests and the fuzz harnesses reach the
// table without an X server; no X header is needed for names.
#pragma once

namespace platform {
namespace x11 {

// The X key sym name ("a", "F1", "KP_Add") of a virtual-key code (65-90
// letters, 48-57 digits, 112-135 F1-F24, ...), or nullptr when the table has
// no such key.
const char* KeySymNameForVirtualKey(long virtualKey);

}  // namespace x11
}  // namespace platform
