// Steady frames for the grabber thread. Windows ends a timed wait on the
// system timer's tick, 15.6 ms unless a program asks for a finer one, and
// Windows 11 ignores that request (and slows the process down) for a
// process without a visible window unless it opts out of power throttling.
// So on Windows the last moments of each wait go to a high-resolution
// waitable timer, and for the length of a take (from the recording's first
// grab to the end of its screen connection) the process asks for a 1 ms
// system timer and opts out of power throttling (execution speed and timer
// resolution). Elsewhere the wakeable wait serves alone, as it always did.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// Waits until `deadline` on the calling thread. The long part goes to
// `wakeableWait(milliseconds)` (the grabber's trigger, which ends early when
// the thread is asked to stop or resume: true when woken), the last part,
// where the system timer's tick is too coarse, to a precise timer. True when
// the wakeable wait was woken: the caller then looks at why at once.
bool WaitForFrame(std::chrono::steady_clock::time_point deadline,
                  const std::function<bool(long milliseconds)>& wakeableWait);

// The milliseconds to hand a wakeable wait when `leftMicros` remain until a
// frame is due and the wait may run over by up to `granularityMicros` (the
// system timer's tick): it must end before the deadline even then, leaving
// the rest to the precise timer. 0: the precise timer takes it all.
long WakeableWaitMs(int64_t leftMicros, int64_t granularityMicros);

}  // namespace platform
