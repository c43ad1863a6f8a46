/*
 * Checks a selection rectangle on a 1920x1080 screen as pointer and nudges change it: which grip a
 * press hits, where the handles sit, and what a drag or a nudge makes of the rectangle. A drag has
 * a fixed order: BeginDrag takes the grip and the pressed point, DragTo the pointer positions, and
 * Rect then gives the result. The drag and nudge tables build a fresh box per case, so no case
 * starts from the one before.
 */
#include "capture/selection_box.h"

#include <gtest/gtest.h>

namespace {

const int W = 1920, H = 1080;
const wxRect kStart(100, 200, 300, 150);  // right edge 400, bottom 350

SelectionBox BoxAt(const wxRect& r) {
  SelectionBox box(W, H);
  box.Set(r);
  return box;
}

TEST(SelectionBox, PressesFindHandlesBeforeTheInside) {
  SelectionBox box = BoxAt(kStart);
  struct Case {
    wxPoint at;
    SelectionGrip grip;
  };
  // A press 4 pixels off a corner on both axes, (404, 354), still takes the handle; 6 pixels off,
  // (106, 206), does not. (100, 200) lies in the rectangle too, so the handles must be tried
  // first.
  const Case cases[] = {
      {wxPoint(100, 200), SelectionGrip::TopLeft},
      {wxPoint(404, 354), SelectionGrip::BottomRight},  // within reach, outside the rectangle
      {wxPoint(250, 200), SelectionGrip::Top},
      {wxPoint(250, 352), SelectionGrip::Bottom},
      {wxPoint(98, 275), SelectionGrip::Left},
      {wxPoint(400, 275), SelectionGrip::Right},
      {wxPoint(400, 200), SelectionGrip::TopRight},
      {wxPoint(100, 350), SelectionGrip::BottomLeft},
      {wxPoint(200, 300), SelectionGrip::Inside},
      {wxPoint(106, 206), SelectionGrip::Inside},  // just past a corner's reach
      {wxPoint(500, 300), SelectionGrip::None},
      {wxPoint(250, 194), SelectionGrip::None},  // above the top handle's reach
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(box.GripAt(c.at)), static_cast<int>(c.grip))
        << c.at.x << "," << c.at.y;
}

TEST(SelectionBox, HandlesSitOnCornersAndEdgeMiddles) {
  // A handle is 7 pixels square and centred on its point: the top middle is at x 100 + 300 / 2 =
  // 250, so its handle starts at 247. The indices pin the order as well.
  std::vector<wxRect> handles = BoxAt(kStart).HandleRects();
  ASSERT_EQ(handles.size(), 8u);
  EXPECT_EQ(handles[0], wxRect(97, 197, 7, 7));   // top left
  EXPECT_EQ(handles[3], wxRect(397, 347, 7, 7));  // bottom right
  EXPECT_EQ(handles[4], wxRect(247, 197, 7, 7));  // top middle
  EXPECT_EQ(handles[7], wxRect(397, 272, 7, 7));  // right middle
}

TEST(SelectionBox, DraggingMovesOrResizes) {
  struct Case {
    SelectionGrip grip;
    wxPoint to;
    wxRect expected;
  };
  const wxPoint from(250, 275);
  // The pointer's offset from the pressed point goes to the gripped edges. Left to x 600 is +350,
  // which takes the left edge to 450, past the right edge at 400, so the result starts at 400 and
  // is 50 wide. At the screen's border a move keeps its size, while a resize is cut short.
  const Case cases[] = {
      {SelectionGrip::Inside, wxPoint(260, 255), wxRect(110, 180, 300, 150)},
      {SelectionGrip::Right, wxPoint(300, 999), wxRect(100, 200, 350, 150)},  // only the width
      {SelectionGrip::Bottom, wxPoint(0, 300), wxRect(100, 200, 300, 175)},   // only the height
      {SelectionGrip::TopLeft, wxPoint(240, 265), wxRect(90, 190, 310, 160)},
      {SelectionGrip::BottomRight, wxPoint(270, 285), wxRect(100, 200, 320, 160)},
      {SelectionGrip::Left, wxPoint(600, 275),
       wxRect(400, 200, 50, 150)},  // past the right edge: turned
      {SelectionGrip::Top, wxPoint(250, 500), wxRect(100, 350, 300, 75)},
      // kept on the screen
      {SelectionGrip::Inside, wxPoint(-500, -500), wxRect(0, 0, 300, 150)},
      {SelectionGrip::Inside, wxPoint(5000, 5000), wxRect(W - 300, H - 150, 300, 150)},
      {SelectionGrip::TopLeft, wxPoint(-500, -500), wxRect(0, 0, 400, 350)},
      {SelectionGrip::BottomRight, wxPoint(5000, 5000), wxRect(100, 200, W - 100, H - 200)},
      {SelectionGrip::None, wxPoint(0, 0), kStart},
  };
  for (const Case& c : cases) {
    SelectionBox box = BoxAt(kStart);
    box.BeginDrag(c.grip, from);
    box.DragTo(wxPoint(from.x + 7, from.y + 3));  // earlier steps of the drag do not add up
    box.DragTo(c.to);
    EXPECT_EQ(box.Rect(), c.expected)
        << static_cast<int>(c.grip) << " to " << c.to.x << "," << c.to.y;
  }
}

TEST(SelectionBox, NudgesStopAtTheScreenEdges) {
  struct Case {
    wxRect start;
    int dx, dy;
    wxRect expected;
  };
  // Each axis stops by itself and the size stays: from (0, 5), a nudge of (-1, -10) leaves x at 0
  // and moves y up by only 5.
  const Case cases[] = {
      {kStart, 1, 0, wxRect(101, 200, 300, 150)},
      {kStart, 0, -10, wxRect(100, 190, 300, 150)},
      {wxRect(0, 5, 300, 150), -1, -10, wxRect(0, 0, 300, 150)},
      {wxRect(W - 300, H - 150, 300, 150), 10, 1, wxRect(W - 300, H - 150, 300, 150)},
  };
  for (const Case& c : cases) {
    SelectionBox box = BoxAt(c.start);
    box.Nudge(c.dx, c.dy);
    EXPECT_EQ(box.Rect(), c.expected) << c.dx << "," << c.dy;
  }
}

}  // namespace
