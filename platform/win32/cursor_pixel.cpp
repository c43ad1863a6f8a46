/*
 * Turns raw cursor data into premultiplied ARGB, with pixels that invert the screen reported apart
 * from the colours. One path works a pixel's alpha out from its two drawings, over black and over
 * white; the other decodes a whole pointer shape buffer, checking its length before it reads a
 * byte. The paths share no state, but both leave an inverting pixel transparent.
 */
#include "platform/win32/cursor_pixel.h"

#include <algorithm>

namespace platform {
namespace win32 {

// Each channel gives its own estimate of alpha and the smallest wins. For example 0x800000 over
// black and 0xFF7F7F over white give 128 in all three channels, so the result is 0x80800000.
uint32_t CursorPixel(uint32_t overBlack, uint32_t overWhite, bool* inverts) {
  if (inverts) *inverts = false;
  int alpha = 255;
  for (int shift = 0; shift < 24; shift += 8) {
    const int black = (overBlack >> shift) & 0xff, white = (overWhite >> shift) & 0xff;
    if (black > white) {
      if (inverts) *inverts = true;
      return 0;
    }
    // Over white the background shows through by what the pixel lets pass.
    alpha = std::min(alpha, 255 - (white - black));
  }
  if (alpha <= 0) return 0;
  // Over black the colour is already multiplied by its alpha.
  return (static_cast<uint32_t>(alpha) << 24) | (overBlack & 0x00ffffffu);
}

namespace {

// The leftmost pixel is the highest bit of its byte: x = 10 reads bit 5 of byte 1.
bool Bit(const uint8_t* row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// Adding 127 before the division rounds to the nearest value instead of down.
uint32_t Premultiplied(uint32_t bgra) {
  const uint32_t a = bgra >> 24;
  if (a == 255) return bgra;
  auto channel = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (channel((bgra >> 16) & 0xff) << 16) | (channel((bgra >> 8) & 0xff) << 8) |
         channel(bgra & 0xff);
}

}  // namespace

CursorPicture PointerShapePicture(PointerShapeKind kind, int width, int height, int pitch,
                                  const uint8_t* buffer, size_t size) {
  CursorPicture picture;
  if (width <= 0 || height <= 0 || pitch <= 0 || !buffer) return picture;
  const bool monochrome = kind == PointerShapeKind::Monochrome;
  const size_t rows = static_cast<size_t>(height) * (monochrome ? 2 : 1);
  const size_t rowBytes = monochrome ? (static_cast<size_t>(width) + 7) / 8 : size_t(width) * 4;
  // The last row need not be padded to the full pitch. A 32 x 32 monochrome shape with a pitch of
  // 4 has 64 rows and needs 63 * 4 + 4 = 256 bytes.
  if (static_cast<size_t>(pitch) < rowBytes || size < (rows - 1) * pitch + rowBytes) return picture;
  picture.width = width;
  picture.height = height;
  picture.argb.assign(static_cast<size_t>(width) * height, 0);
  std::vector<uint8_t> inverts(picture.argb.size(), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * width + x;
      if (monochrome) {
        const bool andBit = Bit(buffer + static_cast<size_t>(y) * pitch, x);
        const bool xorBit = Bit(buffer + static_cast<size_t>(y + height) * pitch, x);
        // AND 0 gives opaque white or black. AND 1 with XOR 0 leaves the screen alone, which the
        // zero fill already says.
        if (!andBit) picture.argb[at] = xorBit ? 0xffffffffu : 0xff000000u;
        if (andBit && xorBit) inverts[at] = 1;
        continue;
      }
      const uint8_t* p = buffer + static_cast<size_t>(y) * pitch + size_t(x) * 4;
      const uint32_t bgra = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                            uint32_t(p[3]) << 24;
      if (kind == PointerShapeKind::Color) {
        picture.argb[at] = Premultiplied(bgra);
      } else if (p[3] == 0) {
        picture.argb[at] = 0xff000000u | (bgra & 0x00ffffffu);
      } else if ((bgra & 0x00ffffffu) != 0) {
        inverts[at] = 1;  // XOR with a colour; with black it changes nothing
      }
    }
  }
  bool anyInverts = false;
  for (uint8_t flag : inverts) anyInverts = anyInverts || flag;
  if (anyInverts) picture.inverts = std::move(inverts);
  return picture;
}

}  // namespace win32
}  // namespace platform
