#include "platform/wayland/scroll_input_portal.h"

namespace platform {

// The RemoteDesktop portal (GNOME's way of letting a program scroll another
// one, after a question to the user) is not spoken yet: Wayland captures
// are scrolled by hand.
std::unique_ptr<ScrollInput> OpenPortalScrollInput(std::string* why) {
  if (why) *why = "this desktop does not let the program scroll other windows";
  return nullptr;
}

}  // namespace platform
