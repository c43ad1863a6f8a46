// The Output page: cursor and sound switches, the output profile and the
// eight encoding settings. Shown in the preferences dialog and embedded in
// the start-recording dialog. Nothing is stored before SaveSettings.
#pragma once

#include "ui/output_settings.h"

#include <wx/panel.h>

class wxCheckBox;
class wxComboBox;

class nwOutputPanel : public wxPanel {
 public:
  nwOutputPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
  ~nwOutputPanel() override;

  void LoadSettings();
  void SaveSettings();
  void FillProfileNames();
  void ApplyProfile(const NWProfile* profile);

 private:
  void BuildLayout();
  void OnProfileSelected(wxCommandEvent& event);
  OutputPageState ReadControls() const;
  void ShowState(const OutputPageState& state);

  wxCheckBox* cursorCheck = nullptr;
  wxCheckBox* audioCheck = nullptr;
  wxComboBox* profileBox = nullptr;
  // In the order of kOutputSettings.
  wxComboBox* settingBoxes[kOutputSettingCount] = {};
  // Borrowed from the profile manager, which outlives every page.
  const NWProfileArray* profiles = nullptr;

  wxDECLARE_EVENT_TABLE();
};
