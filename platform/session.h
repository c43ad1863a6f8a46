// The ways a desktop session ends a program other than its own Quit: a
// request to terminate (logout, `kill`, Ctrl+C in a terminal) and the loss
// of the display connection (the X server ended or crashed).
#pragma once

#include <functional>

namespace platform {

// `onRequest` runs on the user-interface thread, from the main loop, when the
// process is asked to end (SIGTERM, SIGINT, SIGHUP). It is expected to end
// the process itself.
void OnTerminationRequest(std::function<void()> onRequest);

// `onLost` runs once, on whichever thread first meets the lost display
// connection; the process then ends with status 1. Other threads that meet
// it meanwhile wait for that end. Call after the toolkit opened the display.
void OnDisplayLost(std::function<void()> onLost);

// Ends the process at once with `status`, running no exit handlers and no
// toolkit shutdown: for leaving from a handler where those are not safe.
[[noreturn]] void ExitImmediately(int status);

}  // namespace platform
