// Turns a grabbed 32-bit screen picture into the encoder's picture in one
// pass over the pixels: fitted inside the frame with its proportions kept
// (black bars where they differ), the cursor drawn at its natural size, and
// converted to the frame's pixel format. 4:2:0 frames go through libyuv's
// SIMD rows; other formats through swscale.
#pragma once

#include "engine/ffmpeg_ptr.h"
#include "platform/screen.h"

#include <cstdint>
#include <vector>

// A grabbed picture: B, G, R, X bytes per pixel, top row first. The converter
// may draw into it (the cursor), so it must be the grabber's own memory.
struct SourcePicture {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // bytes per row
  // Where on the screen the picture was taken, for placing the cursor.
  platform::Rect area;
  const platform::CursorImage* cursor = nullptr;  // null: no cursor drawn
};

// The rectangle of a frameWidth x frameHeight frame in which a source of
// sourceWidth x sourceHeight shows with its proportions kept, centred. Sizes
// and offsets are even where the frame's are, so that 4:2:0 chroma lines up;
// proportions within a pixel of the frame's fill it.
platform::Rect FitInside(int sourceWidth, int sourceHeight, int frameWidth, int frameHeight);

// Frame position of the cursor image's corner: its offset from the source
// origin, scaled from the source size to the picture's size (truncated).
void MapCursorToFrame(int cornerX, int cornerY, const platform::Rect& source, int frameWidth,
                      int frameHeight, int* x, int* y);

// Blends a premultiplied-alpha ARGB cursor (as X gives it) at its natural
// size onto a B, G, R, X picture at (x, y), clipped to the picture; the
// pixels it inverts (cursor.inverts) turn into their opposite.
void DrawCursor(const platform::CursorImage& cursor, int x, int y, uint8_t* bgrx, int width,
                int height, int stride);

class FrameConverter {
 public:
  FrameConverter() = default;
  ~FrameConverter() = default;
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Fills `frame` (allocated and writable; its width, height and format say
  // what to make). False when the source is empty or the format cannot be
  // made. Keeps its buffers and contexts between calls of the same sizes.
  bool Convert(const SourcePicture& source, AVFrame* frame);

 private:
  bool Fill420(const uint8_t* bgrx, int stride, const platform::Rect& inner, AVFrame* frame);
  bool FillOther(const uint8_t* bgrx, int stride, const platform::Rect& inner, AVFrame* frame);

  std::vector<uint8_t> scaled;  // the source at the fitted size
  std::vector<uint8_t> canvas;  // the whole frame, for formats libyuv does not write
  platform::Rect canvasInside;  // where the picture sat in it last time
  SwsPtr context;
};
