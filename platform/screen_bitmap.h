// Bitmaps of screen pictures for the toolkit to draw. A bitmap made the
// ordinary way from an image keeps a packed-RGB copy that the toolkit turns
// into its drawing format again on the first draw (with a fresh buffer of
// screen size, slow to fault in); these are made in the drawing format at once.
#pragma once

#include <wx/bitmap.h>

#include <cstdint>

namespace platform {

// A `width` x `height` bitmap of packed RGB pixels (top row first, no row
// padding), converted once, straight into the format the toolkit draws.
// An invalid bitmap when it cannot be made.
wxBitmap BitmapFromRgb(const uint8_t* rgb, int width, int height);

}  // namespace platform

class wxDC;

namespace platform {

// Draws `bitmap` with its top-left corner at (x, y) in the device pixels of
// `dc`'s window, one bitmap pixel per device pixel, whatever the toolkit's
// scale (`scale`: device pixels per toolkit pixel).
void DrawBitmapAtDevicePixels(wxDC& dc, const wxBitmap& bitmap, int x, int y, int scale);

}  // namespace platform
