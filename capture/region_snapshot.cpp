/*
 * Turns a region into text and back, and cuts a region's pixels out of a picture of the desktop,
 * whether handed in or just grabbed.
 */
#include "capture/region_snapshot.h"

#include "platform/desktop_layout.h"
#include "platform/gui/screen_bitmap.h"

#include <wx/tokenzr.h>

wxString RegionText(const platform::Rect& region) {
  return wxString::Format("%d,%d,%d,%d", region.left, region.top, region.width, region.height);
}

std::optional<platform::Rect> ParseRegionText(const wxString& text) {
  // Empty fields are kept, so "1,,3,4" fails at its blank number and "1,2,3,4," fails as five
  // parts.
  const wxArrayString parts = wxStringTokenize(text, ",", wxTOKEN_RET_EMPTY_ALL);
  if (parts.size() != 4) return std::nullopt;
  long values[4];
  for (size_t i = 0; i < 4; ++i) {
    wxString part = parts[i];
    part.Trim(true).Trim(false);
    // The bound keeps the casts to int, and sums such as left + width, far from overflow.
    if (!part.ToLong(&values[i]) || values[i] < -1000000 || values[i] > 1000000)
      return std::nullopt;
  }
  const platform::Rect region{int(values[0]), int(values[1]), int(values[2]), int(values[3])};
  if (region.width < 1 || region.height < 1) return std::nullopt;
  return region;
}

wxBitmap CutRegion(const platform::Picture& desktop, const platform::Rect& area,
                   const platform::Rect& region) {
  // The size comes from the picture, not from `area`, so the cut stays within the pixels it has.
  const platform::Rect shown{area.left, area.top, desktop.width, desktop.height};
  const platform::Rect cut = platform::Intersect(region, shown);
  if (cut.width < 1 || cut.height < 1) return wxNullBitmap;
  // Four bytes a pixel: with shown.left -1920 and cut.left -1820, the copy starts 400 bytes into
  // the row.
  const uint8_t* corner = desktop.Row(cut.top - shown.top) + size_t(cut.left - shown.left) * 4;
  wxBitmap fresh;
  return platform::BitmapFromBgrx(fresh, corner, desktop.stride, cut.width, cut.height);
}

wxBitmap GrabRegion(const platform::Rect& region) {
  const platform::DesktopLayout layout = platform::CurrentDesktopLayout();
  const platform::Rect cut = platform::Intersect(region, layout.Area());
  if (cut.width < 1 || cut.height < 1) return wxNullBitmap;
  std::unique_ptr<platform::ScreenConnection> screen = platform::ScreenConnection::Open();
  platform::Picture picture;
  if (!screen || !screen->Grab(cut, picture)) return wxNullBitmap;
  // The picture starts at the cut's corner, so `cut` is both area and region.
  return CutRegion(picture, cut, cut);
}
