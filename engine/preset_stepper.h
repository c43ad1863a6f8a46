// When the video encoder should change its speed: from how many ticks wait
// for the writer thread, sampled once a second, a step to a faster preset
// while the queue keeps growing, and back to a slower one once it has stayed
// empty for a while (longer each time a step back had to be taken back).
// Plain logic: the writer thread asks it and carries the steps out.
#pragma once

class PresetStepper {
 public:
  // `presets`: how many there are (0 the slowest); `ticksPerSecond` the
  // clock's rate; `start` the preset the encoder starts with.
  PresetStepper(int presets, int ticksPerSecond, int start = 0);

  // Writer thread, once a second: the ticks waiting now. The preset to use
  // from now on (the current one when nothing changes).
  int Sample(int waiting);
  // A step that could not be made (the encoder refused it): no more steps.
  void Refused() { stuck = true; }
  int Current() const { return current; }

  // Samples in a row behind (and not catching up) before a faster step.
  static constexpr int kBehindSamples = 2;
  // Quiet samples (at most one tick waiting) before the first step back.
  static constexpr int kQuietSamples = 20;
  static constexpr int kLongestQuiet = 160;

 private:
  int presets;
  int behindAt;  // ticks waiting that count as behind
  int current = 0;
  int previous = 0;
  int behind = 0;
  int quiet = 0;
  int quietNeeded = kQuietSamples;
  int sinceBack = -1;  // samples since the last step back; -1: none
  bool stuck = false;
};
