/*
 * Creates a window and passes its messages to a C++ handler. The object's address travels through
 * CreateWindowExW into the window's user data, where Procedure finds it for later messages. The
 * handler can therefore run before the constructor returns, while Handle() is still null. If
 * creation fails, Handle() stays null.
 */
#include "platform/win32/message_window.h"

namespace platform {
namespace win32 {

MessageWindow::MessageWindow(const wchar_t* className, const wchar_t* title, bool messageOnly,
                             Handler onMessage)
    : handler(std::move(onMessage)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW kind{};
  kind.cbSize = sizeof kind;
  // A class registered already (a second window of the kind) is fine.
  if (!GetClassInfoExW(instance, className, &kind)) {
    kind = WNDCLASSEXW{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = &MessageWindow::Procedure;
    kind.hInstance = instance;
    kind.lpszClassName = className;
    RegisterClassExW(&kind);
  }
  window = CreateWindowExW(0, className, title, 0, 0, 0, 0, 0, messageOnly ? HWND_MESSAGE : nullptr,
                           nullptr, instance, this);
}

MessageWindow::~MessageWindow() {
  if (!window) return;
  // Cuts the link first, so messages sent during DestroyWindow get default handling and no longer
  // reach the handler.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

LRESULT CALLBACK MessageWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && self->handler) {
    // An answer of 0 still counts as an answer; only an empty optional goes on to DefWindowProcW.
    if (std::optional<LRESULT> answer = self->handler(message, wParam, lParam)) return *answer;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace win32
}  // namespace platform
