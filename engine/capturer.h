// The screen grabber thread: at each trigger it grabs the recording source,
// stretches it to the frame size, draws the cursor, and hands the picture to
// the writer's conversion under the engine lock.
#pragma once

#include "engine/recording_source.h"
#include "platform/screen.h"

#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct SwsContext;

// Scales a grabbed 32-bit picture into packed RGB of the frame size. Keeps
// its scaling context between calls while the sizes stay the same.
class FrameScaler {
 public:
  FrameScaler() = default;
  ~FrameScaler();
  FrameScaler(const FrameScaler&) = delete;
  FrameScaler& operator=(const FrameScaler&) = delete;
  // `out` holds outWidth * outHeight * 3 bytes, top row first.
  bool Scale(const platform::Picture& in, uint8_t* out, int outWidth, int outHeight);

 private:
  SwsContext* context = nullptr;
  int inW = 0, inH = 0, outW = 0, outH = 0;
};

// Frame position of the cursor image's corner: its offset from the source
// origin, scaled from the source size to the frame size (truncated).
void MapCursorToFrame(int cornerX, int cornerY, const platform::Rect& source, int frameWidth,
                      int frameHeight, int* x, int* y);

// Blends a premultiplied-alpha ARGB cursor (as X gives it) at its natural size onto a packed RGB
// frame at (x, y), clipped to the frame.
void DrawCursor(const platform::CursorImage& cursor, int x, int y, uint8_t* rgb, int width,
                int height);

// Takes one picture of a recording source into a packed RGB frame. Owns the
// display connection it grabs through, so it belongs to one thread.
class FrameGrabber {
 public:
  explicit FrameGrabber(std::unique_ptr<platform::ScreenConnection> screen);
  // Fills `rgb` (frameWidth * frameHeight * 3 bytes). A followed window that
  // is gone gives a black frame; a failed grab leaves `rgb` as it was.
  void Grab(const RecordingSource& source, bool drawCursor, uint8_t* rgb, int frameWidth,
            int frameHeight);

 private:
  std::unique_ptr<platform::ScreenConnection> screen;
  platform::Picture picture;
  FrameScaler scaler;
};

class CThreadCapturer : public wxThread {
 public:
  CThreadCapturer(RecordingSourceProvider* source, bool drawCursor);
  ~CThreadCapturer() override;

  std::atomic<bool> running{true};
  // Set as the thread's last step.
  std::atomic<bool> finished{false};

  // One grab of the source into the state's grab buffer.
  int GrabScreenFrame();

 protected:
  ExitCode Entry() override;

 private:
  RecordingSourceProvider* source;
  bool drawCursor;
  std::unique_ptr<FrameGrabber> grabber;
};
