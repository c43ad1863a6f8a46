// When the video encoder steps to a faster preset and back, from the ticks
// that wait for the writer thread, sampled once a second.
#include "engine/preset_stepper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The presets chosen after each sample.
std::vector<int> Samples(PresetStepper& stepper, const std::vector<int>& waiting) {
  std::vector<int> chosen;
  for (int w : waiting) chosen.push_back(stepper.Sample(w));
  return chosen;
}

std::vector<int> Repeat(int value, int times) { return std::vector<int>(size_t(times), value); }

std::vector<int> Then(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PresetStepper, FasterWhileTheQueueKeepsGrowing) {
  PresetStepper stepper(3, 25);  // behind from 6 ticks waiting
  // A single busy second is no reason; two in a row that do not shrink are.
  EXPECT_EQ(Samples(stepper, {0, 9, 2, 7, 8}), (std::vector<int>{0, 0, 0, 0, 1}));
  // Still behind: two more seconds, the next step; none past the fastest.
  EXPECT_EQ(Samples(stepper, {9, 12, 14, 20, 30}), (std::vector<int>{1, 2, 2, 2, 2}));
  // A queue that shrinks is catching up: no step.
  PresetStepper catching(3, 25);
  EXPECT_EQ(Samples(catching, {20, 15, 10, 6}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(PresetStepper, BackOnceItKeptUpForAWhileAndLongerAfterATurnBack) {
  PresetStepper stepper(3, 25);
  Samples(stepper, {10, 10});
  ASSERT_EQ(stepper.Current(), 1);
  // Twenty quiet seconds (at most one tick waiting), then back.
  EXPECT_EQ(Samples(stepper, Repeat(1, 19)), Repeat(1, 19));
  EXPECT_EQ(stepper.Sample(0), 0);
  // Behind again soon after: faster, and the next way back takes twice as long.
  EXPECT_EQ(Samples(stepper, {10, 10}), (std::vector<int>{0, 1}));
  EXPECT_EQ(Samples(stepper, Repeat(0, 39)), Repeat(1, 39));
  EXPECT_EQ(stepper.Sample(0), 0);
  // Busy seconds in between start the count again.
  Samples(stepper, {10, 10});
  EXPECT_EQ(Samples(stepper, Then(Repeat(0, 50), Then({5}, Repeat(0, 79)))),
            Repeat(1, 130));
  EXPECT_EQ(stepper.Sample(0), 0);
}

// An encoder that starts at a faster preset is stepped from there: up to
// the fastest, and back down to the slowest once it keeps up.
TEST(PresetStepper, StartsWhereTheEncoderStarts) {
  PresetStepper stepper(3, 25, 1);
  EXPECT_EQ(stepper.Current(), 1);
  EXPECT_EQ(Samples(stepper, {10, 10}), (std::vector<int>{1, 2}));
  PresetStepper quiet(3, 25, 1);
  EXPECT_EQ(Samples(quiet, Repeat(0, 20)), Then(Repeat(1, 19), {0}));
  EXPECT_EQ(PresetStepper(3, 25, 7).Current(), 2);
}

TEST(PresetStepper, RefusedStaysWhereItIs) {
  PresetStepper stepper(3, 25);
  Samples(stepper, {10, 10});
  stepper.Refused();
  EXPECT_EQ(Samples(stepper, {30, 40, 50}), (std::vector<int>{1, 1, 1}));
  PresetStepper one(1, 25);
  EXPECT_EQ(Samples(one, {30, 40, 50}), (std::vector<int>{0, 0, 0}));
}

}  // namespace
