/*
 * Builds the controls and carries their contents to and from an OutputPageState, which functions
 * outside the class fill from preferences and profiles and write back. The constructor lays out
 * the controls and then loads them. A change of profile reads the whole page into a state, alters
 * it and shows it again, so that whatever the profile does not set survives. The start delay is
 * not part of that state and goes to the preferences separately. On the dialog's OK the page
 * checks resolution, frame rate and profile and passes the event on only when all three are
 * accepted; SaveSettings itself checks nothing.
 */
#include "ui/output_panel.h"

#include "platform/log.h"
#include "settings/take_timing.h"

#include <wx/spinctrl.h>

#include <algorithm>

#include "engine/audio_clock.h"
#include "engine/recording_settings.h"
#include "settings/app_pref.h"
#include "ui/message_box.h"
#include "ui/theme_manager.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>

namespace {
// The event table finds the profile list by this id. The setting boxes are made with wxID_ANY, so
// choosing a value in one of them does not reach OnProfileSelected and reapply the profile.
const int kProfileBoxId = 0;
// With eight settings this is 4: indices 0 to 3 form the video column, 4 to 7 the audio column.
const size_t kColumnSize = kOutputSettingCount / 2;
// Wide enough for "1920x1080" beside GTK's drop-down button.
const int kSettingBoxWidth = 130;
// Wide enough for "Microphone and desktop sound" and most input names.
const int kChoiceWidth = 300;

// The list is replaced only when it differs. The text is set last, because replacing the list can
// clear it, and with ChangeValue, which sends no text event.
void ShowBox(wxComboBox* box, const OutputBoxState& state) {
  if (box->GetStrings() != state.options) box->Set(state.options);
  box->ChangeValue(state.text);
}

// The options are read along with the text, so that a state read from the page and shown again
// keeps the box's list.
OutputBoxState ReadBox(const wxComboBox* box) { return {box->GetStrings(), box->GetValue()}; }
}  // namespace

wxBEGIN_EVENT_TABLE(nwOutputPanel, wxPanel)
  EVT_COMBOBOX(kProfileBoxId, nwOutputPanel::OnProfileSelected)
wxEND_EVENT_TABLE()

nwOutputPanel::nwOutputPanel(wxWindow* parent, wxWindowID id, const wxPoint& position,
                             const wxSize& size)
    : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
  // The controls must exist before LoadSettings, which writes into them through the member
  // pointers.
  BuildLayout();
  LoadSettings();
  // Bound handlers run before the dialog's own table; the connection ends
  // with the page.
  if (wxWindow* dialog = wxGetTopLevelParent(this))
    dialog->Bind(wxEVT_BUTTON, &nwOutputPanel::OnDialogOk, this, wxID_OK);
}

nwOutputPanel::~nwOutputPanel() = default;

// Creates the controls without their stored values; ShowState and LoadSettings fill them. The
// switches with the sound choices sit above the profile box with its two columns of settings.
void nwOutputPanel::BuildLayout() {
  auto* main = new wxBoxSizer(wxVERTICAL);

  auto* switches = new wxStaticBoxSizer(wxVERTICAL, this, ::GetLabel("Switch"));
  cursorCheck = new wxCheckBox(this, wxID_ANY, ::GetLabel("Draw the mouse cursor when recording."),
                               wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  audioCheck = new wxCheckBox(this, wxID_ANY, ::GetLabel("Output the audio when recording."),
                              wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  switches->Add(FromDIP(8), FromDIP(8));
  switches->Add(cursorCheck);
  switches->Add(FromDIP(8), FromDIP(8));
  switches->Add(audioCheck);
  switches->Add(FromDIP(8), FromDIP(8));
  // What is heard, through which microphone, and when the take begins: a
  // column of labels beside a column of controls, under the switch that
  // turns all sound off.
  auto* choices = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
  // The grid fills its two columns from left to right, so each call must add exactly two cells; a
  // missing one would shift the rows below it.
  auto addRow = [this, choices](const char* label, wxSizer* control) {
    choices->Add(new wxStaticText(this, wxID_ANY, ::GetLabel(label)), 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(control, 0, wxALIGN_CENTER_VERTICAL);
  };
  wxArrayString sources;
  // The entries follow kSoundSourceOptions, so a selection in this list is also an index into that
  // table. ReadControls and EnableMicrophoneChoice rely on it.
  for (const SoundSourceOption& option : kSoundSourceOptions)
    sources.push_back(::GetLabel(option.label));
  soundChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(kChoiceWidth, -1)), sources,
                             0, wxDefaultValidator, "soundChoice");
  soundChoice->Bind(wxEVT_CHOICE, &nwOutputPanel::OnSoundSourceChosen, this);
  // Asked for once and kept, since ShowState builds the microphone list anew from these names. An
  // input plugged in later is not listed until another page is made.
  inputNames = AudioClock::InputDeviceNames();
  microphoneChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(kChoiceWidth, -1)),
                                  MicrophoneOptions(inputNames, wxString()), 0, wxDefaultValidator,
                                  "microphoneChoice");
  auto* soundRow = new wxBoxSizer(wxHORIZONTAL);
  soundRow->Add(soundChoice);
  addRow("Sound:", soundRow);
  auto* microphoneRow = new wxBoxSizer(wxHORIZONTAL);
  microphoneRow->Add(microphoneChoice);
  addRow("Microphone:", microphoneRow);
  // A delay between Start and the take, so that menus and the dialog are
  // gone from its first picture.
  auto* delayRow = new wxBoxSizer(wxHORIZONTAL);
  startDelay = new wxSpinCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, 0, kMaxStartDelay, 0, "startDelay");
  delayRow->Add(startDelay, 0, wxALIGN_CENTER_VERTICAL);
  delayRow->Add(new wxStaticText(this, wxID_ANY, ::GetLabel("s")), 0,
                wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(4));
  addRow("Start after:", delayRow);
  switches->Add(choices);
  switches->Add(FromDIP(8), FromDIP(8));

  auto* profile = new wxStaticBoxSizer(wxVERTICAL, this, ::GetLabel("Profile"));
  profileBox = new wxComboBox(this, kProfileBoxId, wxString(), wxDefaultPosition, FromDIP(wxSize(360, -1)),
                              wxArrayString(), 0, wxDefaultValidator, "comboBox");
  profile->Add(FromDIP(10), FromDIP(10));
  profile->AddStretchSpacer(1);
  profile->Add(profileBox);

  // Video labels and boxes, then audio labels and boxes. Each label is
  // centred on its box: GTK boxes are much taller than a line of text, so
  // fixed spacers between the labels would let them drift off their boxes.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The first pass places settings 0 to 3 and the second 4 to 7, each in its own grid, so the two
  // columns size their labels independently.
  for (size_t half = 0; half < 2; ++half) {
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
    for (size_t i = half * kColumnSize; i < (half + 1) * kColumnSize; ++i) {
      grid->Add(new wxStaticText(this, wxID_ANY, ::GetLabel(kOutputSettings[i].label)), 0,
                wxALIGN_CENTER_VERTICAL);
      settingBoxes[i] = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition,
                                       FromDIP(wxSize(kSettingBoxWidth, -1)), wxArrayString(), 0,
                                       wxDefaultValidator, "comboBox");
      grid->Add(settingBoxes[i]);
    }
    if (half == 1) row->Add(FromDIP(8), FromDIP(8));
    row->Add(grid, 0, wxTOP, FromDIP(10));
  }
  profile->Add(row);

  main->Add(switches, 0, wxEXPAND | wxALL, FromDIP(10));
  main->Add(profile, 0, wxEXPAND | wxALL, FromDIP(10));
  SetSizerAndFit(main);
}

// Leaves out the start delay, which SaveSettings reads from its control. Texts are taken as they
// stand, checked or not.
OutputPageState nwOutputPanel::ReadControls() const {
  OutputPageState state;
  state.drawCursor = cursorCheck->GetValue();
  state.recordAudio = audioCheck->GetValue();
  const int source = soundChoice->GetSelection();
  state.soundSource = source == wxNOT_FOUND
                          ? SoundSource::Microphone
                          : kSoundSourceOptions[static_cast<size_t>(source)].source;
  // The first entry is the default input, stored as no name.
  const int microphone = microphoneChoice->GetSelection();
  // Testing for more than 0 also covers wxNOT_FOUND, which is -1, so no selection counts as the
  // default input too.
  state.microphone = microphone > 0 ? microphoneChoice->GetString(microphone) : wxString();
  state.profile = ReadBox(profileBox);
  for (size_t i = 0; i < kOutputSettingCount; ++i) state.boxes[i] = ReadBox(settingBoxes[i]);
  return state;
}

void nwOutputPanel::ShowState(const OutputPageState& state) {
  cursorCheck->SetValue(state.drawCursor);
  audioCheck->SetValue(state.recordAudio);
  soundChoice->SetSelection(static_cast<int>(SoundSourceIndex(state.soundSource)));
  // The list depends on the state as well as on the inputs. With the one input "USB" and a stored
  // "Webcam" it is Default, USB, Webcam, and entry 2 gets selected below.
  const wxArrayString microphones = MicrophoneOptions(inputNames, state.microphone);
  if (microphoneChoice->GetStrings() != microphones) microphoneChoice->Set(microphones);
  const int chosen =
      state.microphone.empty() ? 0 : microphones.Index(ShownMicrophone(inputNames, state.microphone));
  microphoneChoice->SetSelection(chosen == wxNOT_FOUND ? 0 : chosen);
  // Selecting from code sends no choice event, so OnSoundSourceChosen does not run and the
  // microphone list must be brought in step here.
  EnableMicrophoneChoice();
  ShowBox(profileBox, state.profile);
  for (size_t i = 0; i < kOutputSettingCount; ++i) ShowBox(settingBoxes[i], state.boxes[i]);
}

void nwOutputPanel::LoadSettings() {
  // Fetched first, because both loading and the later profile lookups use this pointer. It may be
  // null, which the functions it is passed to accept.
  profiles = OutputProfiles(GetProfileManager(NWAppPref::GetInstance()->GetProfilesFolder()));
  ShowState(LoadOutputState(*NWAppPref::GetInstance(), profiles));
  // A stored delay outside the control's range is brought to the nearest end: -5 shows as 0.
  startDelay->SetValue(
      std::clamp(NWAppPref::GetInstance()->GetPrefInteger("StartDelay"), 0, kMaxStartDelay));
}

// Stores what the boxes hold at this moment. After an accepted OK that is the tidied text
// CheckSetting put there.
void nwOutputPanel::SaveSettings() {
  SaveOutputState(ReadControls(), profiles, *NWAppPref::GetInstance());
  NWAppPref::GetInstance()->SetPrefInteger("StartDelay", startDelay->GetValue());
}

// Lists the names afresh and shows the last one, but leaves the eight setting boxes as they are;
// ApplyProfile is what changes those.
void nwOutputPanel::FillProfileNames() {
  profiles = OutputProfiles(GetProfileManager(NWAppPref::GetInstance()->GetProfilesFolder()));
  OutputPageState state = ReadControls();
  ::FillProfileNames(state, profiles);
  ShowState(state);
}

// Starts from what is on the page, so switches, sound choices and settings the profile does not
// define keep their present values. The leading :: below is needed to reach the free function,
// which this member's name hides.
void nwOutputPanel::ApplyProfile(const NWProfile* profile) {
  if (!profile) return;
  OutputPageState state = ReadControls();
  ::ApplyProfile(state, profile);
  ShowState(state);
}

void nwOutputPanel::OnProfileSelected(wxCommandEvent&) {
  ApplyProfile(ProfileForSelection(profiles, profileBox->GetValue()));
}

bool nwOutputPanel::CheckSetting(size_t setting,
                                 std::optional<wxString> (*accept)(const wxString&),
                                 const wxString& problem) {
  wxComboBox* box = settingBoxes[setting];
  // This tests whether there is a value, not whether it has text: an accepted empty string passes,
  // and only nullopt is a refusal.
  const std::optional<wxString> accepted = accept(box->GetValue());
  if (accepted) {
    if (*accepted != box->GetValue()) box->ChangeValue(*accepted);
    return true;
  }
  // The message comes first: it brings this page to the front and waits for the user, so the focus
  // and the selection are set on a visible box once the message is closed.
  ShowProblem(problem);
  box->SetFocus();
  box->SelectAll();
  return false;
}

bool nwOutputPanel::CheckResolution() {
  return CheckSetting(kResolutionSetting, AcceptedResolution,
                      wxString::Format(::GetLabel(kResolutionMessage), kMaxFrameSide));
}

bool nwOutputPanel::CheckFrameRate() {
  return CheckSetting(
      kFrameRateSetting, AcceptedFrameRate,
      wxString::Format(::GetLabel(kFrameRateMessage), kMinFrameRate, kMaxFrameRate));
}

bool nwOutputPanel::CheckProfile() {
  // A name that matches no profile is not malformed and passes; SaveOutputState then stores "avi"
  // as its extension.
  const NWProfile* malformed = MalformedChosenProfile(ReadControls(), profiles);
  if (!malformed) return true;
  const wxString message =
      wxString::Format(::GetLabel(kMalformedProfileMessage), malformed->GetName());
  // Also in the output: the file needs mending, which may be asked for later.
  platform::LogLine(message.utf8_string(), platform::LogEcho::ToStderr);
  ShowProblem(message);
  profileBox->SetFocus();
  return false;
}

void nwOutputPanel::ShowProblem(const wxString& message) {
  // In the preferences dialog another page may be the one showing.
  if (auto* book = dynamic_cast<wxBookCtrlBase*>(GetParent())) {
    // FindPage may not know this panel even though the parent is a book, hence the test before
    // switching pages. With any other parent the cast gives null and only the message is shown.
    const int page = book->FindPage(this);
    if (page != wxNOT_FOUND) book->SetSelection(page);
  }
  ShowMessageBox(message, wxGetTopLevelParent(this));
}

void nwOutputPanel::OnSoundSourceChosen(wxCommandEvent& event) {
  EnableMicrophoneChoice();
  // Lets handlers further up still see the choice.
  event.Skip();
}

// Uses the same fallback as ReadControls, Microphone when nothing is selected, so the list is
// enabled in step with what would be stored. Disabling it keeps its selection, which is still
// saved.
void nwOutputPanel::EnableMicrophoneChoice() {
  const int source = soundChoice->GetSelection();
  const SoundSource chosen = source == wxNOT_FOUND
                                 ? SoundSource::Microphone
                                 : kSoundSourceOptions[static_cast<size_t>(source)].source;
  microphoneChoice->Enable(chosen == SoundSource::Microphone ||
                           chosen == SoundSource::MicrophoneAndDesktop);
}

void nwOutputPanel::OnDialogOk(wxCommandEvent& event) {
  // Skipping lets the dialog go on to store the pages and close.
  if (CheckResolution() && CheckFrameRate() && CheckProfile()) event.Skip();
}
