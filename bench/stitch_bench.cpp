// The scrolling capture's stitcher at the screen's size: 1920x1080 frames
// cut out of known pages, the content moving by tens of rows a frame (a
// hand on the wheel at the screen's rate), one thread. Prints per kind the
// time of one Add() (median, 95th percentile, slowest), the frames per
// second that median allows, and whether the tall picture came back exact.
// Needs no desktop: stitch_bench [frames per kind, 60 by default].
#include "picture_maker.h"
#include "stitch/stitcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace stitch_test;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Kind {
  const char* name;
  Content content;
  bool horizontal = false;
  stitch::Axis option = stitch::Axis::Vertical;
  int leastStep = 10, mostStep = 60;  // rows the content moves between frames
  int noise = 0;                      // anti-aliasing drawn again in every frame
  bool still = false;                 // the same frame again and again
};

struct Figures {
  double median = 0, p95 = 0, slowest = 0;
  std::string exact;
};

constexpr int kWidth = 1920, kHeight = 1080, kHeader = 56, kFooter = 24;

Figures Run(const Kind& kind, int frames, uint32_t seed) {
  std::mt19937 rng(seed);
  const int body = kHeight - kHeader - kFooter;
  std::vector<int> offsets{0};
  for (int i = 1; i < frames; ++i)
    offsets.push_back(kind.still ? 0
                                 : offsets.back() + kind.leastStep +
                                       static_cast<int>(rng() % static_cast<unsigned>(kind.mostStep - kind.leastStep + 1)));
  const int length = offsets.back() + body;
  // Made along the rows; a horizontal kind is the transposed page and frames.
  const Picture page = MakePage(kind.content, kind.horizontal ? length : kWidth, kind.horizontal ? kWidth : length, seed);
  const Picture tall = kind.horizontal ? Transposed(page) : page;
  const Picture head = MakeBand(kWidth, kHeader, seed + 1), foot = MakeBand(kWidth, kFooter, seed + 2);

  stitch::Stitcher stitcher({kind.option});
  std::vector<double> times;
  Picture frame = MakePicture(kWidth, kHeight, 0xff000000, 64);
  for (int i = 0; i < frames; ++i) {
    CopyRows(head, 0, frame, 0, kHeader);
    CopyRows(tall, offsets[i], frame, kHeader, body);
    CopyRows(foot, 0, frame, kHeader + body, kFooter);
    if (i % 2) FillRect(frame, 300, 20, 2, 18, 0xff101010);  // a caret blinking in the toolbar
    if (kind.noise) AddEdgeNoise(frame, kind.noise, rng);
    const Picture fed = kind.horizontal ? Transposed(frame) : frame;
    const Clock::time_point a = Clock::now();
    const stitch::FrameReport report = stitcher.Add(fed);
    times.push_back(Ms(a, Clock::now()));
    const int shift = i ? offsets[i] - offsets[i - 1] : 0;
    if (i && report.shift != shift)
      std::fprintf(stderr, "%s: frame %d moved %d, found %d (outcome %d)\n", kind.name, i, shift, report.shift,
                   static_cast<int>(report.outcome));
  }
  Picture expected = MakePicture(kWidth, kHeader + length + kFooter);
  CopyRows(head, 0, expected, 0, kHeader);
  CopyRows(tall, 0, expected, kHeader, length);
  CopyRows(foot, 0, expected, kHeader + length, kFooter);
  if (kind.horizontal) expected = Transposed(expected);
  const Picture result = stitcher.Picture();

  Figures f;
  times.erase(times.begin());  // the first frame is only kept
  std::sort(times.begin(), times.end());
  f.median = times[times.size() / 2];
  f.p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
  f.slowest = times.back();
  const long differing = DifferingPixels(result, expected);
  if (differing == 0)
    f.exact = "exact";
  else if (differing > 0 && kind.noise && LargestDifference(result, expected) <= kind.noise)
    f.exact = "within noise";
  else
    f.exact = differing < 0 ? "wrong size" : std::to_string(differing) + " px differ";
  return f;
}

// Milliseconds of one call, median of `times`.
double MedianMs(int times, const std::function<void()>& call) {
  std::vector<double> ms;
  for (int i = 0; i < times; ++i) {
    const Clock::time_point a = Clock::now();
    call();
    ms.push_back(Ms(a, Clock::now()));
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(8, std::atoi(argv[1])) : 60;
  const Kind kinds[] = {
      {"text", Content::Text},
      {"text and photos", Content::Mixed},
      {"photo", Content::Photo},
      {"text, smooth (1-12 rows)", Content::Text, false, stitch::Axis::Vertical, 1, 12},
      {"text, big steps (200-400)", Content::Text, false, stitch::Axis::Vertical, 200, 400},
      {"text, not moving", Content::Text, false, stitch::Axis::Vertical, 10, 60, 0, true},
      {"text, anti-aliasing drawn again", Content::Text, false, stitch::Axis::Vertical, 10, 60, 6},
      {"text, horizontal", Content::Text, true, stitch::Axis::Horizontal},
      {"text, either axis (moved across)", Content::Text, true, stitch::Axis::Either},
  };
  std::printf("stitch_bench: %dx%d frames, a %d-row toolbar with a blinking caret and a %d-row status bar,\n"
              "%d frames per kind, one thread; milliseconds per Add()\n\n",
              kWidth, kHeight, kHeader, kFooter, frames);
  std::printf("%-36s %8s %8s %8s %8s  %s\n", "content", "median", "p95", "slowest", "fps", "result");
  uint32_t seed = 1;
  for (const Kind& kind : kinds) {
    const Figures f = Run(kind, frames, seed++);
    std::printf("%-36s %8.2f %8.2f %8.2f %8.0f  %s\n", kind.name, f.median, f.p95, f.slowest, 1000.0 / f.median,
                f.exact.c_str());
    std::fflush(stdout);
  }

  // The progress display and the end of a take: a 1080-row crop of a tall
  // picture, and the whole of it (about 30,000 rows at the limit).
  stitch::Stitcher tall;
  const Picture page = MakePage(Content::Text, kWidth, 30000, 99);
  Picture frame = MakePicture(kWidth, kHeight);
  int rows = 0;
  for (int off = 0; off + kHeight <= page.height; off += 900) {
    CopyRows(page, off, frame, 0, kHeight);
    rows = tall.Add(frame).length;
  }
  const double crop = MedianMs(20, [&] { tall.Crop({0, tall.Height() - kHeight, kWidth, kHeight}); });
  const double whole = MedianMs(5, [&] { tall.Picture(); });
  std::printf("\n%-36s %8.2f ms\n", ("crop of 1080 rows (of " + std::to_string(rows) + ")").c_str(), crop);
  std::printf("%-36s %8.2f ms\n", ("whole picture, " + std::to_string(rows) + " rows").c_str(), whole);
  return 0;
}
