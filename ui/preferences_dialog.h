// The preferences dialog: General, Hot Keys and Output pages. OK saves every
// page in that order and writes config.plist (a failure is told in a
// message box); Cancel and the close box save nothing. The Output page may
// refuse OK (see nwOutputPanel).
#pragma once

#include <functional>

#include <wx/propdlg.h>

class NWGeneralPanel;
class nwHotKeyPanel;
class nwOutputPanel;

class NWPropertySheetDialog : public wxPropertySheetDialog {
 public:
  // `onHotKeysSaved` runs after the hot-key page has written its keys.
  NWPropertySheetDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                        std::function<void()> onHotKeysSaved = {});
  ~NWPropertySheetDialog() override;

 private:
  void OnOK(wxCommandEvent& event);

  NWGeneralPanel* generalPage = nullptr;
  nwHotKeyPanel* hotKeyPage = nullptr;
  nwOutputPanel* outputPage = nullptr;

  wxDECLARE_EVENT_TABLE();
};
