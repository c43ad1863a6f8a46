#include "engine/capturer.h"

#include "engine/recorder_state.h"

#include <chrono>

namespace {

int64_t MicrosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace

CThreadCapturer::CThreadCapturer(RecordingSourceProvider* source, bool drawCursor)
    : wxThread(wxTHREAD_JOINABLE), source(source), drawCursor(drawCursor) {}

CThreadCapturer::~CThreadCapturer() = default;

wxThread::ExitCode CThreadCapturer::Entry() {
  RecorderState& state = GetRecorderState();
  // Each grabbing thread has its own display connection.
  grabber = std::make_unique<FrameGrabber>(platform::ScreenConnection::Open());
  while (running) {
    // Woken by every clock tick; a tick that comes while a grab runs is kept
    // and served right after it, so a slow grab skips ticks (the writer
    // repeats the last picture) rather than queueing them.
    state.grabTrigger.Wait(-1);
    state.grabTrigger.Reset();
    if (!running) break;
    GrabAndConvert();
    wxCriticalSectionLocker hold(state.engineLock);
    state.frameReady = true;
  }
  grabber.reset();
  finished = true;
  return 0;
}

void CThreadCapturer::GrabAndConvert() {
  RecorderState& state = GetRecorderState();
  RecordingSource now;
  if (source) now = source->CurrentSource();
  auto start = std::chrono::steady_clock::now();
  SourcePicture picture;
  bool grabbed = grabber->Grab(now, drawCursor, picture);
  figures.grabMicros += MicrosSince(start);
  ++figures.grabs;
  if (!grabbed) return;  // a failed grab: the last picture stays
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

bool FrameGrabber::Grab(const RecordingSource& source, bool drawCursor, SourcePicture& out) {
  if (!screen) return false;  // no display: the picture stays as it was
  platform::Rect area{0, 0, screen->ScreenWidth(), screen->ScreenHeight()};
  if (source.captureMode == RecordWindow && source.window != 0) {
    std::optional<platform::Rect> rect = screen->WindowRect(source.window);
    if (!rect) {
      // The followed window is gone: black frames until the user stops.
      const int side = 16;
      black.assign(side * side * 4, 0);
      out = SourcePicture{black.data(), side, side, side * 4, {0, 0, side, side}, nullptr};
      return true;
    }
    area = *rect;
  } else if (source.captureMode == RecordRegion) {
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
