#include "platform/wayland/newer_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using platform::cast::NewerPictureWait;
using Clock = NewerPictureWait::Clock;
using std::chrono::microseconds;

Clock::time_point At(double ms) { return Clock::time_point(microseconds(int64_t(ms * 1000))); }

// Arrival times (ms) of a desktop that sends pictures in pairs, as the
// headless sway's portal does at 1080p: a gap of 20-30 ms, then 40-50 ms.
// The gaps come from a fixed generator, so every run replays the same table.
std::vector<double> PairedArrivals(uint32_t seed, double untilMs) {
  std::vector<double> times;
  double t = 0;
  for (int i = 0; t < untilMs; ++i) {
    seed = seed * 1664525u + 1013904223u;
    t += (i % 2 ? 40 : 20) + 10.0 * (seed >> 8) / double(1u << 24);
    times.push_back(t);
  }
  return times;
}

std::vector<double> SteadyArrivals(double perSecond, double untilMs) {
  std::vector<double> times;
  for (double t = 0; t < untilMs; t += 1000 / perSecond) times.push_back(t);
  return times;
}

// Frames: one per grab; distinct: the different pictures they show;
// repeated: the grabs that took nothing new.
struct Replay {
  int frames = 0, distinct = 0, repeated = 0;
};

// Grabs every `periodMs` from `firstMs` on for `seconds`, as the recording's
// clock does, against pictures arriving at `arrivals`: a grab that finds no
// picture newer than its last waits until its deadline for the next one to
// arrive.
Replay Grab(const std::vector<double>& arrivals, double firstMs, double periodMs, int seconds) {
  NewerPictureWait pick;
  Replay r;
  uint64_t shown = 0;
  for (double t = firstMs; t < firstMs + seconds * 1000; t += periodMs) {
    const Clock::time_point deadline = pick.Deadline(At(t));
    auto arrived = [&](double ms) {
      return uint64_t(std::upper_bound(arrivals.begin(), arrivals.end(), ms) - arrivals.begin());
    };
    uint64_t newest = arrived(t);
    if (newest <= pick.Taken() && newest < arrivals.size() && At(arrivals[newest]) <= deadline)
      newest += 1;  // the wait ends with the next picture
    ++r.frames;
    if (!pick.Take(newest))
      ++r.repeated;
    else if (newest != shown)
      ++r.distinct;
    shown = pick.Taken();
  }
  return r;
}

TEST(NewerPictureWait, KeepsEveryFrameFreshWhereTheDesktopSendsEnough) {
  // 25 frames per second, the clock at every phase against the pictures.
  struct Case {
    const char* what;
    std::vector<double> arrivals;
  };
  const Case cases[] = {
      {"pairs, seed 1", PairedArrivals(1, 22000)},
      {"pairs, seed 7", PairedArrivals(7, 22000)},
      {"pairs, seed 1234", PairedArrivals(1234, 22000)},
      {"steady 30 per second", SteadyArrivals(30, 22000)},
  };
  for (const Case& c : cases) {
    for (int phase = 0; phase < 40; phase += 3) {
      SCOPED_TRACE(std::string(c.what) + ", first grab at " + std::to_string(1000 + phase) + " ms");
      Replay r = Grab(c.arrivals, 1000 + phase, 40, 20);
      EXPECT_GE(r.distinct / 20.0, 24.5) << r.repeated << " of " << r.frames << " frames repeated";
    }
  }
}

TEST(NewerPictureWait, AGrabWithoutANewerPictureIsARepeat) {
  // Of the 500 grabs (25 per second for 20 s), those that take a picture
  // (the first one the newest there is, each later one a newer one) show a
  // new one; all the others are counted as repeats.
  struct Case {
    const char* what;
    std::vector<double> arrivals;
    int distinct;
  };
  const Case cases[] = {
      {"a still screen: one picture", {0.0}, 1},
      {"12 pictures per second", SteadyArrivals(12, 22000), 240},
      {"a picture every 80 ms, between the grabs", SteadyArrivals(12.5, 22000), 251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Replay r = Grab(c.arrivals, 1020, 40, 20);
    EXPECT_EQ(r.frames, 500);
    EXPECT_EQ(r.distinct, c.distinct);
    EXPECT_EQ(r.repeated, 500 - c.distinct);
  }
}

TEST(NewerPictureWait, WaitsAQuarterOfTheGrabIntervalAtMostTenMs) {
  struct Case {
    double intervalMs, waitMs;
  };
  const Case cases[] = {{40, 10}, {1000.0 / 60, 1000.0 / 240}, {100, 10}, {4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intervalMs);
    NewerPictureWait pick;
    EXPECT_EQ(pick.Deadline(At(500)), At(500)) << "the first grab takes what there is";
    const Clock::time_point start = At(500 + c.intervalMs);
    const double waitMs =
        std::chrono::duration<double, std::milli>(pick.Deadline(start) - start).count();
    EXPECT_NEAR(waitMs, c.waitMs, 0.01);
  }
}

}  // namespace
