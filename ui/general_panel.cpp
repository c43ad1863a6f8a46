/*
 * Shows general settings as a form and carries them between the stored preferences and the
 * controls. The constructor builds the controls and fills them straight away; from then on they
 * hold the user's edits until SaveSettings copies them back. The Browse buttons change a field and
 * store nothing, while the Open buttons act on a field's text as it stands. The text languages
 * list is created only when the build reads text and some language is installed, so loading and
 * saving both test its pointer. The log-on setting goes through the platform layer instead of the
 * preferences.
 */
#include "ui/general_panel.h"

#include "platform/autostart.h"
#include "platform/desktop.h"
#include "recognize/text_languages.h"
#include "settings/app_pref.h"
#include "ui/message_box.h"
#include "ui/text_languages_choice.h"
#include "ui/theme_manager.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {
// These values are the buttons' window ids, and OnButton tells the buttons apart by them. A new
// button needs a value here, a line in the event table and a case in OnButton.
enum GeneralButton {
  kPainterBrowse = 0,
  kSnapshotBrowse = 1,
  kSnapshotOpen = 2,
  kPlayerBrowse = 3,
  kMovieBrowse = 4,
  kMovieOpen = 5,
};

// The snapshot file formats offered, as shown and as stored; the first is
// the default (and what any other stored text means).
const char* const kSnapshotFormats[][2] = {{"BMP", "bmp"}, {"PNG", "png"}};

// Programs carry no extension here, so the first entry matches every file
// (GTK's "*.*" would only match names with a dot).
const char* kProgramFilter = "Supported Files|*|All Files(*.*)|*";
}  // namespace

wxBEGIN_EVENT_TABLE(NWGeneralPanel, wxPanel)
  EVT_BUTTON(kPainterBrowse, NWGeneralPanel::OnButton)
  EVT_BUTTON(kSnapshotBrowse, NWGeneralPanel::OnButton)
  EVT_BUTTON(kSnapshotOpen, NWGeneralPanel::OnButton)
  EVT_BUTTON(kPlayerBrowse, NWGeneralPanel::OnButton)
  EVT_BUTTON(kMovieBrowse, NWGeneralPanel::OnButton)
  EVT_BUTTON(kMovieOpen, NWGeneralPanel::OnButton)
wxEND_EVENT_TABLE()

NWGeneralPanel::NWGeneralPanel(wxWindow* parent, wxWindowID id, const wxPoint& position,
                               const wxSize& size)
    : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
  // The order matters: LoadSettings dereferences the controls that BuildLayout creates. Only
  // textLanguages may still be null afterwards.
  BuildLayout();
  LoadSettings();
}

NWGeneralPanel::~NWGeneralPanel() = default;

// Creates the controls group by group and leaves them without stored values; LoadSettings supplies
// those. Controls are children of the panel, which destroys them, so the raw pointers in the class
// own nothing.
void NWGeneralPanel::BuildLayout() {
  // The fields' least widths; in their rows they take the page's width,
  // since Windows' paths rarely fit less.
  auto field = [this](int width) {
    // A height of -1 leaves the height to the toolkit. FromDIP scales the width to the display's
    // resolution.
    return new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition,
                          FromDIP(wxSize(width, -1)), 0, wxDefaultValidator, "text");
  };
  auto button = [this](int id, const char* label) {
    // The leading :: is needed: inside a window class a plain GetLabel would find wxWindow's own
    // member, which takes no text.
    return new wxButton(this, id, ::GetLabel(label), wxDefaultPosition, wxDefaultSize, 0,
                        wxDefaultValidator, "button");
  };
  auto label = [this](const char* text) {
    return new wxStaticText(this, wxID_ANY, ::GetLabel(text));
  };

  auto* main = new wxBoxSizer(wxVERTICAL);

  auto* startup = new wxStaticBoxSizer(wxHORIZONTAL, this, ::GetLabel("Startup"));
  autostartCheck = new wxCheckBox(this, wxID_ANY, ::GetLabel("Auto run when windows started."),
                                  wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  startup->Add(autostartCheck);
  main->Add(startup, 0, wxEXPAND | wxALL, FromDIP(10));

  auto* snapshot = new wxStaticBoxSizer(wxVERTICAL, this, ::GetLabel("Snapshot"));
  painterField = field(280);
  painterBrowse = button(kPainterBrowse, "Browse");
  snapshotField = field(200);
  snapshotBrowse = button(kSnapshotBrowse, "Browse");
  snapshotOpen = button(kSnapshotOpen, "Open");
  snapshot->Add(label("External Painter:"));
  // Add with two numbers inserts an empty spacer. In a vertical sizer its height makes the gap, in
  // a horizontal one its width does, so one square size serves both.
  snapshot->Add(FromDIP(8), FromDIP(8));
  auto* painterRow = new wxBoxSizer(wxHORIZONTAL);
  painterRow->Add(painterField, wxSizerFlags(1).CenterVertical());
  painterRow->Add(FromDIP(5), FromDIP(5));
  painterRow->Add(painterBrowse);
  // Expand gives the row the full width of the box, and the field's proportion of 1 then takes
  // what the button leaves. Without Expand there would be no spare width to hand out.
  snapshot->Add(painterRow, wxSizerFlags().Expand());
  snapshot->Add(label("Snapshot Temp Path:"));
  snapshot->Add(FromDIP(8), FromDIP(8));
  auto* snapshotRow = new wxBoxSizer(wxHORIZONTAL);
  snapshotRow->Add(snapshotField, wxSizerFlags(1).CenterVertical());
  snapshotRow->Add(FromDIP(5), FromDIP(5));
  snapshotRow->Add(snapshotBrowse);
  snapshotRow->Add(FromDIP(5), FromDIP(5));
  snapshotRow->Add(snapshotOpen);
  snapshot->Add(snapshotRow, wxSizerFlags().Expand());
  snapshot->Add(FromDIP(8), FromDIP(8));
  auto* formatRow = new wxBoxSizer(wxHORIZONTAL);
  wxArrayString formats;
  // Filled in table order, so that a row of the choice is also an index into kSnapshotFormats.
  // LoadSettings and SaveSettings both rely on that; sorting the choice would break them.
  for (const auto& f : kSnapshotFormats) formats.Add(f[0]);
  snapshotFormatChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, formats, 0,
                                      wxDefaultValidator, "snapshotFormat");
  formatRow->Add(label("Snapshot File Format:"), wxSizerFlags().CenterVertical());
  formatRow->Add(FromDIP(5), FromDIP(5));
  formatRow->Add(snapshotFormatChoice);
  snapshot->Add(formatRow);
  main->Add(snapshot, 0, wxEXPAND | wxALL, FromDIP(10));

  auto* preview = new wxStaticBoxSizer(wxVERTICAL, this, ::GetLabel("Preview"));
  playerField = field(280);
  playerBrowse = button(kPlayerBrowse, "Browse");
  movieField = field(200);
  movieBrowse = button(kMovieBrowse, "Browse");
  movieOpen = button(kMovieOpen, "Open");
  preview->Add(label("External Media Player:"));
  preview->Add(FromDIP(8), FromDIP(8));
  auto* playerRow = new wxBoxSizer(wxHORIZONTAL);
  playerRow->Add(playerField, wxSizerFlags(1).CenterVertical());
  playerRow->Add(FromDIP(5), FromDIP(5));
  playerRow->Add(playerBrowse);
  preview->Add(playerRow, wxSizerFlags().Expand());
  preview->Add(label("Movie Output Path:"));
  preview->Add(FromDIP(8), FromDIP(8));
  auto* movieRow = new wxBoxSizer(wxHORIZONTAL);
  movieRow->Add(movieField, wxSizerFlags(1).CenterVertical());
  movieRow->Add(FromDIP(5), FromDIP(5));
  movieRow->Add(movieBrowse);
  movieRow->Add(FromDIP(5), FromDIP(5));
  movieRow->Add(movieOpen);
  preview->Add(movieRow, wxSizerFlags().Expand());
  main->Add(preview, 0, wxEXPAND | wxALL, FromDIP(10));

  auto* copyText = new wxStaticBoxSizer(wxVERTICAL, this, ::GetLabel("Copy Text"));
  copyText->Add(label("Text languages:"));
  copyText->Add(FromDIP(8), FromDIP(8));
  const std::vector<std::string> installed = recognize::InstalledLanguages(TextModelsFolderInUse());
  // In the first two cases a text takes the list's place and textLanguages stays null.
  // LoadSettings and SaveSettings then skip the languages, which leaves a stored choice untouched.
  if (!TextRecognitionBuilt()) {
    copyText->Add(label(kNoTextRecognitionText));
  } else if (installed.empty()) {
    copyText->Add(new wxStaticText(
        this, wxID_ANY,
        wxString::Format(::GetLabel("No text language data is installed in %s."),
                         wxString::FromUTF8(TextModelsFolderInUse()))));
  } else {
    // Two rows high: the page is tall already, and the list scrolls.
    textLanguages = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(280, 56)), 0,
                                       nullptr, 0, wxDefaultValidator, "textLanguages");
    // The rows show the bare language codes because SaveSettings reads the codes back from the row
    // texts. Friendlier names here would end up in the preference.
    for (const std::string& code : installed) textLanguages->Append(wxString::FromUTF8(code));
    copyText->Add(textLanguages);
  }
  main->Add(copyText, 0, wxEXPAND | wxALL, FromDIP(10));

  // Hands the sizer to the panel, which deletes it, and makes its least size the panel's. It comes
  // last so that every group is counted.
  SetSizerAndFit(main);
}

void NWGeneralPanel::LoadSettings() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  // Asks the platform for the present state, so the tick shows what is set up for the session and
  // not a remembered preference.
  autostartCheck->SetValue(platform::StartsWithSession());
  painterField->ChangeValue(prefs->GetPref("Painter"));
  playerField->ChangeValue(prefs->GetPref("Player"));
  // The end of a long folder path is the part worth seeing.
  movieField->ChangeValue(prefs->GetMovieFolder());
  movieField->SetInsertionPointEnd();
  snapshotField->ChangeValue(prefs->GetSnapshotFolder());
  snapshotField->SetInsertionPointEnd();
  const wxString format = prefs->GetPref(kSnapshotFormatKey);
  // The default is selected first and replaced only on a match. "PNG" or "png" selects row 1; an
  // empty or unknown text matches no row and leaves row 0.
  snapshotFormatChoice->SetSelection(0);
  for (size_t i = 0; i < WXSIZEOF(kSnapshotFormats); ++i)
    if (format.CmpNoCase(kSnapshotFormats[i][1]) == 0)
      snapshotFormatChoice->SetSelection(static_cast<int>(i));
  if (textLanguages) {
    // A stored language whose data is gone is kept in the list, ticked, so
    // that saving the page does not quietly drop it.
    for (const std::string& code : recognize::SplitLanguageList(ChosenTextLanguages())) {
      // The search respects case, so a stored code that differs from an installed one only in case
      // gets a row of its own. A code that occurs twice in the stored text finds its row the
      // second time and adds none.
      int row = textLanguages->FindString(wxString::FromUTF8(code), true);
      if (row == wxNOT_FOUND) row = textLanguages->Append(wxString::FromUTF8(code));
      textLanguages->Check(static_cast<unsigned>(row));
    }
  }
}

// Writes the controls back without checking them: paths are stored as typed, whether or not they
// exist.
void NWGeneralPanel::SaveSettings() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  prefs->SetPref("Painter", painterField->GetValue());
  prefs->SetPref("Player", playerField->GetValue());
  prefs->SetPref("SnapOutput", snapshotField->GetValue());
  const int format = snapshotFormatChoice->GetSelection();
  // GetSelection gives -1 when nothing is selected, which must not be used as an index; row 0
  // stands in. Column 1 is the stored form, such as "png", and column 0 the one shown.
  prefs->SetPref(kSnapshotFormatKey, kSnapshotFormats[format >= 0 ? format : 0][1]);
  prefs->SetPref("MoviePath", movieField->GetValue());
  // No list means the user had nothing to choose from, so the stored languages are left alone
  // instead of being cleared.
  if (textLanguages) {
    wxString languages;
    for (unsigned row = 0; row < textLanguages->GetCount(); ++row) {
      if (!textLanguages->IsChecked(row)) continue;
      // Joins the ticked rows in list order, with the sign between codes and none at the ends.
      // With rows deu, eng and fra, ticking the first and last gives "deu+fra".
      if (!languages.empty()) languages += "+";
      languages += textLanguages->GetString(row);
    }
    // Nothing ticked, or the locale's default left as it was: nothing is
    // stored, so that the default follows the locale and the installed data.
    const bool asDefault = prefs->GetPref(kTextLanguagesKey).empty() &&
                           languages.utf8_string() == ChosenTextLanguages();
    // An explicit choice stays explicit: once the preference holds a text, asDefault is false and
    // the ticked codes are stored even if they equal the default. With nothing ticked, both
    // branches store the empty text.
    prefs->SetPref(kTextLanguagesKey, asDefault ? wxString() : languages);
  }
  // The program's data folder: a portable copy's own folder, as ever; for an
  // installed program its share/lumivex, which stays while it is installed
  // (its settings folder would hold the autostart's link to itself).
  platform::SetStartWithSession(autostartCheck->GetValue(), prefs->GetDataFolder());
}

// Lets the user pick a program, starting in the home folder whatever the field holds. Cancelling
// leaves the field as it was, and a chosen path waits there for SaveSettings.
void NWGeneralPanel::ChooseFile(const wxString& title, wxTextCtrl* field) {
  wxFileDialog chooser(this, title, platform::HomeFolder(), wxString(), kProgramFilter, wxFD_OPEN,
                       wxDefaultPosition, wxDefaultSize, "filedlg");
  if (chooser.ShowModal() == wxID_OK) field->ChangeValue(chooser.GetPath());
}

// The counterpart of ChooseFile for folders. The caller passes the starting folder, because the
// snapshot and movie folders each have their own.
void NWGeneralPanel::ChooseFolder(const wxString& title, const wxString& start, wxTextCtrl* field) {
  wxDirDialog chooser(this, title, start, wxDEFAULT_DIALOG_STYLE, wxDefaultPosition, wxDefaultSize,
                      "wxDirCtrl");
  if (chooser.ShowModal() == wxID_OK) field->ChangeValue(chooser.GetPath());
}

void NWGeneralPanel::OnButton(wxCommandEvent& event) {
  NWAppPref* prefs = NWAppPref::GetInstance();
  switch (event.GetId()) {
    case kPainterBrowse:
      ChooseFile(::GetLabel("Select Painter"), painterField);
      break;
    case kSnapshotBrowse:
      // Starts at the stored folder, not at what was typed into the field.
      ChooseFolder(::GetLabel("Select Snapshot Output Path"), prefs->GetSnapshotFolder(),
                   snapshotField);
      break;
    case kSnapshotOpen:
      // Opens the text in the field, so a folder just typed or browsed to can be looked at before
      // it is saved. The result goes to ReportIfNotStarted with this page as its window.
      ReportIfNotStarted(platform::OpenWithDefaultHandler(snapshotField->GetValue()), this);
      break;
    case kPlayerBrowse:
      ChooseFile(::GetLabel("Select External Player Path"), playerField);
      break;
    case kMovieBrowse:
      ChooseFolder(::GetLabel("Select Recorded Movie Output Path"), prefs->GetMovieFolder(),
                   movieField);
      break;
    case kMovieOpen:
      ReportIfNotStarted(platform::OpenWithDefaultHandler(movieField->GetValue()), this);
      break;
  }
}
