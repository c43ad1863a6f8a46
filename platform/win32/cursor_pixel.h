// The cursor's picture is read by drawing it twice, over black and over
// white (DrawIconEx draws colour, mask and alpha cursors alike); each pixel
// of the two drawings gives one pixel of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {
namespace win32 {

// Premultiplied ARGB (0xAARRGGBB) of a cursor pixel that came out as
// `overBlack` and `overWhite` (0x00RRGGBB): transparent where it is the
// background both times, opaque where it is the same colour both times,
// partly transparent in between. A mask cursor's inverting pixel (white over
// black, black over white) has no colour of its own: it is transparent, and
// `inverts` (when given) says that it inverts what lies under it.
uint32_t CursorPixel(uint32_t overBlack, uint32_t overWhite, bool* inverts = nullptr);

// The kinds of pointer shape the desktop duplication hands over.
enum class PointerShapeKind {
  Monochrome,   // 1 bit per pixel: an AND mask above an XOR mask, each `height` rows
  Color,        // 32-bit BGRA with straight alpha
  MaskedColor,  // 32-bit BGRX; alpha 0xFF: XOR the colour with the screen, 0: the colour
};

struct CursorPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // premultiplied
  std::vector<uint8_t> inverts;  // empty when nothing inverts
};

// A pointer shape as the desktop duplication gives it: `width` pixels,
// `height` rows of the picture (a monochrome shape's buffer holds twice as
// many, its two masks), `pitch` bytes per row of the buffer. An XOR colour
// other than black (nothing) inverts: the screen's pixel under a white XOR
// becomes its opposite, and other XOR colours are rare enough to be taken
// as such. Empty (0 x 0) when the buffer is too short for the shape.
CursorPicture PointerShapePicture(PointerShapeKind kind, int width, int height, int pitch,
                                  const uint8_t* buffer, size_t size);

}  // namespace win32
}  // namespace platform
