#include "capture/capture_geometry.h"

#include <gtest/gtest.h>

namespace {

const int W = 1920, H = 1080;
const wxRect kScreen(0, 0, W, H);

TEST(CaptureGeometry, NormaliseRectTurnsNegativeSizesAround) {
  struct Case {
    wxRect in, out;
  };
  const Case cases[] = {
      {wxRect(10, 20, 30, 40), wxRect(10, 20, 30, 40)},
      {wxRect(40, 60, -30, -40), wxRect(10, 20, 30, 40)},
      {wxRect(40, 20, -30, 40), wxRect(10, 20, 30, 40)},
      {wxRect(5, 5, 0, 0), wxRect(5, 5, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseRect(c.in), c.out) << c.in.x << "," << c.in.y;
}

TEST(CaptureGeometry, ClampToScreenCutsAtEveryEdge) {
  struct Case {
    wxRect in, out;
  };
  const Case cases[] = {
      {wxRect(100, 100, 200, 100), wxRect(100, 100, 200, 100)},
      // left of / above the screen: moved to 0, size kept
      {wxRect(-50, -10, 200, 100), wxRect(0, 0, 200, 100)},
      // past the right and bottom edges: cut so that it ends on the screen
      {wxRect(1800, 1000, 300, 200), wxRect(1800, 1000, 120, 80)},
      {wxRect(0, 0, W + 1, H + 1), wxRect(0, 0, W, H)},
      // wholly off to the right: nothing left
      {wxRect(2000, 10, 50, 50), wxRect(2000, 10, 0, 50)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampToScreen(c.in, W, H), c.out) << c.in.x << "," << c.in.y;
}

platform::TopLevelWindow Window(platform::WindowId id, int l, int t, int w, int h,
                                bool visible = true) {
  platform::TopLevelWindow win;
  win.id = id;
  win.frame = platform::Rect{l, t, w, h};
  win.visible = visible;
  return win;
}

TEST(CaptureGeometry, PickWindowAtTakesTheTopmostQualifyingWindow) {
  const std::vector<platform::TopLevelWindow> windows = {
      Window(1, 0, 0, W, H),                 // full screen (the overlay itself): never
      Window(2, 100, 100, 300, 200, false),  // hidden: never
      Window(3, 150, 150, 100, 100),         // topmost visible
      Window(4, 50, 50, 500, 500),           // below it
  };
  struct Case {
    wxPoint pointer;
    platform::WindowId expected;
  };
  const Case cases[] = {
      {wxPoint(200, 200), 3},
      {wxPoint(120, 120), 4},  // inside the hidden one, but it does not count
      {wxPoint(150, 200), 4},  // on window 3's left border line: strictly inside fails
      {wxPoint(250, 200), 4},  // on its right edge (left + width)
      {wxPoint(700, 700), 0},  // only the full-screen window there
  };
  for (const Case& c : cases) {
    auto picked = PickWindowAt(windows, c.pointer, kScreen);
    EXPECT_EQ(picked ? picked->id : 0, c.expected) << c.pointer.x << "," << c.pointer.y;
  }
}

TEST(CaptureGeometry, NearlyFullScreenWindowsAreSkipped) {
  // A maximised window whose frame reaches one pixel short still covers the screen.
  auto picked = PickWindowAt({Window(7, 1, 1, W - 2, H - 2)}, wxPoint(500, 500), kScreen);
  EXPECT_FALSE(picked.has_value());
}

TEST(CaptureGeometry, WindowSelectionIsItsFrameCutToTheScreen) {
  EXPECT_EQ(SelectionOfWindow(platform::Rect{300, 200, 402, 325}, W, H),
            wxRect(300, 200, 402, 325));
  EXPECT_EQ(SelectionOfWindow(platform::Rect{1700, 900, 400, 300}, W, H),
            wxRect(1700, 900, 220, 180));
  EXPECT_EQ(SelectionOfWindow(platform::Rect{-20, -5, 400, 300}, W, H), wxRect(0, 0, 400, 300));
}

TEST(CaptureGeometry, ToolbarSitsRightUnderTheSelectionAndStaysOnScreen) {
  const wxSize bar(325, 27);
  struct Case {
    wxRect selection;
    wxPoint expected;
  };
  const Case cases[] = {
      // right under, right edges aligned, the gap kept for frame and handles
      {wxRect(100, 100, 400, 300), wxPoint(175, 405)},
      // no room below: right above
      {wxRect(100, 700, 400, H - 700), wxPoint(175, 700 - 5 - 27)},
      // no room below nor above: at the screen's bottom, over the selection
      {wxRect(0, 10, W, H - 20), wxPoint(W - 325, H - 27)},
      // narrower than the toolbar at the left edge: not past the left edge
      {wxRect(0, 100, 50, 50), wxPoint(0, 155)},
      // ending past the right edge: pulled back on the screen
      {wxRect(1800, 100, 300, 50), wxPoint(W - 325, 155)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToolbarNearSelection(c.selection, bar, kScreen), c.expected)
        << c.selection.x << "," << c.selection.y;
  EXPECT_EQ(ToolbarAtScreenCorner(kScreen, wxSize(250, 27)), wxPoint(W - 260, H - 57));
}

TEST(CaptureGeometry, PickerOpensBelowUnlessItWouldEndPastTheBottom) {
  const wxSize popup(200, 50);
  struct Case {
    int anchorY;
    int expectedY;
  };
  const Case cases[] = {
      {500, 527},                       // room below
      {H - 27 - 50, H - 50},            // ends exactly on the bottom edge: still below
      {H - 27 - 49, H - 27 - 49 - 50},  // one pixel past: above the anchor
  };
  for (const Case& c : cases) {
    wxPoint at = PickerOrigin(wxRect(300, c.anchorY, 250, 27), popup, 75, kScreen);
    EXPECT_EQ(at, wxPoint(375, c.expectedY)) << c.anchorY;
  }
}

TEST(CaptureGeometry, PickerNeverRunsOffTheRightEdge) {
  // The whole-screen toolbar sits at the bottom right; the font picker
  // opens at the text button, which would put its right part off screen.
  const wxRect toolbar(W - 335, H - 57, 325, 27);
  EXPECT_EQ(PickerOrigin(toolbar, wxSize(290, 60), 125, kScreen), wxPoint(W - 290, H - 57 - 60));
  EXPECT_EQ(PickerOrigin(wxRect(-40, 0, 325, 27), wxSize(200, 50), 25, kScreen), wxPoint(0, 27));
}

TEST(CaptureGeometry, PickerOfAToolbarAboveTheSelectionOpensAboveIfItCan) {
  const wxSize popup(200, 50);
  EXPECT_EQ(PickerOrigin(wxRect(300, 500, 325, 27), popup, 75, kScreen, true), wxPoint(375, 450));
  EXPECT_EQ(PickerOrigin(wxRect(300, 50, 325, 27), popup, 75, kScreen, true), wxPoint(375, 0));
  EXPECT_EQ(PickerOrigin(wxRect(300, 49, 325, 27), popup, 75, kScreen, true),
            wxPoint(375, 76));  // no room above
}

TEST(CaptureGeometry, ToolbarAndPickersStayOnTheSelectionsMonitor) {
  // Two monitors side by side; the bounds are the selection's monitor.
  const wxRect left(0, 0, W, H), right(W, 0, W, H);
  const wxSize bar(325, 27), popup(290, 60);
  // A selection ending at the seam keeps its toolbar on the left monitor...
  EXPECT_EQ(ToolbarNearSelection(wxRect(W - 100, 100, 100, 50), bar, left), wxPoint(W - 325, 155));
  // ...one starting there keeps it on the right one, not across the seam.
  EXPECT_EQ(ToolbarNearSelection(wxRect(W, 100, 100, 50), bar, right), wxPoint(W, 155));
  EXPECT_EQ(ToolbarNearSelection(wxRect(W + 10, 10, W - 20, H - 20), bar, right),
            wxPoint(2 * W - 335, H - 27));
  EXPECT_EQ(ToolbarAtScreenCorner(right, wxSize(250, 27)), wxPoint(2 * W - 260, H - 57));
  EXPECT_EQ(PickerOrigin(wxRect(2 * W - 335, H - 57, 325, 27), popup, 125, right),
            wxPoint(2 * W - 290, H - 57 - 60));
  EXPECT_EQ(PickerOrigin(wxRect(W - 40, 0, 325, 27), popup, 25, right), wxPoint(W, 27));
  // A monitor above the first: its top is above 0.
  const wxRect above(0, -H, W, H);
  EXPECT_EQ(ToolbarNearSelection(wxRect(10, -H + 10, W - 20, H - 20), bar, above),
            wxPoint(W - 335, -27));
}

TEST(CaptureGeometry, WindowsCoveringTheWholeDesktopAreSkippedOnEveryMonitor) {
  const wxRect desktop(0, 0, 2 * W, H);
  const std::vector<platform::TopLevelWindow> windows = {
      Window(1, 0, 0, 2 * W, H),          // the overlay over both monitors
      Window(2, W + 100, 100, 400, 300),  // on the right monitor
      Window(3, 0, 0, W, H),              // maximised on the left monitor: pickable
  };
  auto onRight = PickWindowAt(windows, wxPoint(W + 200, 200), desktop);
  auto onLeft = PickWindowAt(windows, wxPoint(500, 500), desktop);
  EXPECT_EQ(onRight ? onRight->id : 0, 2u);
  EXPECT_EQ(onLeft ? onLeft->id : 0, 3u);
}

TEST(CaptureGeometry, ArrowHeadReachesBackAlongTheShaft) {
  struct Case {
    int x1, y1, x2, y2;
    wxPoint a, b;
  };
  const Case cases[] = {
      // to the right: strokes about 10 back and 5 to either side; the angle
      // constant sits just below pi, so truncation takes one pixel off one
      // coordinate of each stroke
      {0, 0, 100, 0, wxPoint(91, 5), wxPoint(90, -4)},
      // downwards
      {0, 0, 0, 100, wxPoint(-5, 91), wxPoint(4, 90)},
      // a click without movement: tip up and to the left, strokes down-right
      {50, 50, 49, 49, wxPoint(59, 52), wxPoint(52, 59)},
  };
  for (const Case& c : cases) {
    auto head = ArrowHead(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(head.first, c.a) << c.x2 << "," << c.y2;
    EXPECT_EQ(head.second, c.b) << c.x2 << "," << c.y2;
  }
}

// The scrolling capture's window never lies over the area it captures while
// any side of the area leaves room for it on the monitor.
TEST(CaptureGeometry, ScrollWindowGoesBesideTheArea) {
  const wxRect monitor(0, 0, 1920, 1080);
  const wxSize window(300, 120);
  struct Case {
    const char* name;
    wxRect area;
    std::optional<wxPoint> at;
  };
  const Case cases[] = {
      {"below, right edges in line", wxRect(400, 200, 800, 500), wxPoint(900, 708)},
      {"above when the bottom is taken", wxRect(400, 300, 800, 780), wxPoint(900, 172)},
      {"right when above and below are taken", wxRect(100, 50, 1200, 1000), wxPoint(1308, 930)},
      {"left when only the left has room", wxRect(500, 0, 1420, 1080), wxPoint(192, 960)},
      {"kept on the monitor", wxRect(0, 100, 200, 300), wxPoint(0, 408)},
      {"no room anywhere", wxRect(0, 0, 1920, 1080), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<wxPoint> at = BesideArea(c.area, window, monitor, 8);
    EXPECT_EQ(at, c.at) << c.name;
    if (at) {
      EXPECT_FALSE(wxRect(*at, window).Intersects(c.area)) << c.name;
      EXPECT_TRUE(monitor.Contains(wxRect(*at, window))) << c.name;
    }
  }
  // On a second monitor, beside an area there.
  EXPECT_EQ(BesideArea(wxRect(2000, 100, 500, 400), window, wxRect(1920, 0, 1280, 1024), 8),
            wxPoint(2200, 508));
}

}  // namespace
