// Wheel turns through the XTEST extension on a display connection of the
// scrolling thread's own: the server takes them as the real pointer's, so
// the window under the pointer scrolls as it would for the user (buttons 4
// and 5 up and down, 6 and 7 left and right).
#include "platform/x11/scroll_input_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace platform {
namespace {

const unsigned kWheelUp = 4, kWheelDown = 5, kWheelLeft = 6, kWheelRight = 7;
// Turns sent in one go at most: a larger step is the caller's mistake.
const int kMostNotches = 50;

class X11ScrollInput : public ScrollInput {
 public:
  X11ScrollInput(Display* display, int x, int y, bool pointerKnown)
      : display(display), homeX(x), homeY(y), pointerKnown(pointerKnown) {}
  ~X11ScrollInput() override {
    if (pointerKnown && moved) XTestFakeMotionEvent(display, -1, homeX, homeY, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
  }

  bool Turn(const Point& at, int notches, bool horizontal) override {
    if (notches == 0) return true;
    const unsigned button = horizontal ? (notches > 0 ? kWheelRight : kWheelLeft)
                                       : (notches > 0 ? kWheelDown : kWheelUp);
    const int count = notches > 0 ? notches : -notches;
    if (count > kMostNotches) return false;
    bool sent = XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime) != 0;
    moved = true;
    for (int i = 0; i < count && sent; ++i)
      sent = XTestFakeButtonEvent(display, button, True, CurrentTime) != 0 &&
             XTestFakeButtonEvent(display, button, False, CurrentTime) != 0;
    XSync(display, False);
    return sent;
  }

 private:
  Display* display;
  const int homeX, homeY;
  const bool pointerKnown;
  bool moved = false;
};

}  // namespace

std::unique_ptr<ScrollInput> OpenX11ScrollInput(std::string* why) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    if (why) *why = "the X display cannot be reached";
    return nullptr;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    if (why) *why = "the X server has no XTEST extension";
    return nullptr;
  }
  // Where the pointer is now, to put it back when the capture ends.
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  const bool known =
      XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  return std::make_unique<X11ScrollInput>(display, x, y, known);
}

}  // namespace platform
