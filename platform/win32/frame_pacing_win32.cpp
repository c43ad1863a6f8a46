// Frame pacing on Windows: while a thread paces frames the process holds a
// 1 ms system timer (timeBeginPeriod) and is out of power throttling
// (SetProcessInformation: execution speed and timer resolution, which
// Windows 11 would otherwise ignore for a program without a visible
// window); each wait ends on a high-resolution waitable timer (Windows 10
// 1803 and later; an ordinary one elsewhere, then at the 1 ms timer's tick).
#include "platform/frame_pacing.h"

#include "platform/log.h"
#include "platform/win32/handles.h"

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {
namespace {

std::mutex processLock;  // the process-wide settings below
int pacingThreads = 0;   // under processLock
bool periodRaised = false;

// A wait's timeout may run over by the system timer's tick.
constexpr int64_t kFineTickMicros = 1000;
constexpr int64_t kDefaultTickMicros = 15625;

bool SetThrottling(bool optOut) {
  PROCESS_POWER_THROTTLING_STATE state{};
  state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
  // Control without state: "never throttle" for these; neither: the
  // system's own choice again.
  state.ControlMask = optOut ? PROCESS_POWER_THROTTLING_EXECUTION_SPEED |
                                   PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION
                             : 0;
  state.StateMask = 0;
  return SetProcessInformation(GetCurrentProcess(), ProcessPowerThrottling, &state,
                               sizeof state) != 0;
}

// The process's fine timing, for as long as one thread paces frames.
void BeginProcessTiming() {
  std::lock_guard<std::mutex> hold(processLock);
  if (pacingThreads++ > 0) return;
  periodRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
  const bool unthrottled = SetThrottling(true);
  LogLine(std::string("Frame pacing: ") +
          (periodRaised ? "a 1 ms system timer" : "the system timer's own tick (a 1 ms one was refused)") +
          (unthrottled ? ", power throttling off" : ", power throttling as the system decides") +
          " for the take");
}

void EndProcessTiming() {
  std::lock_guard<std::mutex> hold(processLock);
  if (--pacingThreads > 0) return;
  if (periodRaised) timeEndPeriod(1);
  periodRaised = false;
  SetThrottling(false);
}

class ThreadPacer {
 public:
  ThreadPacer() {
    BeginProcessTiming();
    timer = win32::UniqueHandle(CreateWaitableTimerExW(
        nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS));
    highResolution = static_cast<bool>(timer);
    if (!timer) timer = win32::UniqueHandle(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
    LogLine(highResolution ? "Frame pacing: a high-resolution waitable timer"
            : timer        ? "Frame pacing: an ordinary waitable timer (no high-resolution one here)"
                           : "Frame pacing: no waitable timer; the system timer's waits alone");
  }
  ~ThreadPacer() { EndProcessTiming(); }
  ThreadPacer(const ThreadPacer&) = delete;
  ThreadPacer& operator=(const ThreadPacer&) = delete;

  int64_t TickMicros() const {
    std::lock_guard<std::mutex> hold(processLock);
    return periodRaised ? kFineTickMicros : kDefaultTickMicros;
  }

  // The last part of a wait, not wakeable: a tick of the system timer at most.
  void WaitPrecisely(std::chrono::steady_clock::time_point deadline) {
    const int64_t left = std::chrono::duration_cast<std::chrono::microseconds>(
                             deadline - std::chrono::steady_clock::now())
                             .count();
    if (left <= 0) return;
    LARGE_INTEGER due;
    due.QuadPart = -left * 10;  // relative, in 100 ns
    if (timer && SetWaitableTimer(timer.Get(), &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer.Get(), INFINITE);
      return;
    }
    Sleep(static_cast<DWORD>((left + 999) / 1000));
  }

 private:
  win32::UniqueHandle timer;
  bool highResolution = false;
};

thread_local std::unique_ptr<ThreadPacer> threadPacer;

}  // namespace

bool WaitForFrame(std::chrono::steady_clock::time_point deadline,
                  const std::function<bool(long milliseconds)>& wakeableWait) {
  if (!threadPacer) threadPacer = std::make_unique<ThreadPacer>();
  const int64_t left = std::chrono::duration_cast<std::chrono::microseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count();
  if (left <= 0) return false;
  const long coarse = WakeableWaitMs(left, threadPacer->TickMicros());
  if (coarse > 0 && wakeableWait(coarse)) return true;
  threadPacer->WaitPrecisely(deadline);
  return false;
}

int ThreadsPacingFrames() {
  std::lock_guard<std::mutex> hold(processLock);
  return pacingThreads;
}

}  // namespace platform
