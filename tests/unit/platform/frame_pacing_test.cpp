#include "platform/frame_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

TEST(FramePacing, WakeableWaitEndsBeforeTheDeadlineEvenWhenItRunsOver) {
  struct Case {
    int64_t left, tick;
    long ms;
  } cases[] = {
      {40000, 1000, 38},   // a 1 ms system timer: all but a millisecond and a half
      {40000, 15625, 23},  // the default 15.6 ms tick
      {1500, 1000, 0},     // too little left: the precise timer takes it all
      {0, 1000, 0},
      {-5000, 1000, 0},    // late already
      {16000, 15625, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::WakeableWaitMs(c.left, c.tick), c.ms) << c.left << " us, tick " << c.tick;
}

// A model of Windows' waits: a timed wait ends on the first system tick at
// or after its timeout; the precise timer ends within 50 us of its time.
// Frames paced by the wakeable wait alone start up to a whole tick late;
// with the split they start on time, also with the default 15.6 ms tick.
struct WaitModel {
  int64_t tick;
  int64_t now = 0;
  void TickedWait(long ms) {
    const int64_t end = now + int64_t(ms) * 1000;
    now = (end + tick - 1) / tick * tick;
    if (now < end) now = end;
  }
  void PreciseWaitUntil(int64_t deadline) { now = std::max(now, deadline + 50); }
};

int64_t WorstLateness(int64_t tick, bool split) {
  WaitModel clock{tick};
  const int64_t period = 40000;
  int64_t worst = 0;
  for (int64_t frame = 1; frame <= 250; ++frame) {
    const int64_t deadline = frame * period;
    // The work of a grab takes an uneven few milliseconds.
    clock.now += 3000 + (frame * 7919) % 5000;
    const int64_t left = deadline - clock.now;
    if (split) {
      clock.TickedWait(platform::WakeableWaitMs(left, tick));
      clock.PreciseWaitUntil(deadline);
    } else {
      clock.TickedWait(static_cast<long>((left + 999) / 1000));
    }
    EXPECT_GE(clock.now, deadline) << "a frame began early";
    worst = std::max(worst, clock.now - deadline);
  }
  return worst;
}

TEST(FramePacing, FramesStartOnTimeWhateverTheSystemTick) {
  EXPECT_GT(WorstLateness(15625, false), 10000) << "the model shows the coarse tick's lateness";
  EXPECT_LE(WorstLateness(15625, true), 100);
  EXPECT_LE(WorstLateness(1000, true), 100);
}

}  // namespace
