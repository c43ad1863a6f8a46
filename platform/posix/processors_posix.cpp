/*
 * Counts the cores the calling thread's affinity mask allows; if the mask cannot be read, the
 * system's online cores, and failing that 1.
 */
#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

namespace platform {

int UsableCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace platform
