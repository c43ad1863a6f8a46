// The corner markers of a region or window take: four small always-on-top
// squares, red or green, standing at the corners of the recorded area on the
// live desktop, blinking in step. They take no input.
#pragma once

#include "platform/screen.h"

#include <wx/popupwin.h>
#include <wx/timer.h>

#include <array>

// One marker window: a popup window, which the window manager neither
// decorates nor places (override-redirect on X11), so that it stands exactly
// where it is put, a bare square.
class nwFloatDock : public wxPopupWindow {
 public:
  // Not shown by the constructor: CornerMarkers places and shows it.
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

// The four markers of one take, with the one timer that makes them blink in
// step. User-interface thread.
class CornerMarkers {
 public:
  CornerMarkers();
  ~CornerMarkers();
  CornerMarkers(const CornerMarkers&) = delete;
  CornerMarkers& operator=(const CornerMarkers&) = delete;

  // Four fresh markers around `area` (device pixels), children of `parent`;
  // any shown before go.
  void Show(wxWindow* parent, const platform::Rect& area);
  // Moves them around `area` (a followed window that moved); nothing when
  // none are shown.
  void Move(const platform::Rect& area);
  void Remove();
  bool Shown() const { return markers[0] != nullptr; }

 private:
  void OnBlink(wxTimerEvent& event);

  // Top-left, top-right, bottom-left, bottom-right; null when none are shown.
  nwFloatDock* markers[kMarkerCount] = {};
  wxTimer blinkTimer;
  bool red = true;
};
