// What a take asks of Windows for steady frames, for as long as the object
// lives: a 1 ms system timer (timeBeginPeriod), the process out of power
// throttling (execution speed and timer resolution, which Windows 11
// otherwise ignores for a program without a visible window), and a
// high-resolution waitable timer for WaitForFrame on the thread that made
// it. The recording's screen connection holds one from its first frame to
// its end, on the grabber's thread, which it releases before that thread
// ends: nothing of it may run at a thread's end.
#pragma once

#include "platform/win32/handles.h"

#include <cstdint>

namespace platform {
namespace win32 {

class TakeTiming {
 public:
  TakeTiming();
  ~TakeTiming();
  TakeTiming(const TakeTiming&) = delete;
  TakeTiming& operator=(const TakeTiming&) = delete;

 private:
  UniqueHandle timer;
};

// How many takes hold the fine timing now.
int TakesTimedFinely();

// How far a timed wait may run over now: the system timer's tick, 1 ms
// while a take holds the fine timing, else the default 15.6 ms.
int64_t SystemTickMicros();

}  // namespace win32
}  // namespace platform
