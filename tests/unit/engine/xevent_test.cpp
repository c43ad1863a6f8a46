/*
 * Checks the signal and wait rules of CXEvent, each test on an object of its own. The first
 * constructor argument makes it start signalled and the second keeps it signalled through waits
 * until Reset; without the second, a successful Wait uses up one Set.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/xevent.h"

namespace {

TEST(CXEvent, ResetAfterSeveralSetsLeavesItUnsignalled) {
  CXEvent event(false, false);
  event.Set();
  event.Set();
  event.Set();
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(CXEvent, SetsAccumulateUntilWaitedFor) {
  CXEvent event(false, false);
  event.Set();
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(CXEvent, UnsignalledWaitsFailOnlyOnTimeout) {
  CXEvent event(false, false);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(0));
  EXPECT_FALSE(event.Wait(30));
  // Leaves 5 ms of slack under the 30 ms timeout.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}

TEST(CXEvent, AutomaticResetWaitConsumesTheSignal) {
  CXEvent event(true, false);  // as the grab trigger is created
  EXPECT_TRUE(event.Wait(-1));
  EXPECT_FALSE(event.Wait(0));
}

TEST(CXEvent, ManualResetStaysSignalledUntilReset) {
  CXEvent event(true, true);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(event.Wait(i % 2 ? 0 : 10));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(CXEvent, SetFromAnotherThreadWakesAnUnlimitedWait) {
  CXEvent event(false, false);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(event.Set(), wxSEMA_NO_ERROR);
  });
  EXPECT_TRUE(event.Wait(-1));
  // Joined before setter goes out of scope: destroying a joinable std::thread terminates the
  // process.
  setter.join();
  EXPECT_FALSE(event.Wait(0));
}

}  // namespace
