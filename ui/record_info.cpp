#include "ui/record_info.h"

#include "settings/take_timing.h"
#include "ui/message_box.h"

#include <wx/textctrl.h>

#include "engine/recording_source.h"
#include "platform/desktop.h"
#include "settings/app_pref.h"
#include "ui/output_panel.h"
#include "ui/theme_manager.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {
enum StopButton { kFinish = 0, kViewRecorded = 1, kPreview = 2 };

wxString Plain(NWAppPref& prefs, const char* key, const char* fallback) {
  return prefs.GetText(key, kPreferencesSection, fallback, false);
}

wxButton* MakeButton(wxWindow* parent, int id, const char* label) {
  return new wxButton(parent, id, ::GetLabel(label), wxDefaultPosition, wxDefaultSize, 0,
                      wxDefaultValidator, "button");
}
}  // namespace

StopRecordValues ReadStopRecordValues(NWAppPref& prefs) {
  StopRecordValues v;
  v.profileName = Plain(prefs, "ProfileName", "Unknown");
  v.resolution = Plain(prefs, "Resolution", "Auto");
  v.framerate = Plain(prefs, "Framerate", "");
  v.bitrate = Plain(prefs, "Bitrate", "");
  v.aspect = Plain(prefs, "Aspect", "");
  v.audioCodec = Plain(prefs, "AudioCodec", "");
  v.audioBitrate = Plain(prefs, "AudioBitrate", "");
  v.sample = Plain(prefs, "Sample", "");
  v.channels = Plain(prefs, "Channels", "");
  v.duration = Plain(prefs, "Duration", "00:00:00");
  v.currentMovie = prefs.GetText("CurrentMovie", kPreferencesSection, "None", true);
  return v;
}

wxString MovieNameShown(const wxString& moviePath) {
  return moviePath.AfterLast(platform::PathSeparator()[0]);
}

wxPoint CentredOrigin(const platform::Rect& area, const wxSize& size) {
  // C++ integer division already truncates toward zero.
  return wxPoint(area.left + (area.width - size.x) / 2, area.top + (area.height - size.y) / 2);
}

// ---- start dialog ----

wxBEGIN_EVENT_TABLE(nwStartRecordInfo, wxDialog)
  EVT_BUTTON(wxID_CANCEL, nwStartRecordInfo::OnCancel)
  EVT_BUTTON(wxID_OK, nwStartRecordInfo::OnStart)
wxEND_EVENT_TABLE()

wxString StartDialogTitle(int captureMode) {
  switch (captureMode) {
    case RecordRegion:
      return ::GetLabel("Record Region");
    case RecordWindow:
      return ::GetLabel("Record Window");
    default:
      return ::GetLabel("Record Screen");
  }
}

nwStartRecordInfo::nwStartRecordInfo(wxWindow* parent, int captureMode,
                                     const platform::Rect& source, std::function<bool()> onStart)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      onStart(std::move(onStart)) {
  outputPanel = new nwOutputPanel(this, wxID_ANY);
  // Titled with the command that opened it, so that the window list and
  // the window manager say what it is for.
  SetTitle(StartDialogTitle(captureMode));
  BuildLayout(source);
}

nwStartRecordInfo::~nwStartRecordInfo() = default;

void nwStartRecordInfo::BuildLayout(const platform::Rect& source) {
  auto* main = new wxBoxSizer(wxVERTICAL);

  auto* tips = new wxStaticBoxSizer(wxVERTICAL, this, ::GetLabel("Tips:"));
  tips->Add(
      new wxStaticText(this, wxID_ANY, ::GetLabel("Select a best resolution for the source.")));
  tips->Add(new wxStaticText(this, wxID_ANY, ::GetLabel("Wrong resolution may result in crash.")));
  tips->Add(new wxStaticText(this, wxID_ANY,
                             wxString::Format(::GetLabel("Current source resolution:(%d x %d)"),
                                              source.width, source.height)));

  auto* length = new wxBoxSizer(wxHORIZONTAL);
  stopAfter = new wxTextCtrl(
      this, wxID_ANY,
      FormatTakeLength(*ParseTakeLength(NWAppPref::GetInstance()->GetPref("StopAfter"))),
      wxDefaultPosition, FromDIP(wxSize(110, -1)), 0, wxDefaultValidator, "stopAfter");
  stopAfter->SetHint("hh:mm:ss");
  length->Add(new wxStaticText(this, wxID_ANY, ::GetLabel("Stop after:")), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
  length->Add(stopAfter, 0, wxALIGN_CENTER_VERTICAL);
  stopAfter->SetToolTip(::GetLabel("Empty: the take runs until you stop it."));

  main->Add(outputPanel, 0);
  main->Add(tips, 0, wxEXPAND | wxALL, FromDIP(10));

  // The set length sits left of the buttons: a row of its own would make the
  // dialog too tall for a 720-pixel screen.
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(length, 650, wxALIGN_CENTER_VERTICAL);
  buttons->Add(MakeButton(this, wxID_CANCEL, "Cancel"), 512);
  buttons->Add(FromDIP(5), FromDIP(5));
  wxButton* start = MakeButton(this, wxID_OK, "Start");
  start->SetDefault();
  buttons->Add(start, 512);
  main->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(10));
  main->Add(FromDIP(10), FromDIP(10));

  SetSizerAndFit(main);
  start->SetFocus();
}

void nwStartRecordInfo::CloseInfoDialog() {
  if (IsModal())
    EndModal(wxID_OK);
  else
    Destroy();
}

void nwStartRecordInfo::OnCancel(wxCommandEvent&) { CloseInfoDialog(); }

void nwStartRecordInfo::OnStart(wxCommandEvent&) {
  const std::optional<int> length = ParseTakeLength(stopAfter->GetValue());
  if (!length) {
    ShowMessageBox(::GetLabel("\"Stop after\" takes a length such as 00:05:00 (hours, minutes "
                              "and seconds), or nothing for a take that runs until you stop it."),
                   this);
    stopAfter->SetFocus();
    stopAfter->SelectAll();
    return;
  }
  NWAppPref::GetInstance()->SetPref("StopAfter", FormatTakeLength(*length));
  // The recording control reads the output preferences when it starts.
  outputPanel->SaveSettings();
  NWAppPref::GetInstance()->SavePreferences();
  // When the recording cannot start the user has been told why; the dialog
  // stays, with its choices, to change them or to cancel.
  if (onStart && !onStart()) return;
  CloseInfoDialog();
}

// ---- stop dialog ----

wxBEGIN_EVENT_TABLE(nwStopRecordInfo, wxDialog)
  EVT_BUTTON(kFinish, nwStopRecordInfo::OnFinish)
  EVT_BUTTON(kViewRecorded, nwStopRecordInfo::OnViewRecorded)
  EVT_BUTTON(kPreview, nwStopRecordInfo::OnPreview) EVT_CLOSE(nwStopRecordInfo::OnClose)
wxEND_EVENT_TABLE()

wxString FrameFiguresText(int64_t frames, int repeated, int dropped) {
  wxString text = wxString::Format("%lld frames", static_cast<long long>(frames));
  if (repeated > 0 || dropped > 0)
    text += wxString::Format(", %d repeated, %d dropped", repeated, dropped);
  return text;
}

nwStopRecordInfo::nwStopRecordInfo(wxWindow* parent, const wxString& frameFigures,
                                   std::function<void()> onViewRecorded,
                                   std::function<void()> onPreview)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      values(ReadStopRecordValues(*NWAppPref::GetInstance())),
      onViewRecorded(std::move(onViewRecorded)),
      onPreview(std::move(onPreview)) {
  values.frames = frameFigures;
  SetTitle(::GetLabel("Stop Record"));
  BuildLayout();
}

nwStopRecordInfo::~nwStopRecordInfo() = default;

void nwStopRecordInfo::BuildLayout() {
  auto* main = new wxBoxSizer(wxVERTICAL);
  auto row = [&](const char* label, const wxString& value, int flags) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, ::GetLabel(label)));
    line->Add(new wxStaticText(this, wxID_ANY, value), 0, wxLEFT, FromDIP(4));
    main->Add(line, 0, flags, FromDIP(10));
  };
  auto separator = [&] {
    main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(400, -1)), wxLI_HORIZONTAL),
              0, wxEXPAND | wxALL, FromDIP(10));
  };
  const int below = wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM;

  row("Profile Name:", values.profileName, wxEXPAND | wxALL);
  separator();
  row("Resolution:", values.resolution, below);
  row("Framerate:", values.framerate, below);
  row("Bitrate:", values.bitrate, below);
  row("Aspect:", values.aspect, below);
  row("Audio Codec:", values.audioCodec, below);
  row("Audio Bitrate:", values.audioBitrate, below);
  row("Sample:", values.sample, below);
  row("Channels:", values.channels, below);
  separator();
  row("Recorded Movie Path:", MovieNameShown(values.currentMovie), below);
  row("Recorded Duration:", values.duration, below);
  if (!values.frames.empty()) row("Recorded Frames:", values.frames, below);
  separator();

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(MakeButton(this, kViewRecorded, "View Recorded"), 512, wxRIGHT, FromDIP(10));
  wxButton* finish = MakeButton(this, kFinish, "Finish");
  buttons->Add(finish, 512, wxRIGHT, FromDIP(10));
  buttons->Add(MakeButton(this, kPreview, "Preview"), 512);
  main->Add(buttons, 0, below, FromDIP(10));

  SetSizerAndFit(main);
  // Return and Escape just finish; the other two buttons start programs.
  finish->SetDefault();
  finish->SetFocus();
  SetEscapeId(kFinish);
}

void nwStopRecordInfo::CloseInfoDialog() {
  if (IsModal())
    EndModal(wxID_OK);
  else
    Destroy();  // deleted at the next idle time, after the handler returns
}

void nwStopRecordInfo::OnFinish(wxCommandEvent&) { CloseInfoDialog(); }

void nwStopRecordInfo::OnViewRecorded(wxCommandEvent&) {
  CloseInfoDialog();
  if (onViewRecorded) onViewRecorded();
}

void nwStopRecordInfo::OnPreview(wxCommandEvent&) {
  CloseInfoDialog();
  if (onPreview) onPreview();
}

// A modeless dialog would only be hidden by the default close handling and
// then live until the program ends.
void nwStopRecordInfo::OnClose(wxCloseEvent&) { CloseInfoDialog(); }
