// The Output page: cursor and sound switches, the output profile and the
// eight encoding settings. Shown in the preferences dialog and embedded in
// the start-recording dialog. Nothing is stored before SaveSettings.
//
// The page guards the OK button (wxID_OK) of the dialog it sits in: before
// that dialog stores anything, a resolution that is not a size of at least
// 1x1 (nor "Source"), a frame rate outside 1 to 60 or a malformed profile is
// refused with a message and the dialog stays open. Both dialogs store the
// page from their OK handler, so checking there covers every way in.
#pragma once

class wxSpinCtrl;

#include "ui/output_settings.h"

#include <wx/panel.h>

#include <string>
#include <vector>

class wxCheckBox;
class wxChoice;
class wxComboBox;

class nwOutputPanel : public wxPanel {
 public:
  nwOutputPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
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
  // True when the setting's text may be stored (its box then shows the
  // text `accept` gives for it); otherwise tells the user `problem`, selects
  // the box's text and returns false.
  bool CheckSetting(size_t setting, std::optional<wxString> (*accept)(const wxString&),
                    const wxString& problem);
  bool CheckResolution();
  bool CheckFrameRate();
  // True unless the chosen profile is malformed; then tells the user which.
  bool CheckProfile();
  // Shows this page (in the preferences dialog another may be showing) and `message`.
  void ShowProblem(const wxString& message);
  void OnDialogOk(wxCommandEvent& event);
  // The microphone choice matters only when the microphone is recorded.
  void OnSoundSourceChosen(wxCommandEvent& event);
  void EnableMicrophoneChoice();

  wxCheckBox* cursorCheck = nullptr;
  wxSpinCtrl* startDelay = nullptr;
  wxCheckBox* audioCheck = nullptr;
  wxChoice* soundChoice = nullptr;
  wxChoice* microphoneChoice = nullptr;
  // The inputs there were when the page was made.
  std::vector<std::string> inputNames;
  wxComboBox* profileBox = nullptr;
  // In the order of kOutputSettings.
  wxComboBox* settingBoxes[kOutputSettingCount] = {};
  // Borrowed from the profile manager, which outlives every page.
  const NWProfileArray* profiles = nullptr;

  wxDECLARE_EVENT_TABLE();
};
