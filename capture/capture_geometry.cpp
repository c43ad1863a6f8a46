#include "capture/capture_geometry.h"

#include <algorithm>
#include <cmath>

wxRect NormaliseRect(const wxRect& r) {
  wxRect out = r;
  if (out.width < 0) out.x += out.width, out.width = -out.width;
  if (out.height < 0) out.y += out.height, out.height = -out.height;
  return out;
}

wxRect ClampToScreen(const wxRect& r, int screenW, int screenH) {
  wxRect out = r;
  if (out.x < 0) out.x = 0;
  if (out.y < 0) out.y = 0;
  out.width = std::max(0, std::min(out.width, screenW - out.x));
  out.height = std::max(0, std::min(out.height, screenH - out.y));
  return out;
}

std::optional<platform::TopLevelWindow> PickWindowAt(
    const std::vector<platform::TopLevelWindow>& windows, wxPoint pointer, int screenW,
    int screenH) {
  for (const platform::TopLevelWindow& w : windows) {
    const platform::Rect& f = w.frame;
    if (!w.visible) continue;
    bool coversScreen =
        f.left <= 1 && f.top <= 1 && f.right() >= screenW - 1 && f.bottom() >= screenH - 1;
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

wxPoint ToolbarNearSelection(const wxRect& s, wxSize toolbar, int screenW, int screenH) {
  int x = std::max(0, std::min(s.x + s.width - toolbar.x, screenW - toolbar.x));
  int y = s.y + s.height + kToolbarGap;
  if (y + toolbar.y > screenH) y = s.y - kToolbarGap - toolbar.y;
  if (y < 0) y = std::max(0, screenH - toolbar.y);
  return wxPoint(x, y);
}

wxPoint ToolbarAtScreenCorner(int screenW, int screenH, wxSize toolbar) {
  return wxPoint(screenW - toolbar.x - 10, screenH - toolbar.y - 30);
}

wxPoint PickerOrigin(const wxRect& anchor, wxSize popup, int offset, int screenW, int screenH,
                     bool preferAbove) {
  const int below = anchor.y + anchor.height, above = anchor.y - popup.y;
  const bool roomBelow = below + popup.y <= screenH;
  int y = below;
  if (!roomBelow || (preferAbove && above >= 0)) y = std::max(0, above);
  int x = std::max(0, std::min(anchor.x + offset, screenW - popup.x));
  return wxPoint(x, y);
}

std::pair<wxPoint, wxPoint> ArrowHead(int x1, int y1, int x2, int y2) {
  double a = std::atan2(static_cast<double>(y1 - y2), static_cast<double>(x1 - x2)) + 3.1415926;
  double p = std::cos(a), q = std::sin(a);
  auto t = [](double v) { return static_cast<int>(v); };
  return {wxPoint(x2 - t(10 * p + 5 * q), y2 + t(5 * p - 10 * q)),
          wxPoint(x2 + t(5 * q - 10 * p), y2 - t(10 * q + 5 * p))};
}
