#include "ui/corner_markers.h"

#include "platform/desktop_layout.h"
#include "ui/monitor_place.h"

#include <wx/dc.h>

namespace {
const int kMarkerSize = 20;
const int kMarkerOffset = 18;
}  // namespace

wxBEGIN_EVENT_TABLE(nwFloatDock, wxPopupWindow)
  EVT_ERASE_BACKGROUND(nwFloatDock::OnEraseMarker)
wxEND_EVENT_TABLE()

nwFloatDock::nwFloatDock(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_NONE) {
  // The markers' 20x20 is also the size the toolkit starts every window
  // with, so it would take the window as sized already and never tell GTK,
  // which gives an empty popup 200x200: the size goes through another first.
  SetSize(kMarkerSize + 1, kMarkerSize + 1);
  SetSize(kMarkerSize, kMarkerSize);
  // The erase handler paints the whole square; no theme background first.
  SetBackgroundStyle(wxBG_STYLE_ERASE);
}

nwFloatDock::~nwFloatDock() = default;

void nwFloatDock::SetRedPhase(bool red) {
  redPhase = red;
  Refresh(true);
}

void nwFloatDock::OnEraseMarker(wxEraseEvent& event) {
  wxDC* dc = event.GetDC();
  if (!dc) return;
  dc->SetBrush(wxBrush(redPhase ? wxColour(255, 0, 0) : wxColour(0, 255, 0)));
  const wxSize size = GetSize();
  dc->DrawRectangle(0, 0, size.x, size.y);
}

std::array<wxPoint, kMarkerCount> CornerMarkerPositions(const platform::Rect& source) {
  const int left = source.left - kMarkerOffset;
  const int top = source.top - kMarkerOffset;
  const int right = source.left + source.width - 1;
  const int bottom = source.top + source.height - 1;
  return {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
}

CornerMarkers::CornerMarkers() { blinkTimer.Bind(wxEVT_TIMER, &CornerMarkers::OnBlink, this); }

CornerMarkers::~CornerMarkers() { blinkTimer.Stop(); }

void CornerMarkers::Show(wxWindow* parent, const platform::Rect& area) {
  for (nwFloatDock*& marker : markers) {
    if (marker) marker->Destroy();  // never two sets at once
    marker = new nwFloatDock(parent);
  }
  Move(area);
  // Popup windows take no focus from the window being recorded.
  for (nwFloatDock* marker : markers) {
    marker->Show();
    marker->Raise();
  }
  red = true;
  blinkTimer.Start(nwFloatDock::kBlinkIntervalMs);
}

void CornerMarkers::Move(const platform::Rect& area) {
  if (!Shown()) return;
  // Placed by the toolkit, in its coordinates.
  const wxRect around = ToolkitRect(platform::CurrentDesktopLayout(), area);
  const auto places =
      CornerMarkerPositions(platform::Rect{around.x, around.y, around.width, around.height});
  for (size_t i = 0; i < places.size(); ++i) markers[i]->Move(places[i]);
}

void CornerMarkers::Remove() {
  blinkTimer.Stop();
  for (nwFloatDock*& marker : markers) {
    if (marker) marker->Destroy();
    marker = nullptr;
  }
}

void CornerMarkers::OnBlink(wxTimerEvent&) {
  if (!Shown()) return;
  red = !red;
  for (nwFloatDock* marker : markers) marker->SetRedPhase(red);
}
