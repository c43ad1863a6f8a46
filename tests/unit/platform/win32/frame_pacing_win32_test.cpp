#include "platform/frame_pacing.h"
#include "platform/screen.h"
#include "platform/win32/take_timing.h"

#include <windows.h>

#include <process.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The process's fine timing lasts as long as a recording's screen
// connection, from its first frame: a take's length.
TEST(FramePacingOnWindows, FineTimingLastsFromTheFirstFrameToTheConnectionsEnd) {
  ASSERT_EQ(platform::win32::TakesTimedFinely(), 0);
  auto screen = platform::ScreenConnection::Open();
  ASSERT_TRUE(screen);
  platform::Picture snapshot;
  ASSERT_TRUE(screen->Grab(platform::Rect{0, 0, 16, 16}, snapshot));
  EXPECT_EQ(platform::win32::TakesTimedFinely(), 0) << "a snapshot is no take";
  platform::PictureView frame;
  ASSERT_TRUE(screen->GrabInPlace(platform::Rect{0, 0, 16, 16}, frame));
  EXPECT_EQ(platform::win32::TakesTimedFinely(), 1);
  EXPECT_EQ(platform::win32::SystemTickMicros(), 1000) << "timeBeginPeriod(1) was refused";
  screen.reset();
  EXPECT_EQ(platform::win32::TakesTimedFinely(), 0);
}

unsigned __stdcall PaceThreeFrames(void*) {
  // As the recording's screen connection holds it, on the grabber's thread.
  platform::win32::TakeTiming take;
  for (int frame = 1; frame <= 3; ++frame) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(20);
    EXPECT_FALSE(platform::WaitForFrame(deadline, [](long ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return false;
    }));
    EXPECT_GE(Clock::now(), deadline) << "frame " << frame << " began early";
  }
  return 0;
}

// Frames never start early, on a thread made as the toolkit makes the
// grabber's (_beginthreadex), which then ends: nothing of the pacing may be
// left for that end (it runs under the loader lock, and once hung there).
TEST(FramePacingOnWindows, FramesNeverStartEarlyAndTheThreadEnds) {
  const uintptr_t thread = _beginthreadex(nullptr, 0, &PaceThreeFrames, nullptr, 0, nullptr);
  ASSERT_NE(thread, 0u);
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(thread), 10000), WAIT_OBJECT_0)
      << "the pacing thread did not end";
  CloseHandle(reinterpret_cast<HANDLE>(thread));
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
