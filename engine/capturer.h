// The screen grabber thread: once per frame period, on its own steady clock,
// it grabs the recording source and hands the picture, with the cursor, to
// the writer's conversion. A followed window is looked up once per grab, and
// where it was found is published for the user-interface thread.
#pragma once

#include "engine/followed_window.h"
#include "engine/frame_converter.h"
#include "engine/recording_source.h"
#include "platform/screen.h"

#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Takes one picture of a recording source. Owns the display connection it
// grabs through, so it belongs to one thread.
class FrameGrabber {
 public:
  explicit FrameGrabber(std::unique_ptr<platform::ScreenConnection> screen);
  // The source's picture in `out`, valid until the next grab, with the
  // cursor when asked. A followed window that is gone gives a black
  // picture. False when nothing could be grabbed or nothing new came. With
  // `window`, a grab that looked the followed window up stores what it
  // found there (its frame, or nothing when it is gone).
  bool Grab(const RecordingSource& source, bool drawCursor, SourcePicture& out,
            std::optional<std::optional<platform::Rect>>* window = nullptr);
  // The screen's size; 0 x 0 without a display.
  int ScreenWidth() const { return screen ? screen->ScreenWidth() : 0; }
  int ScreenHeight() const { return screen ? screen->ScreenHeight() : 0; }

 private:
  std::unique_ptr<platform::ScreenConnection> screen;
  std::optional<platform::CursorImage> cursor;
  std::vector<uint8_t> black;
};

// What the grabber thread spent, for the figures of a recording.
struct GrabberFigures {
  std::atomic<int64_t> grabs{0};
  std::atomic<int64_t> grabMicros{0};
  std::atomic<int64_t> convertMicros{0};
};

class CThreadCapturer : public wxThread {
 public:
  // `framePeriodMicros`: the clock's tick period, so that on average one
  // picture comes for every tick.
  // `openScreen` opens the grabbing connection on the grabber thread.
  // `followed` receives where a followed window was found at every grab;
  // it must outlive the thread.
  using ScreenOpener = std::function<std::unique_ptr<platform::ScreenConnection>()>;
  CThreadCapturer(const RecordingSource& source, bool drawCursor, int64_t framePeriodMicros,
                  ScreenOpener openScreen, FollowedWindowReport* followed = nullptr);
  ~CThreadCapturer() override;

  std::atomic<bool> running{true};
  // Set as the thread's last step.
  std::atomic<bool> finished{false};
  GrabberFigures figures;

 protected:
  ExitCode Entry() override;

 private:
  void GrabAndConvert();

  const RecordingSource source;
  FollowedWindowReport* followed;
  bool drawCursor;
  int64_t framePeriodMicros;
  ScreenOpener openScreen;
  std::unique_ptr<FrameGrabber> grabber;
};
