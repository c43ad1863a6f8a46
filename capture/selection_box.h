// The chosen snapshot rectangle after it is chosen: its eight handles, and
// moving or resizing it by pointer or keys, always kept on the screen.
#pragma once

#include <wx/gdicmn.h>

#include <vector>

// What a press on the selection takes hold of.
enum class SelectionGrip {
  None,
  Inside,
  Left,
  Right,
  Top,
  Bottom,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight
};

class SelectionBox {
 public:
  // Handles are squares of this side centred on the corners and the middles
  // of the edges; a press this far from a handle's centre still takes it.
  static constexpr int kHandleSide = 7;
  static constexpr int kGripReach = 5;

  // `scale`: device pixels per toolkit pixel; handles and their reach grow
  // with it, so that they look and take hold the same on a scaled desktop.
  SelectionBox(int screenW, int screenH, int scale = 1)
      : screenW(screenW), screenH(screenH), scale(scale < 1 ? 1 : scale) {}

  const wxRect& Rect() const { return rect; }
  void Set(const wxRect& r) { rect = r; }

  // Handles win over the inside, corners over edges; None outside all.
  SelectionGrip GripAt(wxPoint p) const;
  // The eight handle squares: corners first (top left, top right, bottom
  // left, bottom right), then the edges (top, bottom, left, right).
  std::vector<wxRect> HandleRects() const;

  // A drag moves (Inside) or resizes (a handle) the rectangle it started
  // with by the pointer's travel since `at`. Resizing past the opposite
  // edge turns the rectangle around instead of giving it a negative size.
  void BeginDrag(SelectionGrip grip, wxPoint at);
  void DragTo(wxPoint at);
  // Moves by (dx, dy), stopping at the screen's edges.
  void Nudge(int dx, int dy);

 private:
  wxRect Moved(const wxRect& r, int dx, int dy) const;

  int screenW, screenH;
  int scale;
  wxRect rect;
  SelectionGrip grip = SelectionGrip::None;
  wxPoint anchor;
  wxRect startRect;
};
