/*
 * Turns grabbed pixels into the whole-pixel rows the stitcher works on. AsRows reads a frame in
 * place when its alignment allows and otherwise packs it into storage lent by the caller; CopyRows
 * and TransposeRows produce packed pictures that own their pixels.
 */
#include "stitch/frame_view.h"

#include <algorithm>
#include <cstring>

namespace stitch {

OwnedRows CopyRows(const Rows& rows) {
  OwnedRows out;
  out.width = rows.width;
  out.height = rows.height;
  out.pixels.resize(static_cast<size_t>(rows.width) * rows.height);
  for (int y = 0; y < rows.height; ++y)
    std::memcpy(&out.pixels[static_cast<size_t>(y) * rows.width], rows.Row(y),
                static_cast<size_t>(rows.width) * sizeof(uint32_t));
  return out;
}

OwnedRows TransposeRows(const Rows& rows) {
  OwnedRows out;
  out.width = rows.height;
  out.height = rows.width;
  out.pixels.resize(static_cast<size_t>(rows.width) * rows.height);
  // In blocks, so that both pictures are walked a cache line at a time.
  constexpr int kBlock = 32;
  for (int y0 = 0; y0 < rows.height; y0 += kBlock) {
    const int y1 = std::min(rows.height, y0 + kBlock);
    for (int x0 = 0; x0 < rows.width; x0 += kBlock) {
      const int x1 = std::min(rows.width, x0 + kBlock);
      for (int y = y0; y < y1; ++y) {
        const uint32_t* src = rows.Row(y);
        // Source pixel (x, y) lands in row x, column y: in a picture 3 wide and 2 tall, pixel (2,
        // 1) goes to index 2 * 2 + 1 = 5, the last.
        for (int x = x0; x < x1; ++x) out.pixels[static_cast<size_t>(x) * out.width + y] = src[x];
      }
    }
  }
  return out;
}

// The result points either into the view's pixels or into `storage`, so both must outlive it.
// `storage` is left untouched unless a copy is made; Stitcher::Impl::Add relies on that, taking
// non-empty storage as a frame it may move from.
Rows AsRows(const FrameView& view, OwnedRows& storage) {
  if (view.Empty()) return {};
  const bool aligned = view.stride % 4 == 0 && reinterpret_cast<uintptr_t>(view.pixels) % 4 == 0;
  if (aligned)
    return {reinterpret_cast<const uint32_t*>(view.pixels), view.width, view.height, view.stride / 4};
  storage.width = view.width;
  storage.height = view.height;
  storage.pixels.resize(static_cast<size_t>(view.width) * view.height);
  for (int y = 0; y < view.height; ++y)
    std::memcpy(&storage.pixels[static_cast<size_t>(y) * view.width],
                view.pixels + static_cast<size_t>(y) * view.stride,
                static_cast<size_t>(view.width) * sizeof(uint32_t));
  return storage.View();
}

}  // namespace stitch
