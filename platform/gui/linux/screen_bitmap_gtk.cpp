// GTK 3 keeps a bitmap either as a pixbuf or as a cairo image surface; it
// draws surfaces as they are, but turns a pixbuf into a new surface first.
// Asking the bitmap for a cairo context gives it an empty surface of its own
// (no pixbuf to convert), or its surface as it is, which is then filled here
// directly.
#include "platform/gui/screen_bitmap.h"

#include <cairo.h>
#include <wx/dc.h>
#include <wx/graphics.h>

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

// On a scaled desktop GTK draws a window through a cairo context whose unit
// is the toolkit pixel; undoing that scale for one drawing puts bitmap pixels
// on device pixels, where the toolkit's own drawing would magnify them.
void DrawBitmapAtDevicePixels(wxDC& dc, const wxBitmap& bitmap, int x, int y, int scale) {
  wxGraphicsContext* gc = scale > 1 ? dc.GetGraphicsContext() : nullptr;
  cairo_t* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
  if (!cr) {
    dc.DrawBitmap(bitmap, x / (scale > 1 ? scale : 1), y / (scale > 1 ? scale : 1));
    return;
  }
  cairo_save(cr);
  cairo_scale(cr, 1.0 / scale, 1.0 / scale);
  bitmap.SetSourceSurface(cr, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace platform
