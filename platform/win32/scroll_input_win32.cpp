// Wheel turns for the automatic scrolling capture on Windows: the pointer
// goes to the point with SetCursorPos and SendInput turns the wheel there,
// one notch (WHEEL_DELTA) at a time, as a real wheel does.
#include "platform/scroll_input.h"

#include <windows.h>

#include <vector>

namespace platform {
namespace {

// Turns sent in one go at most: a larger step is the caller's mistake.
const int kMostNotches = 50;

class Win32ScrollInput : public ScrollInput {
 public:
  Win32ScrollInput(POINT home, bool known) : home(home), known(known) {}
  ~Win32ScrollInput() override {
    if (known && moved) SetCursorPos(home.x, home.y);
  }

  bool Turn(const Point& at, int notches, bool horizontal) override {
    if (notches == 0) return true;
    const int count = notches > 0 ? notches : -notches;
    if (count > kMostNotches || !SetCursorPos(at.x, at.y)) return false;
    moved = true;
    std::vector<INPUT> turns(static_cast<size_t>(count));
    for (INPUT& input : turns) {
      input.type = INPUT_MOUSE;
      input.mi.dwFlags = horizontal ? MOUSEEVENTF_HWHEEL : MOUSEEVENTF_WHEEL;
      // A positive vertical turn is away from the user (up the page); a
      // positive horizontal one goes right.
      const int delta = horizontal ? (notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA)
                                   : (notches > 0 ? -WHEEL_DELTA : WHEEL_DELTA);
      input.mi.mouseData = static_cast<DWORD>(delta);
    }
    return SendInput(static_cast<UINT>(turns.size()), turns.data(), sizeof(INPUT)) == turns.size();
  }

 private:
  const POINT home;
  const bool known;
  bool moved = false;
};

}  // namespace

std::unique_ptr<ScrollInput> ScrollInput::Open(std::string*) {
  POINT home{};
  const bool known = GetCursorPos(&home) != 0;
  return std::make_unique<Win32ScrollInput>(home, known);
}

}  // namespace platform
