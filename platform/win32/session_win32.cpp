// How Windows ends a program: the session ends (log-off, shutdown, restart),
// which every top-level window hears as WM_QUERYENDSESSION and then
// WM_ENDSESSION, or its console is closed or interrupted (Ctrl+C, Ctrl+Break,
// the console window's close box), which a handler thread hears.
#include "platform/session.h"

#include "platform/win32/message_window.h"

#include <cstdio>
#include <memory>
#include <random>

namespace platform {
namespace {

// Asks the user-interface thread to end: a console event's thread posts it,
// with a number only this process knows. The session window is a top-level
// one that any program of the session can post to; such a message is not
// ours and ends nothing.
constexpr UINT kEndRequested = WM_APP + 1;

WPARAM EndRequestToken() {
  static const WPARAM token = [] {
    std::random_device source;
    return (static_cast<WPARAM>(source()) << 32) ^ source() ^ 1;  // never 0
  }();
  return token;
}

std::function<void()>& TerminationCallback() {
  static std::function<void()> callback;
  return callback;
}

// Never destroyed: it must hear the session's end until the process is gone.
win32::MessageWindow* sessionWindow = nullptr;

std::optional<LRESULT> OnSessionMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_QUERYENDSESSION:
      // The session may end: what is running is finished when it does.
      return TRUE;
    case WM_ENDSESSION:
      // Once this returns the process may be ended at any moment: the take
      // and the preferences are saved now (the callback ends the process).
      if (wParam && TerminationCallback()) TerminationCallback()();
      return 0;
    case kEndRequested:
      if (wParam == EndRequestToken() && TerminationCallback()) TerminationCallback()();
      return 0;
    default:
      return std::nullopt;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (!sessionWindow || !sessionWindow->Handle()) return FALSE;
      PostMessageW(sessionWindow->Handle(), kEndRequested, EndRequestToken(), 0);
      // The system ends the process when this returns (after a close): the
      // user-interface thread ends it first, once the take is finished.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

bool Unset(DWORD stream) {
  HANDLE handle = GetStdHandle(stream);
  return !handle || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN;
}

// A windowed program gets no console of its own. Started from one (cmd,
// PowerShell), its --help, --version and diagnostics go to that console,
// as a console program's would; streams sent elsewhere stay there. Before
// main, so that the command line's answers find it.
[[maybe_unused]] const bool parentConsole = [] {
  if (!Unset(STD_OUTPUT_HANDLE) || !Unset(STD_ERROR_HANDLE)) return false;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONOUT$", "w", stderr);
  return true;
}();

}  // namespace

void OnTerminationRequest(std::function<void()> onRequest) {
  TerminationCallback() = std::move(onRequest);
  EndRequestToken();  // drawn now, not in a console event's thread
  if (!sessionWindow)
    sessionWindow = new win32::MessageWindow(L"LumivexSession", L"Lumivex Screen Recorder session",
                                             false, OnSessionMessage);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// The display is part of the system here: it cannot go away under a
// running program.
void OnDisplayLost(std::function<void()>) {}

void ExitImmediately(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));  // not reached
}

}  // namespace platform
