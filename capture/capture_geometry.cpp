/*
 * Works out rectangles and placements for selections, toolbars and pickers from its arguments
 * alone; nothing is kept between calls, so the functions can be called in any order.
 * ToolbarNearSelection, PickerOrigin and BesideArea try a preferred side first and fall back to
 * others when the bounds leave no room. SelectionOfWindow passes a window's frame through
 * ClampToScreen.
 */
#include "capture/capture_geometry.h"

#include <algorithm>
#include <cmath>

wxRect NormaliseRect(const wxRect& r) {
  wxRect out = r;
  // The origin moves before the sign is flipped: x 50 with width -20 becomes x 30 with width 20.
  if (out.width < 0) out.x += out.width, out.width = -out.width;
  if (out.height < 0) out.y += out.height, out.height = -out.height;
  return out;
}

wxRect ClampToScreen(const wxRect& r, int screenW, int screenH) {
  wxRect out = r;
  if (out.x < 0) out.x = 0;
  if (out.y < 0) out.y = 0;
  // Measured from the moved origin; a rectangle wholly past the right edge, such as x 2000 on a
  // 1920 wide screen, gets width 0 instead of a negative one.
  out.width = std::max(0, std::min(out.width, screenW - out.x));
  out.height = std::max(0, std::min(out.height, screenH - out.y));
  return out;
}

std::optional<platform::TopLevelWindow> PickWindowAt(
    const std::vector<platform::TopLevelWindow>& windows, wxPoint pointer, const wxRect& desktop) {
  for (const platform::TopLevelWindow& w : windows) {
    const platform::Rect& f = w.frame;
    if (!w.visible) continue;
    bool coversScreen = f.left <= desktop.x + 1 && f.top <= desktop.y + 1 &&
                        f.right() >= desktop.GetRight() && f.bottom() >= desktop.GetBottom();
    if (coversScreen) continue;
    bool inside =
        f.left < pointer.x && pointer.x < f.right() && f.top < pointer.y && pointer.y < f.bottom();
    if (inside) return w;
  }
  return std::nullopt;
}

wxRect SelectionOfWindow(const platform::Rect& frame, int screenW, int screenH) {
  return ClampToScreen(wxRect(frame.left, frame.top, frame.width, frame.height), screenW, screenH);
}

wxPoint ToolbarNearSelection(const wxRect& s, wxSize toolbar, const wxRect& bounds) {
  const int right = bounds.x + bounds.width, bottom = bounds.y + bounds.height;
  int x = std::max(bounds.x, std::min(s.x + s.width - toolbar.x, right - toolbar.x));
  int y = s.y + s.height + kToolbarGap;
  // With bounds ending at 1080, a selection from 900 to 1050 and a toolbar 40 high, 1055 + 40 is
  // too low, so y becomes 900 - 5 - 40 = 855.
  if (y + toolbar.y > bottom) y = s.y - kToolbarGap - toolbar.y;
  if (y < bounds.y) y = std::max(bounds.y, bottom - toolbar.y);
  return wxPoint(x, y);
}

wxPoint ToolbarAtScreenCorner(const wxRect& monitor, wxSize toolbar) {
  return wxPoint(monitor.x + monitor.width - toolbar.x - 10,
                 monitor.y + monitor.height - toolbar.y - 30);
}

wxPoint PickerOrigin(const wxRect& anchor, wxSize popup, int offset, const wxRect& bounds,
                     bool preferAbove) {
  const int below = anchor.y + anchor.height, above = anchor.y - popup.y;
  const bool roomBelow = below + popup.y <= bounds.y + bounds.height;
  int y = below;
  if (!roomBelow || (preferAbove && above >= bounds.y)) y = std::max(bounds.y, above);
  int x = std::max(bounds.x, std::min(anchor.x + offset, bounds.x + bounds.width - popup.x));
  return wxPoint(x, y);
}

std::pair<wxPoint, wxPoint> ArrowHead(int x1, int y1, int x2, int y2) {
  // The angle runs from the start towards the tip, so (p, q) is the unit direction; each stroke
  // ends about 10 pixels back and 5 to one side, truncated to whole pixels.
  double a = std::atan2(static_cast<double>(y1 - y2), static_cast<double>(x1 - x2)) + 3.1415926;
  double p = std::cos(a), q = std::sin(a);
  auto t = [](double v) { return static_cast<int>(v); };
  return {wxPoint(x2 - t(10 * p + 5 * q), y2 + t(5 * p - 10 * q)),
          wxPoint(x2 + t(5 * q - 10 * p), y2 - t(10 * q + 5 * p))};
}

std::optional<wxPoint> BesideArea(const wxRect& area, wxSize window, const wxRect& monitor,
                                  int gap) {
  const auto clampX = [&](int x) {
    return std::max(monitor.x, std::min(x, monitor.GetRight() + 1 - window.x));
  };
  const auto clampY = [&](int y) {
    return std::max(monitor.y, std::min(y, monitor.GetBottom() + 1 - window.y));
  };
  // A window larger than the monitor cannot be kept on it by clamping, so a side is tried only
  // when the other dimension fits.
  const bool fitsAcross = window.x <= monitor.width, fitsDown = window.y <= monitor.height;
  const int rightAligned = clampX(area.GetRight() + 1 - window.x);
  const int bottomAligned = clampY(area.GetBottom() + 1 - window.y);
  if (fitsAcross && area.GetBottom() + 1 + gap + window.y <= monitor.GetBottom() + 1)
    return wxPoint(rightAligned, area.GetBottom() + 1 + gap);
  if (fitsAcross && area.y - gap - window.y >= monitor.y)
    return wxPoint(rightAligned, area.y - gap - window.y);
  if (fitsDown && area.GetRight() + 1 + gap + window.x <= monitor.GetRight() + 1)
    return wxPoint(area.GetRight() + 1 + gap, bottomAligned);
  if (fitsDown && area.x - gap - window.x >= monitor.x)
    return wxPoint(area.x - gap - window.x, bottomAligned);
  return std::nullopt;
}
