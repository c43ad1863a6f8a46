/*
 * Counts the processors this process may run on by its affinity mask, else the system's, and gives
 * at least 1.
 */
#include "platform/processors.h"

#include <windows.h>

namespace platform {

int UsableCores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
    int count = 0;
    // Each round clears the lowest set bit: 1011 takes three.
    for (DWORD_PTR bits = process; bits; bits &= bits - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace platform
