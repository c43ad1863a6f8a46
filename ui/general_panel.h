// The General page: external painter and player, snapshot and movie
// folders, the snapshot file format, the languages Copy Text reads, and
// whether the program starts at log-on. Nothing reaches the preferences or the autostart folder before
// SaveSettings.
#pragma once

#include <wx/panel.h>

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxTextCtrl;

class NWGeneralPanel : public wxPanel {
 public:
  NWGeneralPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                 const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~NWGeneralPanel() override;

  void LoadSettings();
  void SaveSettings();

 private:
  void BuildLayout();
  void OnButton(wxCommandEvent& event);
  void ChooseFile(const wxString& title, wxTextCtrl* field);
  void ChooseFolder(const wxString& title, const wxString& start, wxTextCtrl* field);

  wxCheckBox* autostartCheck = nullptr;
  wxTextCtrl* painterField = nullptr;
  wxButton* painterBrowse = nullptr;
  wxTextCtrl* snapshotField = nullptr;
  wxButton* snapshotOpen = nullptr;
  wxButton* snapshotBrowse = nullptr;
  wxChoice* snapshotFormatChoice = nullptr;
  wxTextCtrl* playerField = nullptr;
  wxButton* playerBrowse = nullptr;
  wxTextCtrl* movieField = nullptr;
  wxButton* movieOpen = nullptr;
  wxButton* movieBrowse = nullptr;
  // The installed text languages (and any stored one that is not), ticked
  // as stored; null where the build reads no text or none is installed.
  wxCheckListBox* textLanguages = nullptr;

  wxDECLARE_EVENT_TABLE();
};
