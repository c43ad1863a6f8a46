// Windows lets a program bring a window forward only while it has the
// user's latest input, or was started by the program that has. A command
// from a hot key or the tray menu qualifies; a command forwarded from a
// later start does not, and the window then flashes in the taskbar.
#include "platform/window_focus.h"

#include <windows.h>

namespace platform {

bool RequestWindowActivation(WXWidget widget) {
  HWND window = static_cast<HWND>(widget);
  if (!window || !IsWindow(window)) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  BringWindowToTop(window);
  if (SetForegroundWindow(window)) return true;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window;
  flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  FlashWindowEx(&flash);
  return false;
}

}  // namespace platform
