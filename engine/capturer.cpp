#include "engine/capturer.h"

#include "engine/recorder_state.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

FrameScaler::~FrameScaler() { sws_freeContext(context); }

bool FrameScaler::Scale(const platform::Picture& in, uint8_t* out, int outWidth, int outHeight) {
  if (in.width <= 0 || in.height <= 0 || outWidth <= 0 || outHeight <= 0) return false;
  if (!context || in.width != inW || in.height != inH || outWidth != outW || outHeight != outH) {
    sws_freeContext(context);
    // Area averaging keeps text legible when shrinking; bicubic when enlarging.
    int filter = (outWidth < in.width || outHeight < in.height) ? SWS_AREA : SWS_BICUBIC;
    context = sws_getContext(in.width, in.height, AV_PIX_FMT_BGR0, outWidth, outHeight,
                             AV_PIX_FMT_RGB24, filter, nullptr, nullptr, nullptr);
    if (!context) return false;
    inW = in.width, inH = in.height, outW = outWidth, outH = outHeight;
  }
  const uint8_t* src[4] = {in.pixels.data(), nullptr, nullptr, nullptr};
  int srcStride[4] = {in.stride, 0, 0, 0};
  uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
  int dstStride[4] = {outWidth * 3, 0, 0, 0};
  return sws_scale(context, src, srcStride, 0, in.height, dst, dstStride) == outHeight;
}

void MapCursorToFrame(int cornerX, int cornerY, const platform::Rect& source, int frameWidth,
                      int frameHeight, int* x, int* y) {
  *x = static_cast<int>(static_cast<int64_t>(cornerX - source.left) * frameWidth / source.width);
  *y = static_cast<int>(static_cast<int64_t>(cornerY - source.top) * frameHeight / source.height);
}

void DrawCursor(const platform::CursorImage& cursor, int x, int y, uint8_t* rgb, int width,
                int height) {
  for (int row = 0; row < cursor.height; ++row) {
    int fy = y + row;
    if (fy < 0 || fy >= height) continue;
    for (int col = 0; col < cursor.width; ++col) {
      int fx = x + col;
      if (fx < 0 || fx >= width) continue;
      uint32_t p = cursor.argb[static_cast<size_t>(row) * cursor.width + col];
      unsigned a = p >> 24;
      if (a == 0) continue;
      uint8_t* d = rgb + (static_cast<size_t>(fy) * width + fx) * 3;
      const unsigned c[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
      // X gives the cursor with premultiplied alpha.
      for (int k = 0; k < 3; ++k)
        d[k] = static_cast<uint8_t>(std::min(255u, c[k] + (d[k] * (255 - a) + 127) / 255));
    }
  }
}

CThreadCapturer::CThreadCapturer(RecordingSourceProvider* source, bool drawCursor)
    : wxThread(wxTHREAD_JOINABLE), source(source), drawCursor(drawCursor) {}

CThreadCapturer::~CThreadCapturer() = default;

wxThread::ExitCode CThreadCapturer::Entry() {
  RecorderState& state = GetRecorderState();
  // Each grabbing thread has its own display connection.
  grabber = std::make_unique<FrameGrabber>(platform::ScreenConnection::Open());
  while (running) {
    state.grabTrigger.Wait(-1);
    state.grabTrigger.Reset();
    if (!running) break;
    GrabScreenFrame();
    // The writer converts into a picture no queued frame holds, so the
    // conversion (15 ms at 1080p) runs without keeping the clock waiting.
    {
      std::lock_guard<std::mutex> converting(state.conversionLock);
      if (!running) break;
      state.writer.ConvertFrame(state.grabBuffer.data());
    }
    wxCriticalSectionLocker hold(state.engineLock);
    state.frameReady = true;
  }
  grabber.reset();
  finished = true;
  return 0;
}

int CThreadCapturer::GrabScreenFrame() {
  RecorderState& state = GetRecorderState();
  RecordingSource now;
  if (source) now = source->CurrentSource();
  grabber->Grab(now, drawCursor, state.grabBuffer.data(), state.frameWidth, state.frameHeight);
  return 0;
}

FrameGrabber::FrameGrabber(std::unique_ptr<platform::ScreenConnection> connection)
    : screen(std::move(connection)) {}

void FrameGrabber::Grab(const RecordingSource& source, bool drawCursor, uint8_t* rgb, int fw, int fh) {
  if (!screen) return;  // no display: the picture stays as it was
  platform::Rect area{0, 0, screen->ScreenWidth(), screen->ScreenHeight()};
  if (source.captureMode == RecordWindow && source.window != 0) {
    std::optional<platform::Rect> rect = screen->WindowRect(source.window);
    if (!rect) {
      // The followed window is gone: black frames until the user stops.
      std::memset(rgb, 0, static_cast<size_t>(fw) * fh * 3);
      return;
    }
    area = *rect;
  } else if (source.captureMode == RecordRegion) {
    area = source.rect;
  }
  if (area.width <= 0 || area.height <= 0) return;
  if (!screen->Grab(area, picture) || !scaler.Scale(picture, rgb, fw, fh)) return;
  if (!drawCursor) return;
  if (std::optional<platform::CursorImage> cursor = screen->Cursor()) {
    int x, y;
    MapCursorToFrame(cursor->x, cursor->y, area, fw, fh, &x, &y);
    DrawCursor(*cursor, x, y, rgb, fw, fh);
  }
}
