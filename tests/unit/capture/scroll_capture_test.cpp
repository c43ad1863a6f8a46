// The scrolling capture's loop over a page of the test's own: a window with
// a fixed header and footer over a tall page, which a wheel of the test's
// own scrolls the way programs do (in notches, smoothly over several
// pictures, late, not at all), on a clock that only moves when the capture
// waits. The capture must end by itself where it should and give back the
// page exactly.
#include "capture/scroll_capture.h"

#include "../stitch/picture_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace stitch_test;

class FakeClock : public CaptureClock {
 public:
  int64_t NowMs() override { return now; }
  void SleepMs(int ms) override { now += std::max(ms, 0); }
  int64_t now = 1000;
};

// A window: `header` rows, then `view` rows of the page from `offset`,
// then `footer` rows.
class FakeWindow : public AreaSource, public AreaScroller {
 public:
  FakeWindow(FakeClock& clock, int width, int pageHeight, int view, Content content = Content::Text)
      : clock(clock),
        page(MakePage(content, width, pageHeight, 11)),
        header(MakeBand(width, 40, 3)),
        footer(MakeBand(width, 24, 5)),
        view(view) {}

  // The page as the capture should give it back: the header, all of the
  // page, the footer.
  Picture Whole() const {
    Picture whole = MakePicture(page.width, header.height + page.height + footer.height);
    CopyRows(header, 0, whole, 0, header.height);
    CopyRows(page, 0, whole, header.height, page.height);
    CopyRows(footer, 0, whole, header.height + page.height, footer.height);
    return whole;
  }
  int MostOffset() const { return page.height - view; }

  bool Grab(Picture& out) override {
    ++grabs;
    if (lost) return false;
    if (beforeGrab) beforeGrab(*this);
    // Smooth scrolling: the content moves part of the way each picture.
    if (offset != target && clock.NowMs() >= showsAt) {
      const int gap = target - offset;
      const int move = smoothSteps > 1 ? gap / smoothSteps + (gap > 0 ? 1 : -1) : gap;
      offset += std::abs(move) > std::abs(gap) ? gap : move;
    }
    out = MakePicture(page.width, header.height + view + footer.height);
    CopyRows(header, 0, out, 0, header.height);
    CopyRows(page, offset, out, header.height, view);
    CopyRows(footer, 0, out, header.height + view, footer.height);
    if (animated) {
      ++frame;
      FillRect(out, 150, header.height + 60, 96, 64, 0xff000000u | (frame * 0x10203u));
    }
    return true;
  }

  bool Turn(int notches, bool horizontal) override {
    turns.push_back(notches);
    if (refuseWheel) return false;
    if (horizontal || !scrolls) return true;
    target = std::clamp(target + notches * notchRows, 0, MostOffset());
    showsAt = clock.NowMs() + lateMs;
    return true;
  }

  FakeClock& clock;
  Picture page, header, footer;
  int view;
  int offset = 0, target = 0;
  int notchRows = 45;
  int smoothSteps = 1;  // pictures a scroll takes
  int lateMs = 0;       // how long a step takes to show
  int64_t showsAt = 0;
  bool scrolls = true;
  bool refuseWheel = false;
  bool animated = false;
  bool lost = false;
  unsigned frame = 0;
  int grabs = 0;
  std::vector<int> turns;
  std::function<void(FakeWindow&)> beforeGrab;
};

// Steps the capture until it ends (or a bound of steps, which fails).
const ScrollStatus& RunToEnd(ScrollCapture& capture, int mostSteps = 2000) {
  for (int i = 0; i < mostSteps && capture.Status().end == ScrollEnd::Running; ++i) capture.Step();
  return capture.Status();
}

struct AutomaticCase {
  const char* name;
  std::function<void(FakeWindow&)> setUp;
};

class AutomaticScrolling : public ::testing::TestWithParam<AutomaticCase> {};

TEST_P(AutomaticScrolling, EndsAtThePagesEndWithThePageExactly) {
  FakeClock clock;
  FakeWindow window(clock, 400, 3000, 300);
  GetParam().setUp(window);
  ScrollCapture capture(window, &window, clock);
  const ScrollStatus& end = RunToEnd(capture);
  EXPECT_EQ(end.end, ScrollEnd::PageEnd);
  EXPECT_EQ(end.mode, ScrollMode::Automatic);
  EXPECT_EQ(window.offset, window.MostOffset()) << "it stopped before the end";
  const Picture got = capture.Stitched().Picture();
  EXPECT_EQ(got.height, window.Whole().height);
  EXPECT_EQ(DifferingPixels(got, window.Whole()), 0);
  EXPECT_EQ(end.length, got.height);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AutomaticScrolling,
    ::testing::Values(
        AutomaticCase{"notches", [](FakeWindow&) {}},
        AutomaticCase{"smooth", [](FakeWindow& w) { w.smoothSteps = 5; }},
        AutomaticCase{"late", [](FakeWindow& w) { w.lateMs = 250; }},
        AutomaticCase{"fine notches", [](FakeWindow& w) { w.notchRows = 7; }},
        // One notch scrolls further than the window shows: the capture
        // turns back and takes smaller steps.
        AutomaticCase{"coarse notches", [](FakeWindow& w) { w.notchRows = 150; }},
        AutomaticCase{"photo",
                      [](FakeWindow& w) {
                        w.page = MakePage(Content::Photo, 400, 3000, 4);
                      }}),
    [](const ::testing::TestParamInfo<AutomaticCase>& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(ScrollCapture, StepsGrowToAboutHalfTheWindowAndTheWheelStaysSmall) {
  FakeClock clock;
  FakeWindow window(clock, 400, 6000, 300);
  window.notchRows = 20;
  ScrollCapture capture(window, &window, clock);
  RunToEnd(capture);
  ASSERT_GE(window.turns.size(), 5u);
  // One notch first; then 45% of 364 rows, 163: 8 notches of 20.
  EXPECT_EQ(window.turns[0], 1);
  EXPECT_EQ(window.turns[1], 8);
  EXPECT_EQ(window.turns[2], 8);
  // And never more than the wheel should be asked at once.
  for (int t : window.turns) EXPECT_LE(std::abs(t), 10);
}

// A notch that scrolls nearly the whole window leaves too little in common
// to follow: the capture says so rather than stitch guesses.
TEST(ScrollCapture, ANotchLongerThanTheWindowFollowsIsTold) {
  FakeClock clock;
  FakeWindow window(clock, 400, 3000, 300);
  window.notchRows = 290;
  ScrollCapture capture(window, &window, clock);
  EXPECT_EQ(RunToEnd(capture).end, ScrollEnd::LostTrack);
  EXPECT_EQ(capture.Stitched().Height(), 364);
}

// A program that ignores the wheel (or a page with nothing more to show):
// after a try down and one across, the capture leaves the scrolling to the
// user, and what the user then scrolls is stitched.
TEST(ScrollCapture, APageThatDoesNotMoveWithTheWheelIsLeftToTheUser) {
  FakeClock clock;
  FakeWindow window(clock, 400, 1500, 300);
  window.scrolls = false;
  ScrollCapture capture(window, &window, clock);
  for (int i = 0; i < 3; ++i) capture.Step();
  EXPECT_EQ(capture.Status().mode, ScrollMode::Manual);
  EXPECT_EQ(capture.Status().end, ScrollEnd::Running);
  EXPECT_EQ(capture.Status().manualBecause, "the page did not move with the wheel");
  EXPECT_EQ(window.turns.size(), 2u);
  // Each try waited only as long as a step may take to show.
  EXPECT_LT(clock.now, 1000 + 3 * 1000);
  while (window.offset < window.MostOffset()) {
    window.offset = window.target = std::min(window.offset + 100, window.MostOffset());
    capture.Step();
  }
  capture.Finish(ScrollEnd::Stopped);
  EXPECT_EQ(DifferingPixels(capture.Stitched().Picture(), window.Whole()), 0);
}

TEST(ScrollCapture, TheLengthLimitEndsIt) {
  FakeClock clock;
  FakeWindow window(clock, 400, 9000, 300);
  stitch::StitchOptions options;
  options.lengthLimit = 2000;
  ScrollCapture capture(window, &window, clock, options);
  const ScrollStatus& end = RunToEnd(capture);
  EXPECT_EQ(end.end, ScrollEnd::LengthLimit);
  EXPECT_EQ(capture.Stitched().Height(), 2000);
}

TEST(ScrollCapture, AnAnimationIsToldAndThePageStillComesOut) {
  FakeClock clock;
  FakeWindow window(clock, 400, 2000, 300);
  window.animated = true;
  ScrollCapture capture(window, &window, clock);
  const ScrollStatus& end = RunToEnd(capture);
  EXPECT_EQ(end.end, ScrollEnd::PageEnd);
  EXPECT_TRUE(end.changesByItself);
  EXPECT_EQ(capture.Stitched().Height(), window.Whole().height);
}

TEST(ScrollCapture, AWheelThatCannotBeTurnedLeavesTheScrollingToTheUser) {
  FakeClock clock;
  FakeWindow window(clock, 400, 3000, 300);
  window.refuseWheel = true;
  ScrollCapture capture(window, &window, clock);
  capture.Step();  // the first picture
  capture.Step();  // the wheel refuses
  EXPECT_EQ(capture.Status().mode, ScrollMode::Manual);
  EXPECT_FALSE(capture.Status().manualBecause.empty());
  EXPECT_EQ(capture.Status().end, ScrollEnd::Running);
}

TEST(ScrollCapture, AnAreaThatCannotBeGrabbedEndsIt) {
  FakeClock clock;
  FakeWindow window(clock, 400, 3000, 300);
  ScrollCapture capture(window, &window, clock);
  capture.Step();
  window.lost = true;
  EXPECT_EQ(RunToEnd(capture).end, ScrollEnd::Lost);
}

// By hand: the user moves the page between the grabs, in steps of any size
// that the window can follow, back up now and then, and stops at the end.
TEST(ManualScrolling, EveryGrabIsStitchedUntilStopped) {
  FakeClock clock;
  FakeWindow window(clock, 400, 2500, 300);
  int step = 0;
  // The user begins once the capture has its first picture (the third grab).
  window.beforeGrab = [&step](FakeWindow& w) {
    static const int moves[] = {0, 0, 0, 37, 0, 120, 5, -60, 90, 200, 0, 64};
    w.offset = w.target = std::clamp(w.offset + moves[step++ % 12], 0, w.MostOffset());
  };
  ScrollCapture capture(window, nullptr, clock);
  EXPECT_EQ(capture.Status().mode, ScrollMode::Manual);
  while (window.offset < window.MostOffset() && window.grabs < 1000) capture.Step();
  for (int i = 0; i < 5; ++i) capture.Step();
  capture.Finish(ScrollEnd::Stopped);
  EXPECT_EQ(capture.Step().end, ScrollEnd::Stopped);
  EXPECT_EQ(capture.Stitched().Height(), window.Whole().height);
  EXPECT_EQ(DifferingPixels(capture.Stitched().Picture(), window.Whole()), 0);
  // At the screen's rate: about one grab every 16 ms.
  EXPECT_NEAR(static_cast<double>(clock.now - 1000) / window.grabs, 16.0, 2.0);
}

TEST(ManualScrolling, AJumpOutOfReachIsToldAndMendedWhenTheContentComesBack) {
  FakeClock clock;
  FakeWindow window(clock, 400, 2500, 300);
  ScrollCapture capture(window, nullptr, clock);
  capture.Step();
  window.offset = window.target = 1200;  // far past what the window showed
  capture.Step();
  EXPECT_TRUE(capture.Status().outOfReach);
  window.offset = window.target = 150;  // back in reach
  capture.Step();
  EXPECT_FALSE(capture.Status().outOfReach);
  EXPECT_EQ(capture.Stitched().Height(), 364 + 150);
}

TEST(ScrollCaptureRun, RunsOnItsOwnThreadUntilStoppedAndHandsThePictureOver) {
  FakeClock unused;
  auto window = std::make_unique<FakeWindow>(unused, 200, 800, 150);
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  ScrollStatus endStatus;
  platform::Picture picture;
  ScrollRules quick;
  quick.manualPeriodMs = 2;
  {
    ScrollCaptureRun run(
        [&window] {
          ScrollCaptureRun::Opened opened;
          opened.source = std::move(window);
          opened.manualBecause = "the test scrolls";
          return opened;
        },
        {}, [](const ScrollStatus&) {},
        [&](const ScrollStatus& status, platform::Picture p) {
          std::lock_guard<std::mutex> hold(lock);
          endStatus = status;
          picture = std::move(p);
          done = true;
          ended.notify_all();
        },
        quick);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run.Stop();
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(ended.wait_for(hold, std::chrono::seconds(10), [&] { return done; }));
  }
  EXPECT_EQ(endStatus.end, ScrollEnd::Stopped);
  EXPECT_EQ(endStatus.manualBecause, "the test scrolls");
  EXPECT_EQ(picture.height, 40 + 150 + 24);
}

}  // namespace
