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
  // The note beside row `row`'s field for the key it shows now.
  void ShowNote(int row);

  std::function<void()> onSaved;
  wxStaticText* labels[kHotKeyCount] = {};
  wxTextCtrl* fields[kHotKeyCount] = {};
  wxButton* resetButtons[kHotKeyCount] = {};
  wxStaticText* notes[kHotKeyCount] = {};  // "in use by another program", or hidden

  wxDECLARE_EVENT_TABLE();
};
