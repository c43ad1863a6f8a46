/*
 * Runs tables of monitors, points and rectangles through DesktopLayout, which is built from
 * monitor rectangles and one integer scale, and through Intersect and MoveInside. The monitors
 * share one coordinate space that can reach below zero, so an origin of 0,0 must not be assumed.
 * Toolkit coordinates times the scale give device pixels.
 */
#include "platform/desktop_layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace platform {
// Sits in namespace platform so that gtest finds it by argument-dependent lookup when a check on a
// Rect fails.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << r.width << "x" << r.height << "+" << r.left << "+" << r.top;
}
}  // namespace platform

namespace {
using platform::DesktopLayout;
using platform::Monitor;
using platform::Point;
using platform::Rect;

const Rect kLeft{0, 0, 1920, 1080}, kRight{1920, 0, 1920, 1080};
// A laptop under a larger monitor that starts left of it: the desktop's
// origin is not the laptop's.
const Rect kLaptop{0, 0, 2560, 1600}, kAbove{-640, -2160, 3840, 2160};

// Spans the smallest left and top to the largest right and bottom: kLaptop with kAbove runs from
// -640 to 3200 and from -2160 to 1600, so 3840x3760.
TEST(DesktopLayout, AreaSpansEveryMonitorWhereverTheyStart) {
  struct Case {
    std::vector<Monitor> monitors;
    Rect area;
  } cases[] = {
      {{{kLeft}}, kLeft},
      {{{kLeft}, {kRight}}, Rect{0, 0, 3840, 1080}},
      {{{kRight}, {kLeft}}, Rect{0, 0, 3840, 1080}},
      {{{kLaptop}, {kAbove}}, Rect{-640, -2160, 3840, 3760}},
      // A monitor of no size (switched off) takes no part.
      {{{kLeft}, {Rect{5000, 0, 0, 0}}}, kLeft},
  };
  for (const Case& c : cases) {
    DesktopLayout layout(c.monitors, 1);
    EXPECT_EQ(layout.Area(), c.area);
  }
  // Even an empty list yields one monitor.
  EXPECT_EQ(DesktopLayout({}, 1).Monitors().size(), 1u);
}

// Right and bottom edges are exclusive: x 1919 is kLeft, 1920 is kRight.
TEST(DesktopLayout, PointsAndRectanglesFindTheirMonitor) {
  DesktopLayout two({{kLeft}, {kRight}}, 1);
  DesktopLayout stacked({{kLaptop}, {kAbove}}, 1);
  struct Case {
    const DesktopLayout* layout;
    Point at;
    Rect expected;
  } points[] = {
      {&two, {0, 0}, kLeft},         {&two, {1919, 1079}, kLeft},
      {&two, {1920, 0}, kRight},     {&two, {5000, 500}, kRight},  // off every monitor: the nearest
      {&two, {-10, -10}, kLeft},     {&stacked, {100, -1}, kAbove},
      {&stacked, {100, 0}, kLaptop}, {&stacked, {3000, 100}, kAbove},  // nearer the one above
  };
  for (const Case& c : points)
    EXPECT_EQ(c.layout->MonitorAt(c.at).area, c.expected) << c.at.x << "," << c.at.y;
  struct RectCase {
    Rect r;
    Rect expected;
  } rects[] = {
      {Rect{1700, 100, 500, 300}, kRight},  // more of it on the right
      {Rect{1500, 100, 500, 300}, kLeft},
      {Rect{4000, 2000, 10, 10}, kRight},  // on no monitor: the nearest
  };
  // The larger overlap wins: 1700 to 2200 has 220 columns on kLeft and 280 on kRight.
  for (const RectCase& c : rects) EXPECT_EQ(two.MonitorOf(c.r).area, c.expected) << c.r;
}

TEST(DesktopLayout, ToolkitAndDevicePixelsConvertBothWays) {
  struct Case {
    int scale;
    Rect toolkit;
    Rect device;
  } cases[] = {
      {1, Rect{10, 20, 30, 40}, Rect{10, 20, 30, 40}},
      {2, Rect{100, 50, 400, 250}, Rect{200, 100, 800, 500}},
      {2, Rect{-960, -540, 960, 540}, Rect{-1920, -1080, 1920, 1080}},
      {3, Rect{1, 1, 1, 1}, Rect{3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    DesktopLayout layout({{Rect{0, 0, 3840, 2160}}}, c.scale);
    EXPECT_EQ(layout.ToDevice(c.toolkit), c.device) << c.scale;
    EXPECT_EQ(layout.ToToolkit(c.device), c.toolkit) << c.scale;
  }
  // Device rectangles that fall between toolkit pixels are covered, never cut.
  DesktopLayout scaled({{Rect{0, 0, 3840, 2160}}}, 2);
  // Left and top round down, right and bottom round up: 201 to 1000 becomes 100 to 500, and -3 to
  // -1 becomes -2 to 0.
  EXPECT_EQ(scaled.ToToolkit(Rect{201, 101, 799, 499}), (Rect{100, 50, 400, 250}));
  EXPECT_EQ(scaled.ToToolkit(Rect{-3, -3, 2, 2}), (Rect{-2, -2, 2, 2}));
  EXPECT_EQ(scaled.ToToolkit(Point{-3, 5}), (Point{-2, 2}));
  EXPECT_EQ(scaled.ToDevice(Point{-2, 2}), (Point{-4, 4}));
}

// Intersect drops what lies outside; MoveInside keeps the size and shifts, so left 850 with width
// 100 becomes 800 against the right edge at 900. A rectangle larger than the bounds shrinks to
// them.
TEST(DesktopLayout, RectanglesAreCutOrMovedIntoBounds) {
  const Rect desktop{-100, 0, 1000, 500};
  struct Case {
    Rect r;
    Rect cut, moved;
  } cases[] = {
      {Rect{0, 0, 10, 10}, Rect{0, 0, 10, 10}, Rect{0, 0, 10, 10}},
      {Rect{-150, -20, 100, 100}, Rect{-100, 0, 50, 80}, Rect{-100, 0, 100, 100}},
      {Rect{850, 450, 100, 100}, Rect{850, 450, 50, 50}, Rect{800, 400, 100, 100}},
      {Rect{2000, 2000, 10, 10}, Rect{900, 500, 0, 0}, Rect{890, 490, 10, 10}},
      {Rect{-500, -500, 5000, 5000}, desktop, desktop},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Intersect(c.r, desktop), c.cut) << c.r;
    EXPECT_EQ(platform::MoveInside(c.r, desktop), c.moved) << c.r;
  }
}

}  // namespace
