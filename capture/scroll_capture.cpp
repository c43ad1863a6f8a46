#include "capture/scroll_capture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>

ScrollCapture::ScrollCapture(AreaSource& source, AreaScroller* scroller, CaptureClock& clock,
                             const stitch::StitchOptions& options, const ScrollRules& rules)
    : source(source), scroller(scroller), clock(clock), rules(rules), stitcher(options) {
  status.mode = scroller ? ScrollMode::Automatic : ScrollMode::Manual;
}

void ScrollCapture::ScrollByHand(const std::string& because) {
  if (!because.empty()) status.manualBecause = because;
  if (status.mode == ScrollMode::Manual) return;
  status.mode = ScrollMode::Manual;
  nextGrabMs = 0;
}

void ScrollCapture::Finish(ScrollEnd end) {
  if (status.end == ScrollEnd::Running) status.end = end;
}

const ScrollStatus& ScrollCapture::Step() {
  if (status.end != ScrollEnd::Running) return status;
  if (!begun)
    Begin();
  else if (status.mode == ScrollMode::Automatic)
    AutomaticStep();
  else
    ManualStep();
  return status;
}

bool ScrollCapture::GrabInto(platform::Picture& out) {
  if (source.Grab(out)) return true;
  status.end = ScrollEnd::Lost;
  return false;
}

// The area may still show what covered it a moment ago (the overlay that
// picked it): the first picture is taken once two grabs in a row agree.
void ScrollCapture::Begin() {
  platform::Picture previous;
  if (!GrabInto(previous)) return;
  const int64_t until = clock.NowMs() + rules.settleLimitMs;
  for (;;) {
    clock.SleepMs(rules.settleGrabMs);
    if (!GrabInto(grab)) return;
    if (stitch::SameContent(previous, grab) || clock.NowMs() >= until) break;
    std::swap(previous, grab);
  }
  begun = true;
  const stitch::FrameReport report = stitcher.Add(grab);
  status.length = report.length;
  last = grab;
  nextGrabMs = clock.NowMs() + rules.manualPeriodMs;
}

bool ScrollCapture::Settle(const platform::Picture& before, platform::Picture& out) {
  const int64_t start = clock.NowMs();
  // First the step shows: the picture changes (or, at the end of the page,
  // does not within the time a step may take).
  for (;;) {
    clock.SleepMs(rules.settleGrabMs);
    if (!GrabInto(out)) return false;
    if (!stitch::SameContent(before, out)) break;
    if (clock.NowMs() - start >= rules.firstChangeMs) return true;
  }
  // Then it holds still: two grabs in a row agree (smooth scrolling moves
  // the content over several pictures; a blinking caret does not count).
  platform::Picture previous;
  for (;;) {
    std::swap(previous, out);
    clock.SleepMs(rules.settleGrabMs);
    if (!GrabInto(out)) return false;
    if (stitch::SameContent(previous, out) || clock.NowMs() - start >= rules.settleLimitMs)
      return true;
  }
}

void ScrollCapture::AutomaticStep() {
  if (!scroller->Turn(notches, across)) {
    ScrollByHand("the wheel could not be turned over the area");
    return;
  }
  if (!Settle(last, grab)) return;
  const stitch::FrameReport report = stitcher.Add(grab);
  status.length = report.length;
  switch (report.outcome) {
    case stitch::FrameOutcome::Added:
      Moved(report);
      break;
    case stitch::FrameOutcome::ChangesByItself:
      status.changesByItself = true;
      report.moved ? Moved(report) : Still(true);
      break;
    case stitch::FrameOutcome::Unchanged:
    case stitch::FrameOutcome::Started:
      Still(false);
      break;
    case stitch::FrameOutcome::NoMatch:
      Missed();
      return;  // `last` stays the picture stitched last
    case stitch::FrameOutcome::SizeChanged:
      status.end = ScrollEnd::AreaChanged;
      return;
    case stitch::FrameOutcome::LimitReached:
      status.end = ScrollEnd::LengthLimit;
      break;
  }
  std::swap(last, grab);
}

// The next step scrolls about `stepShare` of the area: far enough to be
// quick, near enough that two pictures always share most of their rows.
void ScrollCapture::Moved(const stitch::FrameReport& report) {
  ++status.moves;
  stillSteps = 0;
  misses = 0;
  status.horizontal = report.axis == stitch::Axis::Horizontal;
  const int moved = std::abs(report.shift);
  if (moved == 0) return;
  const int side = status.horizontal ? last.width : last.height;
  const double perNotch = static_cast<double>(moved) / notches;
  const int fit = static_cast<int>(rules.stepShare * side / perNotch);
  notches = std::clamp(fit, 1, rules.mostNotches);
}

void ScrollCapture::Still(bool changing) {
  if (status.moves == 0) {
    // A page that does not move down at its very start may move across;
    // one that moves neither way does not answer the wheel (or shows all
    // there is): the user scrolls it, or stops.
    if (!triedAcross && !changing) {
      triedAcross = true;
      across = true;
      return;
    }
    ScrollByHand("the page did not move with the wheel");
    return;
  }
  if (++stillSteps >= rules.stillStepsToEnd) status.end = ScrollEnd::PageEnd;
}

// The step went further than the area reaches: back, and smaller steps.
void ScrollCapture::Missed() {
  if (++misses > rules.mostMisses) {
    status.end = ScrollEnd::LostTrack;
    return;
  }
  if (!scroller->Turn(-notches, across)) {
    ScrollByHand("the wheel could not be turned over the area");
    return;
  }
  notches = std::max(1, notches / 2);
  platform::Picture back;
  if (Settle(grab, back)) std::swap(last, back);
  // What shows now is where the picture was stitched last, or near it: the
  // next Add finds out.
  const stitch::FrameReport report = stitcher.Add(last);
  status.length = report.length;
  if (report.moved) ++status.moves;
}

void ScrollCapture::ManualStep() {
  const int64_t now = clock.NowMs();
  if (now < nextGrabMs) clock.SleepMs(static_cast<int>(nextGrabMs - now));
  nextGrabMs = std::max(now, nextGrabMs) + rules.manualPeriodMs;
  if (!GrabInto(grab)) return;
  const stitch::FrameReport report = stitcher.Add(grab);
  status.length = report.length;
  switch (report.outcome) {
    case stitch::FrameOutcome::Added:
      ++status.moves;
      status.outOfReach = false;
      status.horizontal = report.axis == stitch::Axis::Horizontal;
      break;
    case stitch::FrameOutcome::ChangesByItself:
      status.changesByItself = true;
      status.outOfReach = false;
      if (report.moved) ++status.moves;
      break;
    case stitch::FrameOutcome::NoMatch:
      status.outOfReach = true;
      break;
    case stitch::FrameOutcome::SizeChanged:
      status.end = ScrollEnd::AreaChanged;
      break;
    case stitch::FrameOutcome::LimitReached:
      status.end = ScrollEnd::LengthLimit;
      break;
    case stitch::FrameOutcome::Started:
    case stitch::FrameOutcome::Unchanged:
      status.outOfReach = false;
      break;
  }
}

// ---- on a thread ----

ScrollCaptureRun::ScrollCaptureRun(Opener open, const stitch::StitchOptions& options,
                                   StatusReport onStatus, EndReport onEnd,
                                   const ScrollRules& rules)
    : thread(&ScrollCaptureRun::Run, this, std::move(open), options, std::move(onStatus),
             std::move(onEnd), rules) {}

ScrollCaptureRun::~ScrollCaptureRun() {
  Cancel();
  if (thread.joinable()) thread.join();
}

namespace {
bool SameStatus(const ScrollStatus& a, const ScrollStatus& b) {
  return a.mode == b.mode && a.end == b.end && a.length == b.length && a.moves == b.moves &&
         a.changesByItself == b.changesByItself && a.outOfReach == b.outOfReach &&
         a.horizontal == b.horizontal;
}
}  // namespace

void ScrollCaptureRun::Run(Opener open, stitch::StitchOptions options, StatusReport onStatus,
                           EndReport onEnd, ScrollRules rules) {
  Opened opened = open();
  SteadyClock clock;
  if (!opened.source) {
    ScrollStatus lost;
    lost.end = ScrollEnd::Lost;
    onEnd(lost, platform::Picture());
    return;
  }
  ScrollCapture capture(*opened.source, opened.scroller.get(), clock, options, rules);
  // The status says why the user scrolls.
  if (!opened.scroller) capture.ScrollByHand(opened.manualBecause);
  ScrollStatus told;
  told.length = -1;
  while (capture.Status().end == ScrollEnd::Running) {
    const ScrollEnd asked = wanted.load();
    if (asked != ScrollEnd::Running) {
      capture.Finish(asked);
      break;
    }
    if (byHand.exchange(false)) capture.ScrollByHand("");
    const ScrollStatus& now = capture.Step();
    if (now.end == ScrollEnd::Running && !SameStatus(now, told)) {
      told = now;
      onStatus(now);
    }
  }
  // The wheel lets go of the pointer before the picture is handed over.
  opened.scroller.reset();
  const ScrollStatus& end = capture.Status();
  onEnd(end, end.end == ScrollEnd::Cancelled ? platform::Picture() : capture.Stitched().Picture());
}

bool ScreenAreaSource::Grab(platform::Picture& out) {
  // A screen cast's connection waits a moment for a newer picture and says
  // when none came; its newest picture is then the area as it is.
  platform::PictureView view;
  if (screen->GrabInPlace(area, view) && view.pixels) {
    out.width = view.width;
    out.height = view.height;
    out.stride = view.width * 4;
    out.pixels.resize(static_cast<size_t>(out.stride) * out.height);
    for (int y = 0; y < view.height; ++y)
      std::memcpy(out.Row(y), view.pixels + static_cast<size_t>(y) * view.stride, out.stride);
    return true;
  }
  return screen->Grab(area, out);
}

int64_t SteadyClock::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyClock::SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
