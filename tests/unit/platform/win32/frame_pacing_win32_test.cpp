#include "platform/frame_pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The process's fine timing lasts as long as a pacing thread: the grabber,
// for the length of a take.
TEST(FramePacingOnWindows, FineTimingLastsAsLongAsThePacingThread) {
  ASSERT_EQ(platform::ThreadsPacingFrames(), 0);
  int during = -1;
  std::thread grabber([&during] {
    for (int frame = 1; frame <= 3; ++frame) {
      const auto deadline = Clock::now() + std::chrono::milliseconds(20);
      EXPECT_FALSE(platform::WaitForFrame(deadline, [](long ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
      }));
      EXPECT_GE(Clock::now(), deadline) << "frame " << frame << " began early";
    }
    during = platform::ThreadsPacingFrames();
  });
  grabber.join();
  EXPECT_EQ(during, 1);
  EXPECT_EQ(platform::ThreadsPacingFrames(), 0);
}

// A stop or a resume wakes the wait: it returns at once, before the deadline.
TEST(FramePacingOnWindows, AWokenWaitReturnsAtOnce) {
  std::thread grabber([] {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    long asked = 0;
    EXPECT_TRUE(platform::WaitForFrame(deadline, [&asked](long ms) {
      asked = ms;
      return true;
    }));
    EXPECT_LT(Clock::now(), deadline);
    EXPECT_GT(asked, 4000);
  });
  grabber.join();
}

}  // namespace
