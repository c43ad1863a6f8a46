// Turning the mouse wheel over another program's window, as the automatic
// scrolling capture does: the pointer goes to a point of the desktop and the
// wheel turns there, so that whatever lies under it scrolls. Where the
// session lets no program send input to others (Wayland without an input
// portal), there is none, and the capture is scrolled by hand.
#pragma once

#include "platform/desktop_layout.h"

#include <memory>
#include <string>

namespace platform {

class ScrollInput {
 public:
  // The session's way of scrolling other windows, on a connection of its
  // own (for the thread that scrolls); null, with the reason in `why`, where
  // there is none.
  static std::unique_ptr<ScrollInput> Open(std::string* why);

  // Puts the pointer back where it was when the input was opened.
  virtual ~ScrollInput() = default;
  // Moves the pointer to `at` (device pixels of the desktop) and turns the
  // wheel `notches` steps there: > 0 towards the end of the page (down, or
  // right when `horizontal`), < 0 back. False when the input was not sent.
  virtual bool Turn(const Point& at, int notches, bool horizontal) = 0;
};

}  // namespace platform
