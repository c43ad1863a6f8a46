#include "ui/output_panel.h"

#include "settings/app_pref.h"
#include "ui/theme_manager.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
const int kProfileBoxId = 0;
const size_t kColumnSize = kOutputSettingCount / 2;

void ShowBox(wxComboBox* box, const OutputBoxState& state) {
  if (box->GetStrings() != state.options) box->Set(state.options);
  box->ChangeValue(state.text);
}

OutputBoxState ReadBox(const wxComboBox* box) { return {box->GetStrings(), box->GetValue()}; }
}  // namespace

wxBEGIN_EVENT_TABLE(nwOutputPanel, wxPanel)
  EVT_COMBOBOX(kProfileBoxId, nwOutputPanel::OnProfileSelected)
wxEND_EVENT_TABLE()

nwOutputPanel::nwOutputPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
  BuildLayout();
  LoadSettings();
}

nwOutputPanel::~nwOutputPanel() = default;

void nwOutputPanel::BuildLayout() {
  auto* main = new wxBoxSizer(wxVERTICAL);

  auto* switches = new wxStaticBoxSizer(wxVERTICAL, this, ::GetLabel("Switch"));
  cursorCheck = new wxCheckBox(this, wxID_ANY, ::GetLabel("Draw the mouse cursor when recording."),
                               wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  audioCheck = new wxCheckBox(this, wxID_ANY, ::GetLabel("Output the audio when recording."),
                              wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  switches->Add(8, 8);
  switches->Add(cursorCheck);
  switches->Add(8, 8);
  switches->Add(audioCheck);
  switches->Add(8, 8);

  auto* profile = new wxStaticBoxSizer(wxVERTICAL, this, ::GetLabel("Profile"));
  profileBox = new wxComboBox(this, kProfileBoxId, wxString(), wxDefaultPosition, wxSize(360, -1),
                              wxArrayString(), 0, wxDefaultValidator, "comboBox");
  profile->Add(10, 10);
  profile->AddStretchSpacer(1);
  profile->Add(profileBox);

  // Four columns: video labels, video boxes, audio labels, audio boxes.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (size_t half = 0; half < 2; ++half) {
    auto* labels = new wxBoxSizer(wxVERTICAL);
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    labels->Add(14, 14);
    boxes->Add(10, 10);
    for (size_t i = half * kColumnSize; i < (half + 1) * kColumnSize; ++i) {
      labels->Add(new wxStaticText(this, wxID_ANY, ::GetLabel(kOutputSettings[i].label)));
      labels->Add(12, 12);
      settingBoxes[i] = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(100, -1),
                                       wxArrayString(), 0, wxDefaultValidator, "comboBox");
      boxes->Add(settingBoxes[i]);
      boxes->Add(6, 6);
    }
    if (half == 1) row->Add(8, 8);
    row->Add(labels);
    row->Add(8, 8);
    row->Add(boxes);
  }
  profile->Add(row);

  main->Add(switches, 0, wxEXPAND | wxALL, 10);
  main->Add(profile, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(main);
}

OutputPageState nwOutputPanel::ReadControls() const {
  OutputPageState state;
  state.drawCursor = cursorCheck->GetValue();
  state.recordAudio = audioCheck->GetValue();
  state.profile = ReadBox(profileBox);
  for (size_t i = 0; i < kOutputSettingCount; ++i) state.boxes[i] = ReadBox(settingBoxes[i]);
  return state;
}

void nwOutputPanel::ShowState(const OutputPageState& state) {
  cursorCheck->SetValue(state.drawCursor);
  audioCheck->SetValue(state.recordAudio);
  ShowBox(profileBox, state.profile);
  for (size_t i = 0; i < kOutputSettingCount; ++i) ShowBox(settingBoxes[i], state.boxes[i]);
}

void nwOutputPanel::LoadSettings() {
  profiles = OutputProfiles(GetProfileManager());
  ShowState(LoadOutputState(*NWAppPref::GetInstance(), profiles));
}

void nwOutputPanel::SaveSettings() { SaveOutputState(ReadControls(), profiles, *NWAppPref::GetInstance()); }

void nwOutputPanel::FillProfileNames() {
  profiles = OutputProfiles(GetProfileManager());
  OutputPageState state = ReadControls();
  ::FillProfileNames(state, profiles);
  ShowState(state);
}

void nwOutputPanel::ApplyProfile(const NWProfile* profile) {
  if (!profile) return;
  OutputPageState state = ReadControls();
  ::ApplyProfile(state, profile);
  ShowState(state);
}

void nwOutputPanel::OnProfileSelected(wxCommandEvent&) {
  ApplyProfile(ProfileForSelection(profiles, profileBox->GetValue()));
}
