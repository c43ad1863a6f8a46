// Window-free geometry of the selection overlay, the annotation toolbar and
// the pickers: rectangles, window picking, placements and the arrow head.
#pragma once

#include "platform/screen.h"

#include <wx/gdicmn.h>

#include <optional>
#include <utility>
#include <vector>

// A rectangle dragged up or left has negative sizes; this turns it around.
wxRect NormaliseRect(const wxRect& r);

// Keeps a rectangle on a `screenW` x `screenH` screen: a left or top edge
// above or left of the screen moves to 0 (the size stays), and the part past
// the right or bottom edge is cut off, so that every output has pixels.
wxRect ClampToScreen(const wxRect& r, int screenW, int screenH);

// The topmost window that may be picked at desktop point `pointer`: visible,
// not covering the whole `desktop`, with the pointer strictly inside its
// frame. `windows` runs topmost first. Nothing when no window qualifies.
std::optional<platform::TopLevelWindow> PickWindowAt(
    const std::vector<platform::TopLevelWindow>& windows, wxPoint pointer, const wxRect& desktop);

// The selection a picked window frame gives.
wxRect SelectionOfWindow(const platform::Rect& frame, int screenW, int screenH);

// Top-left corner of the toolbar at a chosen selection: right under it,
// its right edge on the selection's, leaving the frame and handles visible;
// above the selection when there is no room below, and at the bottom of
// `bounds` (the selection's monitor) when there is none above either. Always
// wholly inside `bounds`.
wxPoint ToolbarNearSelection(const wxRect& selection, wxSize toolbar, const wxRect& bounds);
// Room kept between the selection and the toolbar for the frame and handles.
inline constexpr int kToolbarGap = 5;
// Top-left corner of the toolbar in the snapshot of the whole `monitor`.
wxPoint ToolbarAtScreenCorner(const wxRect& monitor, wxSize toolbar);

// Where a picker opens: `offset` right of the anchor's left edge (moved
// left as far as needed to end inside `bounds`, the toolbar's monitor),
// directly below the anchor, or directly above it when it would end past
// the bottom edge of `bounds`
// (ending exactly on it still counts as room). With `preferAbove` it opens
// above whenever there is room there (a toolbar above the selection keeps
// its pickers off the selection).
wxPoint PickerOrigin(const wxRect& anchor, wxSize popup, int offset, const wxRect& bounds,
                     bool preferAbove = false);

// The two head strokes of an arrow from (x1, y1) to (x2, y2) end at these
// points; both start at (x2, y2).
std::pair<wxPoint, wxPoint> ArrowHead(int x1, int y1, int x2, int y2);

// Where the scrolling capture's small window goes so that it is not
// captured: beside `area` on `monitor`, `gap` pixels away, on the first side
// with room (below, above, right, left), its far edge in line with the
// area's right (bottom) edge, kept on the monitor. Nothing when no side has
// room.
std::optional<wxPoint> BesideArea(const wxRect& area, wxSize window, const wxRect& monitor, int gap);
