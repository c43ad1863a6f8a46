// The annotation toolbar: one row of ten picture buttons under a chosen
// snapshot selection. It only sends the button's identifier to the overlay.
// It is a child panel of the overlay for the same reason as the pickers.
#pragma once

#include <wx/bmpbuttn.h>
#include <wx/panel.h>

class NWScreenDialog;

inline constexpr int kToolbarButtonCount = 10;

class nwToolbar : public wxPanel {
 public:
  explicit nwToolbar(NWScreenDialog* parent);
  ~nwToolbar() override = default;

  // Left edge of a button inside the toolbar: where its picker opens.
  int ButtonOffset(int id) const;
  wxWindow* Button(int id) const { return buttons[id]; }

 private:
  void OnToolButton(wxCommandEvent& event);

  wxBitmapButton* buttons[kToolbarButtonCount] = {};

  wxDECLARE_EVENT_TABLE();
};
