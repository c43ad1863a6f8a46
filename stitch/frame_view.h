// The pictures the stitcher reads: 32-bit pixels laid out as the screen grabs
// hand them out (platform::Picture, platform::PictureView).
#pragma once

#include "platform/screen.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stitch {

// Read-only rows of 32-bit pixels, bytes B, G, R, X (the X byte is never
// compared), top row first, rows `stride` bytes apart. The pixels stay the
// caller's: a view is valid while they are.
struct FrameView {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // bytes per row

  FrameView() = default;
  FrameView(const uint8_t* pixels, int width, int height, int stride)
      : pixels(pixels), width(width), height(height), stride(stride) {}
  // Not explicit: a grab is handed to the stitcher as it is.
  FrameView(const platform::Picture& p)
      : pixels(p.pixels.data()), width(p.width), height(p.height), stride(p.stride) {}
  FrameView(const platform::PictureView& p)
      : pixels(p.pixels), width(p.width), height(p.height), stride(p.stride) {}

  bool Empty() const { return !pixels || width <= 0 || height <= 0; }
};

// Inside the stitcher: rows of whole pixels, `stride` pixels apart.
struct Rows {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  std::ptrdiff_t stride = 0;  // pixels per row
  const uint32_t* Row(int y) const { return pixels + y * stride; }
};

// A packed copy the stitcher owns (the grab's memory is reused by the next grab).
struct OwnedRows {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  Rows View() const { return {pixels.data(), width, height, width}; }
};

OwnedRows CopyRows(const Rows& rows);
// Columns become rows: the result's row x is the source's column x, top to
// bottom, so that a horizontal scroll is stitched as a vertical one.
OwnedRows TransposeRows(const Rows& rows);
// The view as whole pixels; `storage` receives a packed copy when the view's
// rows are not 4-byte aligned.
Rows AsRows(const FrameView& view, OwnedRows& storage);

}  // namespace stitch
