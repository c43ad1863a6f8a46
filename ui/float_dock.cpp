/*
 * Paints a two-coloured corner marker and works out where the four markers go.
 */
#include "ui/float_dock.h"

#include <wx/dc.h>
#include <wx/timer.h>

namespace {
const int kMarkerSize = 20;
const int kMarkerOffset = 18;
}  // namespace

wxBEGIN_EVENT_TABLE(nwFloatDock, wxDialog)
  EVT_ERASE_BACKGROUND(nwFloatDock::OnEraseMarker)
wxEND_EVENT_TABLE()

nwFloatDock::nwFloatDock(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(kMarkerSize, kMarkerSize),
               wxSTAY_ON_TOP, "dialog") {
  // The erase handler paints the whole square; no theme background first.
  SetBackgroundStyle(wxBG_STYLE_ERASE);
  Raise();
}

nwFloatDock::~nwFloatDock() = default;

void nwFloatDock::SetRedPhase(bool red) {
  redPhase = red;
  // The painting happens in the erase handler, so the repaint has to include the background.
  Refresh(true);
}

void nwFloatDock::OnEraseMarker(wxEraseEvent& event) {
  wxDC* dc = event.GetDC();
  if (!dc) return;
  dc->SetBrush(wxBrush(redPhase ? wxColour(255, 0, 0) : wxColour(0, 255, 0)));
  const wxSize size = GetSize();
  dc->DrawRectangle(0, 0, size.x, size.y);
}

// For a source at 100,100 of 200 x 100, left and top are 100 - 18 = 82, right is 100 + 200 - 1 =
// 299 and bottom is 199. A 20-pixel marker at 82 thus covers the first 2 pixels of the source.
std::array<wxPoint, kMarkerCount> CornerMarkerPositions(const platform::Rect& source) {
  const int left = source.left - kMarkerOffset;
  const int top = source.top - kMarkerOffset;
  const int right = source.left + source.width - 1;
  const int bottom = source.top + source.height - 1;
  return {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
}
