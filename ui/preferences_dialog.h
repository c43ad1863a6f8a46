// The preferences dialog: General, Hot Keys and Output pages. OK saves every
// page in that order; Cancel and the close box save nothing.
#pragma once

#include <wx/propdlg.h>

class NWGeneralPanel;
class nwHotKeyPanel;
class nwOutputPanel;

class NWPropertySheetDialog : public wxPropertySheetDialog {
 public:
  NWPropertySheetDialog(wxWindow* parent, wxWindowID id, const wxString& title);
  ~NWPropertySheetDialog() override;

 private:
  void OnOK(wxCommandEvent& event);

  NWGeneralPanel* generalPage = nullptr;
  nwHotKeyPanel* hotKeyPage = nullptr;
  nwOutputPanel* outputPage = nullptr;

  wxDECLARE_EVENT_TABLE();
};
