/*
 * Lets the user set global hot keys by pressing them, one row for each key. The row number ties
 * everything together: it is the index into the control arrays, the field's window id, the offset
 * of the Reset button's id and the identifier used for the preference and the registration record.
 * A key press, a reset and a load all end in SetValue on the field, whose text event makes
 * ShowNote look up the recorded registration. Saving writes every row first and then calls
 * onSaved.
 */
#include "ui/hotkey_panel.h"

#include "platform/hotkeys.h"
#include "platform/screen.h"
#include "settings/app_pref.h"
#include "ui/hotkey_registrations.h"
#include "ui/theme_manager.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {
// Added to the row to form a Reset button's id. The text fields use the bare row numbers as ids,
// so this must stay at or above kHotKeyCount to keep the two ranges apart.
const int kResetIdBase = 100;
const int kFieldWidth = 165;

}  // namespace

// The range includes both ends, hence the -1: with 12 hot keys it covers ids 100 to 111.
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
  mainSizer->Add(box, 1, wxEXPAND | wxALL, FromDIP(10));

  // The controls are children of the static box, so disabling the box further down disables every
  // row at once.
  wxWindow* owner = box->GetStaticBox();
  for (int row = 0; row < kHotKeyCount; ++row) {
    labels[row] = new wxStaticText(owner, wxID_ANY,
                                   ::GetLabel(wxString(HotKeyActionName(row)) + ":"));
    fields[row] = new wxTextCtrl(owner, row, ::GetLabel("None"), wxDefaultPosition,
                                 FromDIP(wxSize(kFieldWidth, -1)), 0, wxDefaultValidator, "text");
    // Bound to each field because key events, unlike command events, do not travel up to the
    // parent window.
    fields[row]->Bind(wxEVT_CHAR, &nwHotKeyPanel::OnHotKeyChar, this);
    fields[row]->Bind(wxEVT_TEXT, [this, row](wxCommandEvent&) { ShowNote(row); });
    resetButtons[row] =
        new wxButton(owner, kResetIdBase + row, ::GetLabel("Reset"), wxDefaultPosition,
                     wxDefaultSize, 0, wxDefaultValidator, "button");
    // Beside the key, why it does nothing (another program holds it); the
    // longest note sets the column's width.
    notes[row] = new wxStaticText(owner, wxID_ANY, HotKeyRegistrationNote(
                                                       platform::HotKeyRegistration::HeldByOtherProgram),
                                  wxDefaultPosition, wxDefaultSize, 0, "hotkey_note");
    // Fixes the width while the note still holds its measuring text. ShowNote later puts in
    // shorter or empty texts, which would otherwise narrow the column.
    notes[row]->SetMinSize(notes[row]->GetBestSize());
    notes[row]->Hide();
  }

  // Three columns whose rows must line up although a label, a field and a
  // button differ in height (far more on GTK than the 12/10/8 and 20/11/9
  // pixel spacers of the classic layout allow for): every row gets the same
  // pitch and each control is centred on it.
  constexpr int kColumns = 4;
  // Row 0 stands for all rows, since each column holds one kind of control.
  const int heights[kColumns] = {labels[0]->GetBestSize().y, fields[0]->GetBestSize().y,
                                 resetButtons[0]->GetBestSize().y, notes[0]->GetBestSize().y};
  const int gaps[kColumns] = {FromDIP(20), FromDIP(11), FromDIP(9), FromDIP(20)};
  // For example, heights of 16, 24, 26 and 16 with unscaled gaps of 20, 11, 9 and 20 give sums of
  // 36, 35, 35 and 36: tallest is 26 and pitch is 36.
  int tallest = 0, pitch = 0;
  for (int c = 0; c < kColumns; ++c) {
    tallest = std::max(tallest, heights[c]);
    pitch = std::max(pitch, heights[c] + gaps[c]);
  }
  wxBoxSizer* columns[kColumns] = {new wxBoxSizer(wxVERTICAL), new wxBoxSizer(wxVERTICAL),
                                   new wxBoxSizer(wxVERTICAL), new wxBoxSizer(wxVERTICAL)};
  box->Add(columns[0]);
  box->Add(FromDIP(20), FromDIP(20));
  box->Add(columns[1]);
  box->Add(FromDIP(5), FromDIP(5));
  box->Add(columns[2]);
  box->Add(FromDIP(8), FromDIP(8));
  box->Add(columns[3]);
  for (int c = 0; c < kColumns; ++c) {
    // Moves a lower control down by half its difference from the tallest. With the heights above,
    // label, field and button start at 13, 9 and 8, so all three have their centre at 21.
    const int lead = FromDIP(8) + (tallest - heights[c]) / 2;
    columns[c]->Add(lead, lead);
  }
  for (int row = 0; row < kHotKeyCount; ++row) {
    wxWindow* cells[kColumns] = {labels[row], fields[row], resetButtons[row], notes[row]};
    for (int c = 0; c < kColumns; ++c) {
      // A hidden note keeps its place, so that the rows stay lined up.
      columns[c]->Add(cells[c], wxSizerFlags().ReserveSpaceEvenIfHidden());
      // Control and spacer together make exactly one pitch, so the columns cannot drift apart from
      // row to row. The pitch is at least height plus gap, so the spacer is never negative.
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
                      0, wxLEFT | wxRIGHT | wxTOP, FromDIP(10));
    box->GetStaticBox()->Disable();
  }
  SetSizerAndFit(mainSizer);
  // Comes after all rows exist, because setting a field's text runs ShowNote, which needs the
  // row's note.
  LoadSettings();
}

// Looks up the note for the text now in the field. If the user changes a key that was recorded as
// taken, the texts no longer match and the note disappears; entering the old key again brings it
// back.
void nwHotKeyPanel::ShowNote(int row) {
  if (row < 0 || row >= kHotKeyCount || !notes[row]) return;
  const wxString note =
      HotKeyRegistrationNote(CurrentHotKeyRegistrations().Of(row, fields[row]->GetValue()));
  notes[row]->SetLabel(note);
  notes[row]->Show(!note.empty());
}

nwHotKeyPanel::~nwHotKeyPanel() = default;

void nwHotKeyPanel::LoadSettings() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  for (int row = 0; row < kHotKeyCount; ++row) {
    // SetValue, unlike ChangeValue, sends the text event that refreshes the note.
    fields[row]->SetValue(prefs->GetPref(HotKeyPreferenceKey(row)));
  }
}

void nwHotKeyPanel::SaveSettings() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  for (int row = 0; row < kHotKeyCount; ++row) {
    prefs->SetPref(HotKeyPreferenceKey(row), fields[row]->GetValue());
  }
  // Runs after the loop so that the callback finds every key already stored. The test is needed
  // because calling an empty std::function throws.
  if (onSaved) onSaved();
}

void nwHotKeyPanel::OnReset(wxCommandEvent& event) {
  // Id 103, for example, is row 3. The text "None" stands for no hot key and is not stored before
  // SaveSettings.
  const int row = event.GetId() - kResetIdBase;
  if (row >= 0 && row < kHotKeyCount) fields[row]->SetValue("None");
}

void nwHotKeyPanel::OnHotKeyChar(wxKeyEvent& event) {
  // Not skipped: the key itself never enters the field nor edits it.
  const int row = event.GetId();
  if (row < 0 || row >= kHotKeyCount) return;
  // Ctrl with R arrives as code 18, and 18 + 64 is the code of "R", giving "Ctrl + R". An unknown
  // key gives no text, and the field keeps its old one.
  std::optional<wxString> text = HotKeyTextForKeyPress(event.GetKeyCode(), event.ControlDown(),
                                                       event.ShiftDown(), event.AltDown());
  if (text) fields[row]->SetValue(*text);
}
