/*
 * Repeats an operation that failed for a passing reason, with growing pauses between tries.
 */
#include "platform/file_move.h"

#include <algorithm>

namespace platform {

int RetryWhileBusy(const std::function<int()>& attempt, const std::function<bool(int)>& busy,
                   const RetryPlan& plan, const std::function<void(int milliseconds)>& pause) {
  int pauseMs = std::max(1, plan.firstPauseMs);
  int result = attempt();
  // The first try is already counted: 4 attempts from 25 ms pause 25, 50 and 100 ms.
  for (int tries = 1; result != 0 && tries < plan.attempts && busy(result); ++tries) {
    pause(pauseMs);
    pauseMs = std::min(pauseMs * 2, std::max(plan.firstPauseMs, plan.longestPauseMs));
    result = attempt();
  }
  return result;
}

}  // namespace platform
