// The toolkit draws a bitmap that is a DIB section with one BitBlt. Ours are
// top-down 32-bit sections whose pixels are written directly; the toolkit
// is told they have no alpha, so the fourth byte is never looked at.
#include "platform/gui/screen_bitmap.h"

#include "platform/win32/text.h"

#include <wx/dc.h>

namespace platform {

namespace {

bool Unshared(const wxBitmap& bitmap) {
  return bitmap.IsOk() && bitmap.GetRefData() && bitmap.GetRefData()->GetRefCount() == 1;
}

// Our sections are 24 bits deep to the toolkit (32 to GDI); a bitmap the
// toolkit made has other memory and is never taken over.
bool OurSection(const wxBitmap& bitmap, int width, int height, BitmapPixels& pixels) {
  if (!Unshared(bitmap) || bitmap.GetWidth() != width || bitmap.GetHeight() != height ||
      bitmap.GetDepth() != 24)
    return false;
  DIBSECTION section{};
  if (GetObject(static_cast<HBITMAP>(bitmap.GetHBITMAP()), sizeof section, &section) !=
          sizeof section ||
      section.dsBm.bmBitsPixel != 32 || section.dsBmih.biHeight >= 0 || !section.dsBm.bmBits)
    return false;
  pixels.data = static_cast<uint8_t*>(section.dsBm.bmBits);
  pixels.stride = static_cast<size_t>(width) * 4;
  return true;
}

}  // namespace

wxBitmap BitmapToFill(wxBitmap& reuse, int width, int height, BitmapPixels& pixels) {
  pixels = BitmapPixels();
  wxBitmap bitmap;
  if (OurSection(reuse, width, height, pixels)) bitmap = reuse;
  reuse = wxBitmap();
  if (bitmap.IsOk()) {
    // GDI may still hold drawing of its own for the section in its batch,
    // which would land over the pixels written next.
    GdiFlush();
    return bitmap;
  }
  if (width <= 0 || height <= 0) return wxBitmap();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, as the grabs
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* data = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &data, nullptr, 0);
  if (!section) return wxBitmap();
  // The bitmap owns the section from here on.
  if (!bitmap.InitFromHBITMAP(section, width, height, 24)) {
    DeleteObject(section);
    return wxBitmap();
  }
  pixels.data = static_cast<uint8_t*>(data);
  pixels.stride = static_cast<size_t>(width) * 4;
  return bitmap;
}

void PixelsWritten(const wxBitmap&) {
  // GDI may still hold drawing of its own for the section in its batch.
  GdiFlush();
}

// The toolkit counts device pixels on Windows (the program is aware of each
// monitor's scale): `scale` is 1 here.
void DrawBitmapAtDevicePixels(wxDC& dc, const wxBitmap& bitmap, int x, int y, int scale) {
  const int factor = scale > 1 ? scale : 1;
  dc.DrawBitmap(bitmap, x / factor, y / factor);
}

}  // namespace platform
