/*
 * Turns a list of monitor rectangles into a layout that finds monitors in device pixels and
 * converts to and from toolkit pixels. The constructor does the cleaning: it leaves at least one
 * monitor, the rectangle spanning them and a scale of at least 1, and the methods rely on that
 * without checking again. Lookup by rectangle goes by overlap first and falls back to distance.
 * Intersect and MoveInside work by clamping edges, so their bounds must not have a negative size.
 */
#include "platform/desktop_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace platform {

namespace {
// Division rounding towards minus infinity, and its upward twin: a desktop
// may start left of or above the origin.
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// FloorDiv(-3, 2) is -1 - 1 = -2, so CeilDiv(3, 2) is 2.
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

long long OverlapArea(const Rect& a, const Rect& b) {
  const Rect both = Intersect(a, b);
  return static_cast<long long>(both.width) * both.height;
}

// Squared distance from a point to the nearest pixel of a rectangle.
long long DistanceSquared(const Rect& r, Point p) {
  // right() is one past the last pixel, hence the + 1: for a rectangle spanning 0 to 100, x = 99
  // is at distance 0 and x = 100 at 1.
  const long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right() ? p.x - r.right() + 1 : 0;
  const long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom() ? p.y - r.bottom() + 1 : 0;
  return dx * dx + dy * dy;
}
}  // namespace

DesktopLayout::DesktopLayout(std::vector<Monitor> all, int factor)
    : monitors(std::move(all)), scale(std::max(1, factor)) {
  // A monitor without area would still stretch the union below and could win the search in
  // MonitorAt.
  monitors.erase(
      std::remove_if(monitors.begin(), monitors.end(),
                     [](const Monitor& m) { return m.area.width <= 0 || m.area.height <= 0; }),
      monitors.end());
  // MonitorAt reads front() unconditionally, and with no monitor the loop below would leave
  // INT_MIN - INT_MAX to overflow.
  if (monitors.empty()) monitors.push_back(Monitor{Rect{0, 0, 0, 0}});
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const Monitor& m : monitors) {
    left = std::min(left, m.area.left);
    top = std::min(top, m.area.top);
    right = std::max(right, m.area.right());
    bottom = std::max(bottom, m.area.bottom());
  }
  area = Rect{left, top, right - left, bottom - top};
}

const Monitor& DesktopLayout::MonitorAt(Point device) const {
  const Monitor* best = &monitors.front();
  long long bestDistance = DistanceSquared(best->area, device);
  for (const Monitor& m : monitors) {
    const long long d = DistanceSquared(m.area, device);
    // Strictly nearer, so that the monitor listed first wins a tie.
    if (d < bestDistance) best = &m, bestDistance = d;
  }
  return *best;
}

const Monitor& DesktopLayout::MonitorOf(const Rect& device) const {
  const Monitor* best = nullptr;
  long long bestOverlap = 0;
  for (const Monitor& m : monitors) {
    const long long overlap = OverlapArea(device, m.area);
    if (overlap > bestOverlap) best = &m, bestOverlap = overlap;
  }
  if (best) return *best;
  return MonitorAt(Point{device.left + device.width / 2, device.top + device.height / 2});
}

Point DesktopLayout::ToDevice(Point toolkit) const {
  return Point{toolkit.x * scale, toolkit.y * scale};
}

Rect DesktopLayout::ToDevice(const Rect& toolkit) const {
  return Rect{toolkit.left * scale, toolkit.top * scale, toolkit.width * scale,
              toolkit.height * scale};
}

Rect DesktopLayout::ToToolkit(const Rect& device) const {
  const int left = FloorDiv(device.left, scale), top = FloorDiv(device.top, scale);
  // The size comes from the rounded edges, not from the width: at scale 2, device 3 to 7 becomes 1
  // to 4, which covers 2 to 8, while rounding the width of 4 alone would give 1 to 3 and lose the
  // last pixel.
  return Rect{left, top, CeilDiv(device.right(), scale) - left,
              CeilDiv(device.bottom(), scale) - top};
}

Point DesktopLayout::ToToolkit(Point device) const {
  return Point{FloorDiv(device.x, scale), FloorDiv(device.y, scale)};
}

Rect Intersect(const Rect& r, const Rect& bounds) {
  const int left = std::clamp(r.left, bounds.left, bounds.right());
  const int top = std::clamp(r.top, bounds.top, bounds.bottom());
  const int right = std::clamp(r.right(), bounds.left, bounds.right());
  const int bottom = std::clamp(r.bottom(), bounds.top, bounds.bottom());
  return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

Rect MoveInside(const Rect& r, const Rect& bounds) {
  Rect out = r;
  out.width = std::min(r.width, bounds.width);
  out.height = std::min(r.height, bounds.height);
  // The size is cut down first, or the upper limit could fall below the lower one, which
  // std::clamp does not allow.
  out.left = std::clamp(r.left, bounds.left, bounds.right() - out.width);
  out.top = std::clamp(r.top, bounds.top, bounds.bottom() - out.height);
  return out;
}

}  // namespace platform
