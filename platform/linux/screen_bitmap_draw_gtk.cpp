// On a scaled desktop GTK draws a window through a cairo context whose unit
// is the toolkit pixel; undoing that scale for one drawing puts bitmap pixels
// on device pixels, where the toolkit's own drawing would magnify them.
#include "platform/screen_bitmap.h"

#include <cairo.h>
#include <wx/dc.h>
#include <wx/graphics.h>

namespace platform {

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
