// GTK 3 keeps a bitmap either as a pixbuf or as a cairo image surface; it
// draws surfaces as they are, but turns a pixbuf into a new surface first.
// Asking the bitmap for a cairo context gives it an empty surface of its own
// (no pixbuf to convert), which is then filled here directly.
#include "platform/screen_bitmap.h"

#include <cairo.h>

#include <memory>

namespace platform {

namespace {
struct CairoCloser {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
}  // namespace

wxBitmap BitmapFromRgb(const uint8_t* rgb, int width, int height) {
  wxBitmap bitmap(width, height, 24);
  if (!bitmap.IsOk()) return wxBitmap();
  std::unique_ptr<cairo_t, CairoCloser> cr(bitmap.CairoCreate());
  cairo_surface_t* surface = cr ? cairo_get_target(cr.get()) : nullptr;
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_width(surface) != width ||
      cairo_image_surface_get_height(surface) != height)
    return wxBitmap();
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Image surfaces hold native-endian 0xXXRRGGBB words.
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
    uint32_t* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x, src += 3)
      dst[x] = 0xff000000u | (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
  }
  cairo_surface_mark_dirty(surface);
  return bitmap;
}

}  // namespace platform
