/*
 * Shows the dialogs before and after a recording and turns stored preferences, measured figures
 * and trim results into their texts. The start dialog checks the set length, stores it with the
 * output choices and then calls its start callback, whose answer decides whether it closes. The
 * stop dialog copies the preferences once, adds the recording's figures and builds its rows from
 * that copy, so the copy must be complete before the layout. A trim works on a thread of its own
 * and reports through CallAfter, which keeps the controls on the user-interface thread.
 */
#include "ui/record_info.h"

#include "settings/take_timing.h"
#include "ui/message_box.h"

#include <wx/textctrl.h>

#include <initializer_list>

#include "engine/recording_source.h"
#include "platform/desktop.h"
#include "settings/app_pref.h"
#include "ui/output_panel.h"
#include "ui/theme_manager.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {
// Window ids of the stop dialog's buttons, which its event table matches; kFinish is its escape id
// as well.
enum StopButton { kFinish = 0, kViewRecorded = 1, kPreview = 2, kTrim = 3 };
// The longest cut a field takes: a day.
const double kLongestCut = 86400;

wxString Plain(NWAppPref& prefs, const char* key, const char* fallback) {
  return prefs.GetText(key, kPreferencesSection, fallback, false);
}

// The label is the English text and also the key that ::GetLabel looks up. The leading :: matters
// inside the dialogs' methods, where wxWindow::GetLabel would hide the global function.
wxButton* MakeButton(wxWindow* parent, int id, const char* label) {
  return new wxButton(parent, id, ::GetLabel(label), wxDefaultPosition, wxDefaultSize, 0,
                      wxDefaultValidator, "button");
}
}  // namespace

// `frames` stays empty here: it comes from the recording's figures, which the stop dialog's
// constructor adds.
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
  // The fallback "None" holds no separator, so the folder comes out empty and the dialog leaves
  // out its Folder row.
  v.folder = MovieFolderShown(v.currentMovie);
  if (platform::FileExists(v.currentMovie)) {
    const wxULongLong bytes = wxFileName::GetSize(v.currentMovie);
    // When the size cannot be read the text stays empty, as for a missing file, and the dialog
    // makes no Size row.
    if (bytes != wxInvalidSize) v.size = FileSizeText(static_cast<int64_t>(bytes.GetValue()));
  }
  return v;
}

wxString MovieNameShown(const wxString& moviePath) {
  return moviePath.AfterLast(platform::PathSeparator()[0]);
}

wxString MovieFolderShown(const wxString& moviePath) {
  const wxChar separator = platform::PathSeparator()[0];
  // Tested first because BeforeLast gives empty text both for "take.mp4", which has no folder, and
  // for "/take.mp4", whose folder is the root.
  if (moviePath.Find(separator) == wxNOT_FOUND) return wxString();
  const wxString folder = moviePath.BeforeLast(separator);
  // A movie in the root folder.
  return folder.empty() ? wxString(separator) : folder;
}

wxString ResolutionShown(const wxString& stored, int width, int height) {
  // Without a known frame size the stored text stands alone. Otherwise "Auto" with 1920 and 1080
  // gives "Auto (1920x1080)", while a stored "1920x1080" is not repeated.
  if (width <= 0 || height <= 0) return stored;
  const wxString made = wxString::Format("%dx%d", width, height);
  return stored == made ? stored : stored + " (" + made + ")";
}

// Checks each character before converting, since ToCDouble alone would also take signs and
// exponents. " 1,5 " becomes 1.5; "-1" and "1e3" fail at the first character that is neither digit
// nor point, "1.2.3" at its second point. The result is therefore never negative.
std::optional<double> ParseCutSeconds(const wxString& text) {
  wxString number = text;
  number.Trim(true).Trim(false);
  if (number.empty()) return 0.0;
  // A comma is a decimal point here, not a thousands separator: "1,000" is one second.
  number.Replace(",", ".");
  bool point = false, digits = false;
  for (wxUniChar c : number) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
    } else {
      return std::nullopt;
    }
  }
  double seconds = 0;
  // A lone "." passes the loop but has no digit. Exactly 86400 is still taken. ToCDouble reads the
  // point the same way in every locale.
  if (!digits || !number.ToCDouble(&seconds) || seconds > kLongestCut) return std::nullopt;
  return seconds;
}

// The cuts named are those asked for in `request`; what the trim really did comes from `result`.
wxString TrimOutcomeText(const TrimRequest& request, const TrimResult& result) {
  switch (result.outcome) {
    case TrimOutcome::Trimmed: {
      wxString text = wxString::Format(::GetLabel("Cut %g s off the start and %g s off the end."),
                                       request.cutAtStart, request.cutAtEnd);
      // A start within half a millisecond of the cut counts as exact. With 1 s asked and
      // startsEarly at 0.4, the added sentence says 0.40 s.
      if (result.startsEarly > 0.0005)
        text += " " + wxString::Format(::GetLabel("It starts %.2f s before the cut, at the key "
                                                  "picture there (Exact cuts where asked)."),
                                       result.startsEarly);
      return text;
    }
    case TrimOutcome::NothingToCut:
      return ::GetLabel("Nothing to cut: both are 0 s.");
    case TrimOutcome::Cancelled:
      return ::GetLabel("The trim was cancelled; the movie is as it was.");
    default:
      return wxString::Format(::GetLabel("Cannot trim the movie: %s. It is as it was."),
                              wxString::FromUTF8(result.problem));
  }
}

// A 400x300 window on a 1920x1080 area at (0, 0) goes to (760, 390). Adding left and top keeps it
// on its own screen when the area starts elsewhere. A window larger than the area gets an origin
// left of or above it.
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
  // Created before BuildLayout, which puts it in the sizer; as the first child it also comes first
  // in the Tab order.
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
  // 650 and 512 are sizer proportions, not pixels: the length field's part gets 650 shares of the
  // spare width and each button 512.
  buttons->Add(length, 650, wxALIGN_CENTER_VERTICAL);
  buttons->Add(MakeButton(this, wxID_CANCEL, "Cancel"), 512);
  buttons->Add(FromDIP(5), FromDIP(5));
  wxButton* start = MakeButton(this, wxID_OK, "Start");
  start->SetDefault();
  buttons->Add(start, 512);
  main->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(10));
  main->Add(FromDIP(10), FromDIP(10));

  SetSizerAndFit(main);
  // Return then starts the recording at once, without the focus landing in the output page first.
  start->SetFocus();
}

// A modal dialog has to be left through EndModal, a modeless one through Destroy. The code is
// wxID_OK after Cancel too, so it does not tell a caller whether a recording was started;
// `onStart` does.
void nwStartRecordInfo::CloseInfoDialog() {
  if (IsModal())
    EndModal(wxID_OK);
  else
    Destroy();
}

// Stores nothing and takes nothing back: choices saved by an earlier Start that could not begin
// recording remain.
void nwStartRecordInfo::OnCancel(wxCommandEvent&) { CloseInfoDialog(); }

// The length is checked before anything is stored, so a mistyped one leaves the preferences as
// they were. An empty `onStart` counts as success and the dialog closes.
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
  // Comes after both the set length and the output page have been stored, so that this write takes
  // them in.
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
  EVT_BUTTON(kPreview, nwStopRecordInfo::OnPreview)
  EVT_BUTTON(kTrim, nwStopRecordInfo::OnTrim)
  EVT_CLOSE(nwStopRecordInfo::OnClose)
wxEND_EVENT_TABLE()

nwStopRecordInfo::nwStopRecordInfo(wxWindow* parent, const RecordingFigures& figures,
                                   double cutAtEnd, std::function<void()> onViewRecorded,
                                   std::function<void()> onPreview)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      values(ReadStopRecordValues(*NWAppPref::GetInstance())),
      cutAtEnd(cutAtEnd),
      onViewRecorded(std::move(onViewRecorded)),
      onPreview(std::move(onPreview)) {
  // Must precede BuildLayout, which copies these texts into labels.
  values.frames = FrameFiguresText(figures.frames, figures.repeated, figures.dropped);
  values.resolution = ResolutionShown(values.resolution, figures.width, figures.height);
  SetTitle(::GetLabel("Stop Record"));
  BuildLayout();
}

nwStopRecordInfo::~nwStopRecordInfo() = default;

void nwStopRecordInfo::BuildLayout() {
  auto* main = new wxBoxSizer(wxVERTICAL);
  // Returns the value's control, so that the size and duration can be changed after a trim; the
  // other rows stay as built.
  auto row = [&](const char* label, const wxString& value, int flags) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, ::GetLabel(label)));
    auto* shown = new wxStaticText(this, wxID_ANY, value);
    line->Add(shown, 0, wxLEFT, FromDIP(4));
    main->Add(line, 0, flags, FromDIP(10));
    return shown;
  };
  auto separator = [&] {
    main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(400, -1)), wxLI_HORIZONTAL),
              0, wxEXPAND | wxALL, FromDIP(10));
  };
  // No wxTOP: the gap above a row is the bottom border of the one before.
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
  if (!values.folder.empty()) row("Folder:", values.folder, below);
  // `sizeShown` stays null when there is no size, which OnTrimmed has to allow for.
  if (!values.size.empty()) sizeShown = row("Size:", values.size, below);
  durationShown = row("Recorded Duration:", values.duration, below);
  if (!values.frames.empty()) row("Recorded Frames:", values.frames, below);
  separator();

  // The trim, before the buttons: Tab from them reaches its fields first.
  auto* cut = new wxBoxSizer(wxHORIZONTAL);
  auto field = [&](double seconds) {
    // %g follows the current locale and may write a decimal comma, which ParseCutSeconds reads
    // back.
    auto* text = new wxTextCtrl(this, wxID_ANY, wxString::Format("%g", seconds), wxDefaultPosition,
                                FromDIP(wxSize(60, -1)), 0, wxDefaultValidator, "text");
    return text;
  };
  auto words = [&](const char* label) {
    cut->Add(new wxStaticText(this, wxID_ANY, ::GetLabel(label)), 0,
             wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(4));
  };
  words("Cut the first");
  cutStartField = field(0);
  cut->Add(cutStartField, 0, wxALIGN_CENTER_VERTICAL);
  words("s and the last");
  cutEndField = field(cutAtEnd);
  cut->Add(cutEndField, 0, wxALIGN_CENTER_VERTICAL);
  words("s");
  exactCut = new wxCheckBox(this, wxID_ANY, ::GetLabel("Exact"), wxDefaultPosition, wxDefaultSize,
                            0, wxDefaultValidator, "check");
  exactCut->SetToolTip(
      ::GetLabel("Cut the start exactly where asked: the first pictures are "
                 "encoded again (slower). Otherwise the movie starts at the key "
                 "picture before the cut."));
  cut->Add(exactCut, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(6));
  trimButton = MakeButton(this, kTrim, "Trim");
  cut->Add(trimButton, 0, wxALIGN_CENTER_VERTICAL);
  main->Add(cut, 0, below, FromDIP(6));
  // A line's height from the start, so that the dialog need not grow for it.
  trimState = new wxStaticText(this, wxID_ANY, " ");
  main->Add(trimState, 0, below, FromDIP(10));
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
  // No button here has the id wxID_CANCEL or wxID_OK, which Escape looks for by default.
  SetEscapeId(kFinish);
}

void nwStopRecordInfo::CloseInfoDialog() {
  if (IsModal())
    EndModal(wxID_OK);
  else
    Destroy();  // deleted at the next idle time, after the handler returns
}

void nwStopRecordInfo::OnFinish(wxCommandEvent&) { CloseInfoDialog(); }

// Reading the member after closing works because neither EndModal nor Destroy deletes the dialog
// before this handler has returned.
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

// Only the trim's controls are locked; Finish and the other buttons still work while a trim runs.
// The list names its type because the four pointers differ in theirs.
void nwStopRecordInfo::EnableTrim(bool enable) {
  for (wxWindow* control :
       std::initializer_list<wxWindow*>{cutStartField, cutEndField, exactCut, trimButton})
    control->Enable(enable);
}

void nwStopRecordInfo::OnTrim(wxCommandEvent&) {
  const std::optional<double> start = ParseCutSeconds(cutStartField->GetValue());
  const std::optional<double> end = ParseCutSeconds(cutEndField->GetValue());
  // Tests for a missing value, not for zero, so a cut of 0 passes.
  if (!start || !end) {
    // When both are wrong, the start field is pointed out first.
    wxTextCtrl* wrong = start ? cutEndField : cutStartField;
    ShowMessageBox(::GetLabel("The cuts take seconds from 0, such as 1 or 0.5."), this);
    wrong->SetFocus();
    wrong->SelectAll();
    return;
  }
  TrimRequest request;
  request.moviePath = std::string(values.currentMovie.utf8_str());
  request.cutAtStart = *start;
  request.cutAtEnd = *end;
  request.method = exactCut->GetValue() ? TrimMethod::Exact : TrimMethod::Quick;
  // The callbacks come on the trim's thread; the dialog outlives them (its
  // trim member waits for the thread), and CallAfter brings them here.
  const bool started = trim.Start(
      request,
      [this](double done) {
        // The cast drops the fraction: 0.995 shows as 99%, so 100% appears only at the very end.
        CallAfter([this, done] {
          ShowTrimState(
              wxString::Format(::GetLabel("Trimming... %d%%"), static_cast<int>(done * 100)));
        });
      },
      [this, request](const TrimResult& result) {
        // `result` is copied into the queued call, because the reference may be gone by the time
        // the call runs.
        CallAfter([this, request, result] { OnTrimmed(request, result); });
      });
  if (!started) return;
  // Even a trim that ends at once cannot overtake these two lines: its queued calls wait until
  // this handler has returned, so the controls are not left disabled.
  EnableTrim(false);
  ShowTrimState(::GetLabel("Trimming..."));
}

// The order counts: SetLabel replaces the text, Wrap breaks it to the present width, and Fit then
// adjusts the dialog. Fitting before wrapping would let a long message widen the window.
void nwStopRecordInfo::ShowTrimState(const wxString& text) {
  trimState->SetLabel(text);
  trimState->Wrap(GetClientSize().x - 20);
  GetSizer()->Fit(this);
}

void nwStopRecordInfo::OnTrimmed(const TrimRequest& request, const TrimResult& result) {
  // Done for every outcome, so that a failed or cancelled trim can be tried again with the same
  // numbers.
  EnableTrim(true);
  if (result.outcome == TrimOutcome::Trimmed) {
    // The figures are the movie's as it is now; a second trim cuts from it.
    values.duration = FormatDuration(static_cast<long>(result.seconds));
    // The same key ReadStopRecordValues reads. The cast above keeps whole seconds only: 59.9
    // counts as 59.
    NWAppPref::GetInstance()->SetPref("Duration", values.duration);
    durationShown->SetLabel(values.duration);
    if (sizeShown) sizeShown->SetLabel(FileSizeText(result.bytes));
    // Left as they were, the old numbers would be cut off once more at the next press.
    cutStartField->SetValue("0");
    cutEndField->SetValue("0");
  }
  // Comes last, so that its Fit also covers the changed labels. It uses the request as started,
  // since the fields now read 0.
  ShowTrimState(TrimOutcomeText(request, result));
}
