#include "ui/hotkey_panel.h"

#include "platform/hotkeys.h"
#include "platform/screen.h"
#include "settings/app_pref.h"
#include "ui/theme_manager.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {
const int kResetIdBase = 100;
const int kFieldWidth = 165;

// One a line, in the order of kHotKeyPreferenceKeys.
const char* const kRowLabels[] = {
    "Capture Screen:",
    "Capture Region:",
    "Capture Window:",
    "Capture Scrolling:",
    "Capture Text:",
    "Capture Last Region:",
    "Record Screen:",
    "Record Region:",
    "Record Window:",
    "Record Last Region:",
    "Quit Recording:",
    "Pause Recording:",
};
static_assert(sizeof kRowLabels / sizeof kRowLabels[0] == kHotKeyCount,
              "one label for every hot key");
}  // namespace

wxBEGIN_EVENT_TABLE(nwHotKeyPanel, wxPanel)
  EVT_COMMAND_RANGE(kResetIdBase, kResetIdBase + kHotKeyCount - 1, wxEVT_BUTTON,
                    nwHotKeyPanel::OnReset)
wxEND_EVENT_TABLE()

nwHotKeyPanel::nwHotKeyPanel(wxWindow* parent, wxWindowID id, const wxPoint& position,
                             const wxSize& size, std::function<void()> onSaved)
    : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      onSaved(std::move(onSaved)) {
  auto* mainSizer = new wxBoxSizer(wxVERTICAL);
  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, ::GetLabel("Hot Key"));
  mainSizer->Add(box, 1, wxEXPAND | wxALL, 10);

  wxWindow* owner = box->GetStaticBox();
  for (int row = 0; row < kHotKeyCount; ++row) {
    labels[row] = new wxStaticText(owner, wxID_ANY, ::GetLabel(kRowLabels[row]));
    fields[row] = new wxTextCtrl(owner, row, ::GetLabel("None"), wxDefaultPosition,
                                 wxSize(kFieldWidth, -1), 0, wxDefaultValidator, "text");
    fields[row]->Bind(wxEVT_CHAR, &nwHotKeyPanel::OnHotKeyChar, this);
    resetButtons[row] =
        new wxButton(owner, kResetIdBase + row, ::GetLabel("Reset"), wxDefaultPosition,
                     wxDefaultSize, 0, wxDefaultValidator, "button");
  }

  // Three columns whose rows must line up although a label, a field and a
  // button differ in height (far more on GTK than the 12/10/8 and 20/11/9
  // pixel spacers of the classic layout allow for): every row gets the same
  // pitch and each control is centred on it.
  const int heights[3] = {labels[0]->GetBestSize().y, fields[0]->GetBestSize().y,
                          resetButtons[0]->GetBestSize().y};
  const int gaps[3] = {20, 11, 9};
  int tallest = 0, pitch = 0;
  for (int c = 0; c < 3; ++c) {
    tallest = std::max(tallest, heights[c]);
    pitch = std::max(pitch, heights[c] + gaps[c]);
  }
  wxBoxSizer* columns[3] = {new wxBoxSizer(wxVERTICAL), new wxBoxSizer(wxVERTICAL),
                            new wxBoxSizer(wxVERTICAL)};
  box->Add(columns[0]);
  box->Add(20, 20);
  box->Add(columns[1]);
  box->Add(5, 5);
  box->Add(columns[2]);
  for (int c = 0; c < 3; ++c) {
    const int lead = 8 + (tallest - heights[c]) / 2;
    columns[c]->Add(lead, lead);
  }
  for (int row = 0; row < kHotKeyCount; ++row) {
    wxWindow* cells[3] = {labels[row], fields[row], resetButtons[row]};
    for (int c = 0; c < 3; ++c) {
      columns[c]->Add(cells[c]);
      columns[c]->Add(pitch - heights[c], pitch - heights[c]);
    }
  }

  if (!platform::Capabilities().globalHotKeys) {
    // The keys stay stored for a session that has them; here nothing may
    // look as if it worked.
    mainSizer->Insert(0,
                      new wxStaticText(this, wxID_ANY,
                                       ::GetLabel("Hot keys are not available in this session. "
                                                  "Use the tray menu, or bind the desktop's own "
                                                  "keyboard shortcuts to commands such as "
                                                  "\"talvane --record-region\" (see "
                                                  "talvane --help and the README)."),
                                       wxDefaultPosition, wxDefaultSize, 0, "hotkeys_unavailable"),
                      0, wxLEFT | wxRIGHT | wxTOP, 10);
    box->GetStaticBox()->Disable();
  }
  SetSizerAndFit(mainSizer);
  LoadSettings();
}

nwHotKeyPanel::~nwHotKeyPanel() = default;

void nwHotKeyPanel::LoadSettings() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  for (int row = 0; row < kHotKeyCount; ++row) {
    fields[row]->SetValue(prefs->GetPref(HotKeyPreferenceKey(row)));
  }
}

void nwHotKeyPanel::SaveSettings() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  for (int row = 0; row < kHotKeyCount; ++row) {
    prefs->SetPref(HotKeyPreferenceKey(row), fields[row]->GetValue());
  }
  if (onSaved) onSaved();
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
