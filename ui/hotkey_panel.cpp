#include "ui/hotkey_panel.h"

#include "app/main_frame.h"
#include "settings/app_pref.h"
#include "ui/theme_manager.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

namespace {
const int kResetIdBase = 100;
const int kFieldWidth = 165;

const char* const kRowLabels[kHotKeyCount] = {
    "Capture Screen:", "Capture Region:", "Capture Window:", "Record Screen:",
    "Record Region:",  "Record Window:",  "Quit Recording:",
};
}  // namespace

wxBEGIN_EVENT_TABLE(nwHotKeyPanel, wxPanel)
  EVT_COMMAND_RANGE(kResetIdBase, kResetIdBase + kHotKeyCount - 1, wxEVT_BUTTON, nwHotKeyPanel::OnReset)
wxEND_EVENT_TABLE()

nwHotKeyPanel::nwHotKeyPanel(wxWindow* parent, wxWindowID id, const wxPoint& position,
                             const wxSize& size)
    : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
  auto* mainSizer = new wxBoxSizer(wxVERTICAL);
  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, ::GetLabel("Hot Key"));
  mainSizer->Add(box, 1, wxEXPAND | wxALL, 10);

  auto* labelColumn = new wxBoxSizer(wxVERTICAL);
  auto* fieldColumn = new wxBoxSizer(wxVERTICAL);
  auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
  box->Add(labelColumn);
  box->Add(20, 20);
  box->Add(fieldColumn);
  box->Add(5, 5);
  box->Add(buttonColumn);
  labelColumn->Add(12, 12);
  fieldColumn->Add(10, 10);
  buttonColumn->Add(8, 8);

  wxWindow* owner = box->GetStaticBox();
  for (int row = 0; row < kHotKeyCount; ++row) {
    labels[row] = new wxStaticText(owner, wxID_ANY, ::GetLabel(kRowLabels[row]));
    labelColumn->Add(labels[row]);
    labelColumn->Add(20, 20);

    fields[row] = new wxTextCtrl(owner, row, ::GetLabel("None"), wxDefaultPosition,
                                 wxSize(kFieldWidth, -1), 0, wxDefaultValidator, "text");
    fields[row]->Bind(wxEVT_CHAR, &nwHotKeyPanel::OnHotKeyChar, this);
    fieldColumn->Add(fields[row]);
    fieldColumn->Add(11, 11);

    resetButtons[row] = new wxButton(owner, kResetIdBase + row, ::GetLabel("Reset"), wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, "button");
    buttonColumn->Add(resetButtons[row]);
    buttonColumn->Add(9, 9);
  }

  SetSizerAndFit(mainSizer);
  LoadSettings();
}

nwHotKeyPanel::~nwHotKeyPanel() = default;

void nwHotKeyPanel::LoadSettings() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  for (int row = 0; row < kHotKeyCount; ++row) {
    fields[row]->SetValue(prefs->GetText(HotKeyPreferenceKey(row), "Preferences", "None", false));
  }
}

void nwHotKeyPanel::SaveSettings() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  for (int row = 0; row < kHotKeyCount; ++row) {
    prefs->SetText(HotKeyPreferenceKey(row), fields[row]->GetValue(), "Preferences", false);
  }
  if (MyFrame* frame = GetMainFrame()) frame->RegisterHotKeys();
}

void nwHotKeyPanel::OnReset(wxCommandEvent& event) {
  const int row = event.GetId() - kResetIdBase;
  if (row >= 0 && row < kHotKeyCount) fields[row]->SetValue("None");
}

void nwHotKeyPanel::OnHotKeyChar(wxKeyEvent& event) {
  // Not skipped: the key itself never enters the field nor edits it.
  const int row = event.GetId();
  if (row < 0 || row >= kHotKeyCount) return;
  std::optional<wxString> text = HotKeyTextForKeyPress(event.GetKeyCode(), event.ControlDown(),
                                                       event.ShiftDown(), event.AltDown());
  if (text) fields[row]->SetValue(*text);
}
