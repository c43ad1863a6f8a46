#include "engine/capturer.h"

#include "engine/recorder_state.h"
#include "platform/frame_pacing.h"

#include <algorithm>
#include <chrono>

namespace {

int64_t MicrosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace

CThreadCapturer::CThreadCapturer(const RecordingSource& source, bool drawCursor,
                                 int64_t framePeriodMicros, ScreenOpener openScreen,
                                 FollowedWindowReport* followed)
    : wxThread(wxTHREAD_JOINABLE),
      source(source),
      followed(followed),
      drawCursor(drawCursor),
      framePeriodMicros(std::max<int64_t>(framePeriodMicros, 1000)),
      openScreen(std::move(openScreen)) {}

CThreadCapturer::~CThreadCapturer() = default;

wxThread::ExitCode CThreadCapturer::Entry() {
  RecorderState& state = GetRecorderState();
  // Each grabbing thread has its own display connection.
  grabber = std::make_unique<FrameGrabber>(openScreen ? openScreen() : nullptr);
  // Paced by the steady clock rather than by the ticks, which the sound card
  // may deliver in bursts; the writer hands each tick the next picture.
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::microseconds(framePeriodMicros);
  auto next = Clock::now();
  while (running) {
    if (state.paused) {
      // Woken at once by a resume (or the end); the grabs start afresh.
      state.grabTrigger.Wait(static_cast<long>(framePeriodMicros / 1000) + 1);
      next = Clock::now();
      continue;
    }
    auto now = Clock::now();
    if (now < next) {
      // The trigger wakes the wait early only to end the thread.
      platform::WaitForFrame(next, [&state](long ms) { return state.grabTrigger.Wait(ms); });
      continue;
    }
    GrabAndConvert();
    // A grab that ran late is not made up with a burst of grabs: the writer
    // repeats a picture instead.
    next += period;
    if (next < Clock::now() - period) next = Clock::now();
  }
  grabber.reset();
  finished = true;
  return 0;
}

void CThreadCapturer::GrabAndConvert() {
  RecorderState& state = GetRecorderState();
  auto start = std::chrono::steady_clock::now();
  SourcePicture picture;
  // The window's place, as this grab used it: the one lookup of the display
  // for a followed window, whatever else wants to know where it is.
  std::optional<std::optional<platform::Rect>> window;
  bool grabbed = grabber->Grab(source, drawCursor, picture, &window);
  if (window && followed) followed->Publish(*window);
  figures.grabMicros += MicrosSince(start);
  ++figures.grabs;
  // A failed grab, or no new picture from a screen cast: nothing is
  // converted, so the writer repeats the last picture and counts the repeat.
  if (!grabbed) return;
  // The writer converts into a picture no queued frame holds, so the
  // conversion runs without keeping the clock waiting.
  start = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> converting(state.conversionLock);
    if (running) state.writer.ConvertFrame(picture);
  }
  figures.convertMicros += MicrosSince(start);
}

FrameGrabber::FrameGrabber(std::unique_ptr<platform::ScreenConnection> connection)
    : screen(std::move(connection)) {}

bool FrameGrabber::Grab(const RecordingSource& source, bool drawCursor, SourcePicture& out,
                        std::optional<std::optional<platform::Rect>>* window) {
  if (!screen) return false;  // no display: the picture stays as it was
  platform::Rect area{0, 0, screen->ScreenWidth(), screen->ScreenHeight()};
  if (source.captureMode == RecordWindow && source.window != 0) {
    std::optional<platform::Rect> rect = screen->WindowRect(source.window);
    if (window) *window = rect;
    if (!rect) {
      // The followed window is gone: black frames until the user stops.
      const int side = 16;
      black.assign(side * side * 4, 0);
      out = SourcePicture{black.data(), side, side, side * 4, {0, 0, side, side}, nullptr};
      return true;
    }
    area = *rect;
  } else if (source.captureMode == RecordRegion ||
             (source.captureMode == RecordScreen && source.rect.width > 0)) {
    // The screen of a recording is one monitor of the desktop.
    area = source.rect;
  }
  if (area.width <= 0 || area.height <= 0) return false;
  platform::PictureView view;
  if (!screen->GrabInPlace(area, view)) return false;
  out = SourcePicture{view.pixels, view.width, view.height, view.stride, area, nullptr};
  if (drawCursor) {
    cursor = screen->Cursor();
    if (cursor) out.cursor = &*cursor;
  }
  return true;
}
