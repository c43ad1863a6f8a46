// The desktop as the screen grabs see it: its monitors and the area they
// span, in device pixels (the pixels grabs, snapshots and movies are made
// of), and the factor between those and the toolkit's coordinates. A scaled
// desktop (HiDPI) has more device pixels than the toolkit places windows in;
// windows and pointer positions are converted here and nowhere else.
//
// The layout is asked for once per overlay and once per recording: monitors
// plugged or rearranged meanwhile are seen by the next one.
#pragma once

#include "platform/screen.h"

#include <optional>
#include <vector>

namespace platform {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Monitor {
  Rect area;  // device pixels, desktop coordinates
};

class DesktopLayout {
 public:
  // `monitors` in device pixels (none: one monitor of `area`); `scale`:
  // device pixels per toolkit pixel (a whole number on X11, 1 where the
  // toolkit works in device pixels).
  DesktopLayout(std::vector<Monitor> monitors, int scale);
  explicit DesktopLayout(const Rect& area) : DesktopLayout({Monitor{area}}, 1) {}

  const std::vector<Monitor>& Monitors() const { return monitors; }
  // The smallest rectangle holding every monitor; its origin need not be 0,0.
  const Rect& Area() const { return area; }
  int Scale() const { return scale; }

  // The monitor a point lies on; off every monitor, the nearest one.
  const Monitor& MonitorAt(Point device) const;
  // The monitor holding most of a rectangle (the nearest one for a
  // rectangle on no monitor).
  const Monitor& MonitorOf(const Rect& device) const;

  Point ToDevice(Point toolkit) const;
  Rect ToDevice(const Rect& toolkit) const;
  // Rounded outward, so that the toolkit's rectangle covers the device one.
  Rect ToToolkit(const Rect& device) const;
  Point ToToolkit(Point device) const;

 private:
  std::vector<Monitor> monitors;
  Rect area;
  int scale = 1;
};

// The part of `r` inside `bounds` (empty, at `bounds`' nearest corner, when
// they do not meet).
Rect Intersect(const Rect& r, const Rect& bounds);

// A rectangle moved (not resized, unless larger) so that it lies wholly
// inside `bounds`.
Rect MoveInside(const Rect& r, const Rect& bounds);

// The desktop now. Never empty: with no monitor known, the screen the
// display connection reports.
DesktopLayout CurrentDesktopLayout();
// The monitors as the toolkit knows them; nothing when it knows none (no
// display yet). The screen connections of the desktop's own pictures use
// this, where CurrentDesktopLayout would ask them again.
std::optional<DesktopLayout> ToolkitDesktopLayout();

}  // namespace platform
