// Time from a command to another program's selection overlay on the screen:
// the command is started (an argument vector), and the screen is grabbed
// until nearly every sampled pixel differs from the screen before it (the
// overlay dims the whole screen; run it over a screen of noise). Escape,
// typed with xdotool, closes the overlay between runs.
// Usage: peer_overlay_bench <program> [arguments...]
#include "platform/desktop.h"
#include "platform/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Share of sampled pixels that differ from `before`.
double ChangedShare(const platform::Picture& before, const platform::Picture& now) {
  int samples = 0, changed = 0;
  for (int y = 7; y < now.height; y += 97) {
    for (int x = 5; x < now.width; x += 101, ++samples) {
      const uint8_t* a = before.Row(y) + x * 4;
      const uint8_t* b = now.Row(y) + x * 4;
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++changed;
    }
  }
  return samples ? static_cast<double>(changed) / samples : 0;
}

// Polls the screen until the share of changed pixels passes (or, with
// `below`, falls under) `threshold`; false after `limitMs`.
bool WaitForScreen(platform::ScreenConnection& screen, const platform::Picture& before,
                   double threshold, bool below, int limitMs) {
  platform::Picture now;
  const platform::Rect all{0, 0, screen.ScreenWidth(), screen.ScreenHeight()};
  Clock::time_point start = Clock::now();
  while (Ms(start, Clock::now()) < limitMs) {
    if (screen.Grab(all, now)) {
      double share = ChangedShare(before, now);
      if (below ? share < threshold : share > threshold) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peer_overlay_bench <program> [arguments...]\n");
    return 2;
  }
  std::vector<wxString> command(argv + 1, argv + argc);
  std::unique_ptr<platform::ScreenConnection> screen = platform::ScreenConnection::Open();
  if (!screen) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  platform::Picture before;
  if (!screen->Grab(platform::Rect{0, 0, screen->ScreenWidth(), screen->ScreenHeight()}, before))
    return 1;
  const int kRuns = 7;
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    Clock::time_point start = Clock::now();
    if (!platform::StartProgram(command).Started()) {
      std::fprintf(stderr, "%s did not start\n", argv[1]);
      return 1;
    }
    if (!WaitForScreen(*screen, before, 0.9, false, 10000)) {
      std::printf("run %d: no overlay within 10 s\n", i + 1);
      continue;
    }
    times.push_back(Ms(start, Clock::now()));
    std::printf("run %d on_screen_ms %.1f\n", i + 1, times.back());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    platform::StartProgram({"xdotool", "key", "Escape"});
    if (!WaitForScreen(*screen, before, 0.02, true, 5000))
      std::printf("the overlay did not close\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  if (times.empty()) return 1;
  std::sort(times.begin(), times.end());
  std::printf("median on_screen_ms %.1f\n", times[times.size() / 2]);
  return 0;
}
