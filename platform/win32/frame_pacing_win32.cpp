// Frame pacing on Windows: each wait for a frame ends on a
// high-resolution waitable timer (Windows 10 1803 and later; an ordinary
// one elsewhere, then at the system timer's tick), its long part on the
// grabber's wakeable trigger. For the length of a take (TakeTiming, held by
// the recording's screen connection) the process holds a 1 ms system timer
// (timeBeginPeriod) and is out of power throttling (SetProcessInformation:
// execution speed and timer resolution, which Windows 11 would otherwise
// ignore for a program without a visible window).
#include "platform/frame_pacing.h"

#include "platform/log.h"
#include "platform/win32/handles.h"
#include "platform/win32/take_timing.h"

#include <windows.h>

#include <mmsystem.h>

#include <map>
#include <mutex>
#include <string>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {
namespace win32 {
namespace {

std::mutex processLock;  // everything below
int timedTakes = 0;      // under processLock
bool periodRaised = false;

// The precise timer of each thread's take. Not thread-local storage: its
// clean-up runs at a thread's end, under the loader lock, and hung the
// grabber's end under Wine.
std::map<DWORD, HANDLE> threadTimers;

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

}  // namespace

TakeTiming::TakeTiming() {
  {
    std::lock_guard<std::mutex> hold(processLock);
    if (timedTakes++ == 0) {
      periodRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
      const bool unthrottled = SetThrottling(true);
      LogLine(std::string("Frame pacing: ") +
              (periodRaised ? "a 1 ms system timer" : "the system timer's own tick (1 ms was refused)") +
              (unthrottled ? ", power throttling off" : ", power throttling as the system decides") +
              " for the take");
    }
  }
  timer = UniqueHandle(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                              TIMER_ALL_ACCESS));
  const bool highResolution = static_cast<bool>(timer);
  if (!timer) timer = UniqueHandle(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
  LogLine(highResolution ? "Frame pacing: a high-resolution waitable timer"
          : timer        ? "Frame pacing: an ordinary waitable timer (no high-resolution one here)"
                         : "Frame pacing: no waitable timer; the system timer's waits alone");
  std::lock_guard<std::mutex> hold(processLock);
  threadTimers[GetCurrentThreadId()] = timer.Get();
}

TakeTiming::~TakeTiming() {
  std::lock_guard<std::mutex> hold(processLock);
  for (auto it = threadTimers.begin(); it != threadTimers.end(); ++it) {
    if (it->second == timer.Get()) {
      threadTimers.erase(it);
      break;
    }
  }
  if (--timedTakes > 0) return;
  if (periodRaised) timeEndPeriod(1);
  periodRaised = false;
  SetThrottling(false);
}

int TakesTimedFinely() {
  std::lock_guard<std::mutex> hold(processLock);
  return timedTakes;
}

int64_t SystemTickMicros() {
  std::lock_guard<std::mutex> hold(processLock);
  return periodRaised ? kFineTickMicros : kDefaultTickMicros;
}

namespace {

HANDLE ThreadTimer() {
  std::lock_guard<std::mutex> hold(processLock);
  const auto found = threadTimers.find(GetCurrentThreadId());
  return found == threadTimers.end() ? nullptr : found->second;
}

}  // namespace
}  // namespace win32

namespace {

// The last part of a wait, not wakeable: a tick of the system timer at most.
void WaitPreciselyUntil(std::chrono::steady_clock::time_point deadline) {
  const int64_t left = std::chrono::duration_cast<std::chrono::microseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count();
  if (left <= 0) return;
  HANDLE timer = win32::ThreadTimer();
  LARGE_INTEGER due;
  due.QuadPart = -left * 10;  // relative, in 100 ns
  if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    // Bounded: a timer that never fires must not keep a stop waiting.
    WaitForSingleObject(timer, static_cast<DWORD>(left / 1000 + 20));
    return;
  }
  Sleep(static_cast<DWORD>((left + 999) / 1000));
}

}  // namespace

bool WaitForFrame(std::chrono::steady_clock::time_point deadline,
                  const std::function<bool(long milliseconds)>& wakeableWait) {
  const int64_t left = std::chrono::duration_cast<std::chrono::microseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count();
  if (left <= 0) return false;
  const long coarse = WakeableWaitMs(left, win32::SystemTickMicros());
  if (coarse > 0 && wakeableWait(coarse)) return true;
  WaitPreciselyUntil(deadline);
  return false;
}

}  // namespace platform
