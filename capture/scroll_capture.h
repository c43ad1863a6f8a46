// The scrolling capture: a picked area grabbed again and again while its
// content scrolls, stitched (stitch/stitcher.h) into one tall picture.
//
// - Automatic: the capture turns the wheel over the area itself, a step at a
//   time. After each step it waits until the picture has settled (it first
//   changes, then two grabs in a row show the same content; both waits are
//   bounded), stitches the settled grab, and sizes the next step by how far
//   a notch moved the content. It ends by itself when steps no longer move
//   the content (the end of the page), at the length limit, or when told.
// - Manual (where the program may not send input, or when the user says so):
//   the area is grabbed at the screen's rate while the user scrolls, and
//   every grab is stitched; it ends when told or at the length limit.
//
// ScrollCapture is the loop's logic, one step at a time, over small
// interfaces (the area's pictures, the wheel, the clock), so that a test
// drives it with a page of its own. ScrollCaptureRun runs it on a thread of
// its own for the program.
#pragma once

#include "platform/screen.h"
#include "stitch/stitcher.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The picked area's pictures.
class AreaSource {
 public:
  virtual ~AreaSource() = default;
  // The area as it is now; false when no picture could be had. A source
  // that only hears of changes (a screen cast) may wait a moment for one
  // and answer false when none came.
  virtual bool Grab(platform::Picture& out) = 0;
};

// The wheel over the picked area (automatic mode).
class AreaScroller {
 public:
  virtual ~AreaScroller() = default;
  // `notches` > 0 towards the end of the page (down, or right when
  // `horizontal`). False when the input could not be sent.
  virtual bool Turn(int notches, bool horizontal) = 0;
};

class CaptureClock {
 public:
  virtual ~CaptureClock() = default;
  virtual int64_t NowMs() = 0;
  virtual void SleepMs(int ms) = 0;
};

enum class ScrollMode { Automatic, Manual };

enum class ScrollEnd {
  Running,
  PageEnd,      // automatic: steps no longer move the content
  Stopped,      // the user stopped it (Stop, the command again)
  Cancelled,    // the user cancelled it: nothing is kept
  LengthLimit,  // the picture reached the length limit
  AreaChanged,  // the area's pictures changed size (the window was resized)
  Lost,         // the area could not be grabbed any more
  LostTrack,    // automatic: the content moved in a way that could not be followed
};

struct ScrollStatus {
  ScrollMode mode = ScrollMode::Automatic;
  ScrollEnd end = ScrollEnd::Running;
  int length = 0;       // of the picture so far, along the axis stitched
  int moves = 0;        // grabs that moved the content and were stitched in
  bool horizontal = false;
  // Part of the area changes by itself (an animation, a video): it is kept
  // as first seen, never stitched in again and again.
  bool changesByItself = false;
  // Manual: the last grab shared nothing with the picture (scrolled too far
  // between two grabs); it is left out until the content is back in reach.
  bool outOfReach = false;
  // Why the capture is scrolled by hand, when it was to scroll by itself.
  std::string manualBecause;
};

struct ScrollRules {
  int settleGrabMs = 30;     // between grabs while the picture settles
  int firstChangeMs = 600;   // how long a step may take to show on the screen
  int settleLimitMs = 2000;  // most time a step waits for two equal grabs
  int stillStepsToEnd = 2;   // steps in a row that move nothing: the end of the page
  int manualPeriodMs = 16;   // manual: the screen's rate
  double stepShare = 0.45;   // of the area's height (width) one step scrolls at most
  int mostNotches = 10;
  int mostMisses = 6;        // automatic: steps that matched nothing before it gives up
};

class ScrollCapture {
 public:
  // `scroller` null: manual from the start. Each must outlive the capture.
  ScrollCapture(AreaSource& source, AreaScroller* scroller, CaptureClock& clock,
                const stitch::StitchOptions& options = {}, const ScrollRules& rules = {});

  // One step: in automatic mode a wheel step and the grabs until the picture
  // settled, in manual mode one grab. The status after it.
  const ScrollStatus& Step();
  // The user scrolls from now on; `because` (when given) says why.
  void ScrollByHand(const std::string& because);
  // Ends the capture: what was stitched stays (Stopped), or not (Cancelled).
  void Finish(ScrollEnd end);

  const ScrollStatus& Status() const { return status; }
  const stitch::Stitcher& Stitched() const { return stitcher; }

 private:
  void AutomaticStep();
  void ManualStep();
  // The first picture, taken once the area has settled.
  void Begin();
  // Grabs until the picture differs from `before` and then holds still;
  // false when the area cannot be grabbed.
  bool Settle(const platform::Picture& before, platform::Picture& out);
  bool GrabInto(platform::Picture& out);
  void Moved(const stitch::FrameReport& report);
  void Still(bool changing);
  void Missed();

  AreaSource& source;
  AreaScroller* scroller;
  CaptureClock& clock;
  const ScrollRules rules;
  stitch::Stitcher stitcher;
  ScrollStatus status;
  bool begun = false;
  platform::Picture last;  // the last settled picture (automatic)
  platform::Picture grab;  // the one grabbed now
  int notches = 1;
  int stillSteps = 0;
  int misses = 0;
  bool triedAcross = false;  // the other axis was tried after a first still step
  bool across = false;       // the wheel turns horizontally
  int64_t nextGrabMs = 0;    // manual: when the next grab is due
};

// The capture on a thread of its own, from the moment it is made until it
// ends by itself or is stopped. The area's source and wheel are opened on
// that thread (each thread grabs on a connection of its own).
class ScrollCaptureRun {
 public:
  struct Opened {
    std::unique_ptr<AreaSource> source;  // null: the area cannot be grabbed
    // Null: manual; `manualBecause` says why when automatic was asked for.
    std::unique_ptr<AreaScroller> scroller;
    std::string manualBecause;
  };
  // On the capture's thread.
  using Opener = std::function<Opened()>;
  // Any thread (the capture's): the status after each step that changed
  // it, and the end with the stitched picture (empty when cancelled).
  using StatusReport = std::function<void(const ScrollStatus&)>;
  using EndReport = std::function<void(const ScrollStatus&, platform::Picture)>;

  ScrollCaptureRun(Opener open, const stitch::StitchOptions& options, StatusReport onStatus,
                   EndReport onEnd, const ScrollRules& rules = {});
  // Cancels a capture that still runs and waits for its thread.
  ~ScrollCaptureRun();
  ScrollCaptureRun(const ScrollCaptureRun&) = delete;
  ScrollCaptureRun& operator=(const ScrollCaptureRun&) = delete;

  // Any thread: the capture ends at its next step.
  void Stop() { wanted = ScrollEnd::Stopped; }
  void Cancel() { wanted = ScrollEnd::Cancelled; }
  void ScrollByHand() { byHand = true; }

 private:
  void Run(Opener open, stitch::StitchOptions options, StatusReport onStatus, EndReport onEnd,
           ScrollRules rules);

  std::atomic<ScrollEnd> wanted{ScrollEnd::Running};
  std::atomic<bool> byHand{false};
  std::thread thread;
};

// Pictures of a screen area from a connection of the capture's thread.
class ScreenAreaSource : public AreaSource {
 public:
  ScreenAreaSource(std::unique_ptr<platform::ScreenConnection> screen, const platform::Rect& area)
      : screen(std::move(screen)), area(area) {}
  bool Grab(platform::Picture& out) override;

 private:
  std::unique_ptr<platform::ScreenConnection> screen;
  const platform::Rect area;
};

class SteadyClock : public CaptureClock {
 public:
  int64_t NowMs() override;
  void SleepMs(int ms) override;
};
