// The cursor's picture is read by drawing it twice, over black and over
// white (DrawIconEx draws colour, mask and alpha cursors alike); each pixel
// of the two drawings gives one pixel of the picture.
#pragma once

#include <cstdint>

namespace platform {
namespace win32 {

// Premultiplied ARGB (0xAARRGGBB) of a cursor pixel that came out as
// `overBlack` and `overWhite` (0x00RRGGBB): transparent where it is the
// background both times, opaque where it is the same colour both times,
// partly transparent in between. A mask cursor's inverting pixel (white over
// black, black over white) has no colour of its own; it becomes opaque
// black, as it looks over the light backgrounds it is drawn for.
uint32_t CursorPixel(uint32_t overBlack, uint32_t overWhite);

}  // namespace win32
}  // namespace platform
