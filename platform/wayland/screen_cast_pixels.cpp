/*
 * Rearranges and clips 32-bit pixel rows in memory the caller owns, and picks portal options from
 * bit masks. Nothing here keeps state or allocates, so a result depends on the arguments alone.
 * ScaleArea may return an area that reaches past the picture; CopyArea accepts such an area and
 * zeroes what lies outside, so the two can be chained without clipping in between.
 */
#include "platform/wayland/screen_cast_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::cast {
namespace {

// Each output byte (B, G, R, X) taken from this byte of the source pixel.
template <int B, int G, int R, int X>
void Reorder(const uint8_t* source, uint8_t* target, int count) {
  for (int i = 0; i < count; ++i, source += 4, target += 4) {
    target[0] = source[B];
    target[1] = source[G];
    target[2] = source[R];
    target[3] = source[X];
  }
}

}  // namespace

void ConvertRow(PixelOrder order, const uint8_t* source, uint8_t* target, int count) {
  if (count <= 0) return;
  switch (order) {
    case PixelOrder::BGRx:
    case PixelOrder::BGRA:
      std::memcpy(target, source, static_cast<size_t>(count) * 4);
      return;
    case PixelOrder::RGBx:
    case PixelOrder::RGBA:
      Reorder<2, 1, 0, 3>(source, target, count);
      return;
    case PixelOrder::xRGB:
      // The source bytes are x, R, G, B, so blue comes from index 3 and the ignored byte from
      // index 0: 9, 10, 20, 30 becomes 30, 20, 10, 9.
      Reorder<3, 2, 1, 0>(source, target, count);
      return;
    case PixelOrder::xBGR:
      Reorder<1, 2, 3, 0>(source, target, count);
      return;
  }
}

void CopyArea(const PictureRef& source, const Rect& area, uint8_t* target, int targetStride) {
  if (area.width <= 0 || area.height <= 0) return;
  const size_t rowBytes = static_cast<size_t>(area.width) * 4;
  int left = std::max(area.left, 0), top = std::max(area.top, 0);
  int right = std::min(area.right(), source.width);
  int bottom = std::min(area.bottom(), source.height);
  // Must precede the byte counts below: without an overlap, right - left can be negative and would
  // become a huge size_t.
  if (!source.pixels || right <= left || bottom <= top) {
    for (int y = 0; y < area.height; ++y)
      std::memset(target + static_cast<size_t>(y) * targetStride, 0, rowBytes);
    return;
  }
  // With area.left -2, width 5 and a source 10 wide, left is 0 and right 3: before is 8 bytes,
  // inside 12, after 0, together the 20 of rowBytes.
  const size_t before = static_cast<size_t>(left - area.left) * 4;
  const size_t inside = static_cast<size_t>(right - left) * 4;
  const size_t after = rowBytes - before - inside;
  for (int y = 0; y < area.height; ++y) {
    uint8_t* row = target + static_cast<size_t>(y) * targetStride;
    int sourceY = area.top + y;
    if (sourceY < top || sourceY >= bottom) {
      std::memset(row, 0, rowBytes);
      continue;
    }
    if (before) std::memset(row, 0, before);
    std::memcpy(row + before,
                source.pixels + static_cast<size_t>(sourceY) * source.stride +
                    static_cast<size_t>(left) * 4,
                inside);
    if (after) std::memset(row + before + inside, 0, after);
  }
}

Rect CropWithin(const std::optional<Rect>& crop, int width, int height) {
  Rect whole{0, 0, std::max(width, 0), std::max(height, 0)};
  if (!crop) return whole;
  int left = std::max(crop->left, 0), top = std::max(crop->top, 0);
  int right = std::min(crop->right(), whole.width), bottom = std::min(crop->bottom(), whole.height);
  if (right <= left || bottom <= top) return whole;
  return {left, top, right - left, bottom - top};
}

uint32_t ChooseSourceType(bool window, uint32_t availableSourceTypes) {
  // A mask of 0, as when the property could not be read, gives a monitor.
  return window && (availableSourceTypes & kSourceWindow) ? kSourceWindow : kSourceMonitor;
}

std::optional<uint32_t> ChooseCursorMode(bool cursorVisible, uint32_t availableCursorModes) {
  uint32_t wanted = cursorVisible ? kCursorEmbedded : kCursorHidden;
  if (availableCursorModes & wanted) return wanted;
  return std::nullopt;
}

Rect ScaleArea(const Rect& area, int fromWidth, int fromHeight, int toWidth, int toHeight) {
  if (fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 || toHeight <= 0) return area;
  if (fromWidth == toWidth && fromHeight == toHeight) return area;
  const double sx = double(toWidth) / fromWidth, sy = double(toHeight) / fromHeight;
  // The edges are rounded, not the width: left 1 and width 3 scaled from 100 to 150 span 1.5 to 6,
  // giving left 1 and width 5. Floor also moves a negative edge outward, where a plain cast would
  // move it inward.
  const int left = static_cast<int>(std::floor(area.left * sx));
  const int top = static_cast<int>(std::floor(area.top * sy));
  const int right = static_cast<int>(std::ceil(area.right() * sx));
  const int bottom = static_cast<int>(std::ceil(area.bottom() * sy));
  return Rect{left, top, right - left, bottom - top};
}

}  // namespace platform::cast
