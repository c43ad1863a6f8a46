#include "platform/frame_pacing.h"

#include <algorithm>

namespace platform {

long WakeableWaitMs(int64_t leftMicros, int64_t granularityMicros) {
  // Half a millisecond more for the thread to be scheduled again.
  const int64_t usable = leftMicros - std::max<int64_t>(0, granularityMicros) - 500;
  return usable <= 0 ? 0 : static_cast<long>(usable / 1000);
}

}  // namespace platform
