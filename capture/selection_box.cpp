/*
 * Hit-tests and reshapes a rectangle held against the screen size. One table of handle spots
 * serves both the handle squares and the hit test, so the two agree. A drag is one BeginDrag,
 * which stores grip, pointer and rectangle, then DragTo calls that each recompute from that stored
 * start, so clamping never accumulates.
 */
#include "capture/selection_box.h"

#include <algorithm>
#include <cstdlib>

namespace {
struct HandleSpot {
  SelectionGrip grip;
  int fx, fy;  // position along the width and height: 0 start, 1 middle, 2 end
};
// The order matters: GripAt takes the first spot in reach. On a selection 8 wide at scale 1, a
// press on the top middle is 4 from the left corner and so takes TopLeft.
const HandleSpot kSpots[] = {
    {SelectionGrip::TopLeft, 0, 0},    {SelectionGrip::TopRight, 2, 0},
    {SelectionGrip::BottomLeft, 0, 2}, {SelectionGrip::BottomRight, 2, 2},
    {SelectionGrip::Top, 1, 0},        {SelectionGrip::Bottom, 1, 2},
    {SelectionGrip::Left, 0, 1},       {SelectionGrip::Right, 2, 1},
};

wxPoint SpotCentre(const wxRect& r, const HandleSpot& s) {
  // An end spot lies at x + width, one past the last pixel inside.
  return wxPoint(r.x + r.width * s.fx / 2, r.y + r.height * s.fy / 2);
}
}  // namespace

SelectionGrip SelectionBox::GripAt(wxPoint p) const {
  for (const HandleSpot& s : kSpots) {
    wxPoint c = SpotCentre(rect, s);
    if (std::abs(p.x - c.x) <= kGripReach * scale && std::abs(p.y - c.y) <= kGripReach * scale)
      return s.grip;
  }
  return rect.Contains(p) ? SelectionGrip::Inside : SelectionGrip::None;
}

std::vector<wxRect> SelectionBox::HandleRects() const {
  std::vector<wxRect> out;
  for (const HandleSpot& s : kSpots) {
    wxPoint c = SpotCentre(rect, s);
    const int side = kHandleSide * scale;
    out.emplace_back(c.x - side / 2, c.y - side / 2, side, side);
  }
  return out;
}

void SelectionBox::BeginDrag(SelectionGrip g, wxPoint at) {
  grip = g;
  anchor = at;
  startRect = rect;
}

wxRect SelectionBox::Moved(const wxRect& r, int dx, int dy) const {
  wxRect out = r;
  // The max is applied last, so a rectangle wider than the screen lands at 0 rather than at a
  // negative position.
  out.x = std::max(0, std::min(r.x + dx, screenW - r.width));
  out.y = std::max(0, std::min(r.y + dy, screenH - r.height));
  return out;
}

void SelectionBox::DragTo(wxPoint at) {
  const int dx = at.x - anchor.x, dy = at.y - anchor.y;
  if (grip == SelectionGrip::None) return;
  if (grip == SelectionGrip::Inside) {
    rect = Moved(startRect, dx, dy);
    return;
  }
  int left = startRect.x, top = startRect.y;
  int right = startRect.x + startRect.width, bottom = startRect.y + startRect.height;
  switch (grip) {
    case SelectionGrip::Left:
      left += dx;
      break;
    case SelectionGrip::Right:
      right += dx;
      break;
    case SelectionGrip::Top:
      top += dy;
      break;
    case SelectionGrip::Bottom:
      bottom += dy;
      break;
    case SelectionGrip::TopLeft:
      left += dx, top += dy;
      break;
    case SelectionGrip::TopRight:
      right += dx, top += dy;
      break;
    case SelectionGrip::BottomLeft:
      left += dx, bottom += dy;
      break;
    case SelectionGrip::BottomRight:
      right += dx, bottom += dy;
      break;
    default:
      break;
  }
  auto clampX = [this](int v) { return std::max(0, std::min(v, screenW)); };
  auto clampY = [this](int v) { return std::max(0, std::min(v, screenH)); };
  left = clampX(left), right = clampX(right), top = clampY(top), bottom = clampY(bottom);
  // With edges at 100 and 200, dragging Left by 150 gives 250 and 200, swapped into a rectangle
  // from 200 to 250.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  rect = wxRect(left, top, right - left, bottom - top);
}

void SelectionBox::Nudge(int dx, int dy) { rect = Moved(rect, dx, dy); }
