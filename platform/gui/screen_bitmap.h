// Bitmaps of screen pictures for the toolkit to draw. A bitmap made the
// ordinary way from an image keeps a packed-RGB copy that the toolkit turns
// into its drawing format again on the first draw (with a fresh buffer of
// screen size, slow to fault in); these are made in the drawing format at once.
// Part of lv_platform_gui, for the layers with windows.
#pragma once

#include <wx/bitmap.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// A `width` x `height` bitmap of packed RGB pixels (top row first, no row
// padding), converted once, straight into the format the toolkit draws.
// An invalid bitmap when it cannot be made.
wxBitmap BitmapFromRgb(const uint8_t* rgb, int width, int height);

// A `width` x `height` bitmap whose pixels `fill(pixels, stride)` writes in
// the drawing format: 32-bit words 0xffRRGGBB in native byte order (the
// grab's B, G, R, X bytes), rows `stride` bytes apart, every pixel.
// `reuse` is taken over (and left invalid) when it is of that size and shares
// its pixels with no other bitmap: a screen's worth of memory written again
// costs far less than fresh memory faulted in. An invalid bitmap when it
// cannot be made.
wxBitmap BitmapFilledBy(wxBitmap& reuse, int width, int height,
                        const std::function<void(uint8_t* pixels, size_t stride)>& fill);

// A bitmap's pixels in the drawing format, written outside the toolkit (by
// any thread); valid while the bitmap lives.
struct BitmapPixels {
  uint8_t* data = nullptr;
  size_t stride = 0;
};

// As BitmapFilledBy, but the pixels are written later, through `pixels`;
// PixelsWritten(bitmap) follows once they are, before the bitmap is drawn.
wxBitmap BitmapToFill(wxBitmap& reuse, int width, int height, BitmapPixels& pixels);
void PixelsWritten(const wxBitmap& bitmap);

// The same for a picture in the grab's layout (B, G, R, X bytes, rows
// `stride` bytes apart), copied as it is.
wxBitmap BitmapFromBgrx(wxBitmap& reuse, const uint8_t* bgrx, size_t stride, int width, int height);

}  // namespace platform

class wxDC;

namespace platform {

// Draws `bitmap` with its top-left corner at (x, y) in the device pixels of
// `dc`'s window, one bitmap pixel per device pixel, whatever the toolkit's
// scale (`scale`: device pixels per toolkit pixel).
void DrawBitmapAtDevicePixels(wxDC& dc, const wxBitmap& bitmap, int x, int y, int scale);

}  // namespace platform
