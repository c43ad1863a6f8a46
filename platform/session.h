// The ways a desktop session ends a program other than its own Quit: a
// request to terminate (logout, `kill`, Ctrl+C in a terminal; on Windows the
// session's end and the console's events) and the loss of the display
// connection (the X server ended or crashed; Windows has no such thing).
#pragma once

#include <functional>

namespace platform {

// `onRequest` runs on the user-interface thread, from the main loop, when the
// process is asked to end (SIGTERM, SIGINT, SIGHUP; on Windows
// WM_ENDSESSION when the session ends, and the console's Ctrl+C, Ctrl+Break
// and close). It is expected to end the process itself.
void OnTerminationRequest(std::function<void()> onRequest);

// `onLost` runs once, on whichever thread first meets the lost display
// connection; the process then ends with status 1. Other threads that meet
// it meanwhile wait for that end. Call after the toolkit opened the display:
// on Linux this is where the kind of session (X11 or Wayland) is settled for
// the rest of the process, from that display.
void OnDisplayLost(std::function<void()> onLost);

// Ends the process at once with `status`, running no exit handlers and no
// toolkit shutdown: for leaving from a handler where those are not safe.
[[noreturn]] void ExitImmediately(int status);

}  // namespace platform
