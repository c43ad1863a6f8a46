// Linux's timed waits end within tens of microseconds of their time: the
// wakeable wait serves alone, rounded up to whole milliseconds so that the
// frame is never early.
#include "platform/frame_pacing.h"

namespace platform {

bool WaitForFrame(std::chrono::steady_clock::time_point deadline,
                  const std::function<bool(long milliseconds)>& wakeableWait) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  if (left <= 0) return false;
  return wakeableWait(static_cast<long>((left + 999) / 1000));
}

}  // namespace platform
