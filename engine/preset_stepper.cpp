/*
 * Turns queue lengths into a preset index that moves one step at a time, after enough samples in a
 * row agree.
 */
#include "engine/preset_stepper.h"

#include <algorithm>

// At 30 ticks a second `behindAt` is 30 / 4 = 7; at 10 the floor of 4 holds.
PresetStepper::PresetStepper(int presetCount, int ticksPerSecond, int start)
    : presets(std::max(1, presetCount)),
      behindAt(std::max(4, ticksPerSecond / 4)),
      current(std::clamp(start, 0, presets - 1)) {}

int PresetStepper::Sample(int waiting) {
  if (stuck) return current;
  if (sinceBack >= 0) ++sinceBack;
  const bool isBehind = waiting >= behindAt && waiting >= previous;
  previous = waiting;
  behind = isBehind ? behind + 1 : 0;
  quiet = waiting <= 1 ? quiet + 1 : 0;
  // Falling behind within 40 samples of a step back raises `quietNeeded` from 20 to 40.
  if (behind >= kBehindSamples && current + 1 < presets) {
    // Behind again soon after a step back: the next step back waits longer.
    if (sinceBack >= 0 && sinceBack <= 2 * quietNeeded)
      quietNeeded = std::min(kLongestQuiet, 2 * quietNeeded);
    ++current;
    behind = quiet = 0;
    sinceBack = -1;
  } else if (quiet >= quietNeeded && current > 0) {
    --current;
    behind = quiet = 0;
    sinceBack = 0;
  }
  return current;
}
