// A corner marker: a small always-on-top square, red or green, at one corner
// of a recorded region or window. Takes no input. Its owner switches the
// colour of all four at once, so that they blink in step.
#pragma once

#include "platform/screen.h"

#include <wx/dialog.h>

#include <array>

class wxTimer;
class wxTimerEvent;

class nwFloatDock : public wxDialog {
 public:
  // Not shown by the constructor: the tray object places and shows it.
  explicit nwFloatDock(wxWindow* parent);
  ~nwFloatDock() override;

  bool IsRedPhase() const { return redPhase; }
  void SetRedPhase(bool red);
  // How long each colour lasts.
  static constexpr int kBlinkIntervalMs = 1500;

 private:
  void OnEraseMarker(wxEraseEvent& event);

  bool redPhase = true;

  wxDECLARE_EVENT_TABLE();
};

enum MarkerCorner {
  kTopLeftMarker,
  kTopRightMarker,
  kBottomLeftMarker,
  kBottomRightMarker,
  kMarkerCount
};

// Top-left corners of the four markers around `source`, in MarkerCorner
// order: 18 pixels outside the top and left edges, 1 pixel inside the right
// and bottom ones.
std::array<wxPoint, kMarkerCount> CornerMarkerPositions(const platform::Rect& source);
