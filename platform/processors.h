// How many processor cores the program may run on: the ones its affinity
// allows (a recording started under taskset, a container's quota of CPUs),
// not all the machine has. For sizing the encoders' threads.
#pragma once

namespace platform {

// At least 1.
int UsableCores();

}  // namespace platform
