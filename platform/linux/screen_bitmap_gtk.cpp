// GTK 3 keeps a bitmap either as a pixbuf or as a cairo image surface; it
// draws surfaces as they are, but turns a pixbuf into a new surface first.
// Asking the bitmap for a cairo context gives it an empty surface of its own
// (no pixbuf to convert), or its surface as it is, which is then filled here
// directly.
#include "platform/screen_bitmap.h"

#include <cairo.h>

#include <memory>

namespace platform {

namespace {
struct CairoCloser {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

bool Unshared(const wxBitmap& bitmap) {
  return bitmap.IsOk() && bitmap.GetRefData() && bitmap.GetRefData()->GetRefCount() == 1;
}
}  // namespace

wxBitmap BitmapToFill(wxBitmap& reuse, int width, int height, BitmapPixels& pixels) {
  pixels = BitmapPixels();
  wxBitmap bitmap;
  if (Unshared(reuse) && reuse.GetWidth() == width && reuse.GetHeight() == height &&
      reuse.GetDepth() == 24)
    bitmap = reuse;
  reuse = wxBitmap();
  if (!bitmap.IsOk()) bitmap = wxBitmap(width, height, 24);
  if (!bitmap.IsOk()) return wxBitmap();
  std::unique_ptr<cairo_t, CairoCloser> cr(bitmap.CairoCreate());
  cairo_surface_t* surface = cr ? cairo_get_target(cr.get()) : nullptr;
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24 ||
      cairo_image_surface_get_width(surface) != width ||
      cairo_image_surface_get_height(surface) != height)
    return wxBitmap();
  // Image surfaces hold native-endian 0xXXRRGGBB words.
  cairo_surface_flush(surface);
  pixels.data = cairo_image_surface_get_data(surface);
  pixels.stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
  return bitmap;
}

void PixelsWritten(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return;
  std::unique_ptr<cairo_t, CairoCloser> cr(bitmap.CairoCreate());
  if (cr) cairo_surface_mark_dirty(cairo_get_target(cr.get()));
}

wxBitmap BitmapFilledBy(wxBitmap& reuse, int width, int height,
                        const std::function<void(uint8_t* pixels, size_t stride)>& fill) {
  BitmapPixels pixels;
  wxBitmap bitmap = BitmapToFill(reuse, width, height, pixels);
  if (!bitmap.IsOk()) return bitmap;
  fill(pixels.data, pixels.stride);
  PixelsWritten(bitmap);
  return bitmap;
}

wxBitmap BitmapFromRgb(const uint8_t* rgb, int width, int height) {
  wxBitmap fresh;
  return BitmapFilledBy(fresh, width, height, [&](uint8_t* data, size_t stride) {
    for (int y = 0; y < height; ++y) {
      const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
      uint32_t* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < width; ++x, src += 3)
        dst[x] = 0xff000000u | (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
    }
  });
}

wxBitmap BitmapFromBgrx(wxBitmap& reuse, const uint8_t* bgrx, size_t stride, int width,
                        int height) {
  return BitmapFilledBy(reuse, width, height, [&](uint8_t* data, size_t dataStride) {
    for (int y = 0; y < height; ++y) {
      const uint32_t* src =
          reinterpret_cast<const uint32_t*>(bgrx + static_cast<size_t>(y) * stride);
      uint32_t* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * dataStride);
      for (int x = 0; x < width; ++x) dst[x] = src[x] | 0xff000000u;
    }
  });
}

}  // namespace platform
