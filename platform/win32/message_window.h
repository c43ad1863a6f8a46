// A window of our own that only takes messages: hot keys, the tray icon's
// clicks, commands from later starts of the program and the session's end
// all arrive as messages to a window, on the thread that made it (the
// user-interface thread, whose toolkit loop dispatches them).
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

namespace platform {
namespace win32 {

class MessageWindow {
 public:
  // A message the handler answers (a value) or leaves to the default (none).
  using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM, LPARAM)>;

  // `messageOnly`: a message-only window, which other programs find only by
  // class and title. Otherwise a hidden top-level window, which also gets
  // what the system sends to every top-level window (the session's end, the
  // taskbar's restart).
  MessageWindow(const wchar_t* className, const wchar_t* title, bool messageOnly, Handler handler);
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND Handle() const { return window; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  Handler handler;
  HWND window = nullptr;
};

}  // namespace win32
}  // namespace platform
