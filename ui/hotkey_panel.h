// The Hot Keys page of the preferences dialog: one row per global hot key
// with a field that takes a key press and shows its stored text, and a
// "Reset" button.
#pragma once

#include <functional>

#include "ui/hotkey_text.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class nwHotKeyPanel : public wxPanel {
 public:
  // `onSaved` runs after SaveSettings has written the keys.
  nwHotKeyPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                std::function<void()> onSaved = {});
  ~nwHotKeyPanel() override;

  void LoadSettings();
  // Writes the fields as they stand, then lets the owner register the
  // global hot keys again.
  void SaveSettings();

 private:
  void OnReset(wxCommandEvent& event);
  void OnHotKeyChar(wxKeyEvent& event);

  std::function<void()> onSaved;
  wxStaticText* labels[kHotKeyCount] = {};
  wxTextCtrl* fields[kHotKeyCount] = {};
  wxButton* resetButtons[kHotKeyCount] = {};

  wxDECLARE_EVENT_TABLE();
};
