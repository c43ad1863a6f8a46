// How the clock treats a sound device that begins to deliver late.
#include "engine/audio_clock.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMs = 1000000;
constexpr int64_t kPeriod = 40 * kMs;  // 1764 frames at 44100 Hz

TEST(LateSoundDevice, ABacklogEarlyInTheTakeIsLeftOutButNotTheDevicesOwnPace) {
  // Two seconds filled with silence, then the device's backlog of them
  // arrives at once: those buffers would put the sound ahead.
  EXPECT_TRUE(IsLateBacklog(51 + 10, 0, 2000 * kMs, kPeriod));
  // In step, or a few buffers early (two back to back are common).
  EXPECT_FALSE(IsLateBacklog(50, 0, 2000 * kMs, kPeriod));
  EXPECT_FALSE(IsLateBacklog(54, 0, 2000 * kMs, kPeriod));
  // Later in a long take the sound card's clock may run ahead of the
  // system's: that is the movie's clock, never cut.
  EXPECT_FALSE(IsLateBacklog(90000 + 100, 0, 3600000 * kMs, kPeriod));
}

}  // namespace
