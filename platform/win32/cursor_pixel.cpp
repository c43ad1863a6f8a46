#include "platform/win32/cursor_pixel.h"

#include <algorithm>

namespace platform {
namespace win32 {

uint32_t CursorPixel(uint32_t overBlack, uint32_t overWhite) {
  int alpha = 255;
  for (int shift = 0; shift < 24; shift += 8) {
    const int black = (overBlack >> shift) & 0xff, white = (overWhite >> shift) & 0xff;
    if (black > white) return 0xff000000u;  // inverting
    // Over white the background shows through by what the pixel lets pass.
    alpha = std::min(alpha, 255 - (white - black));
  }
  if (alpha <= 0) return 0;
  // Over black the colour is already multiplied by its alpha.
  return (static_cast<uint32_t>(alpha) << 24) | (overBlack & 0x00ffffffu);
}

}  // namespace win32
}  // namespace platform
