#include "tray/tray_icon.h"

#include "capture/editor_window.h"
#include "capture/region_snapshot.h"
#include "capture/text_copy.h"
#include "engine/movie_trim.h"
#include "engine/recording_figures.h"
#include "platform/desktop.h"
#include "platform/file_notice.h"
#include "platform/log.h"
#include "platform/screen_cast.h"
#include "platform/window_focus.h"
#include "settings/app_pref.h"
#include "settings/take_timing.h"
#include "tray/tray_menu.h"
#include "ui/about_dialog.h"
#include "ui/countdown_window.h"
#include "ui/message_box.h"
#include "ui/monitor_place.h"
#include "ui/preferences_dialog.h"
#include "ui/record_info.h"
#include "ui/theme_manager.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notifmsg.h>
#include <wx/time.h>
#include <wx/utils.h>

// The generic message box builds on the toolkit's own.
#include <wx/generic/msgdlgg.h>

#include <algorithm>

namespace {
const int kBlinkTimerId = 0;
const int kCountdownTimerId = 2;
const int kSnapshotTimerId = 3;
// The toolkit's tray icon sets its tooltip anew with every picture, and GTK
// then waits its hover delay (half a second) again before it shows the
// tooltip: a faster blink would keep the take's figures from ever showing.
const int kTooltipBlinkMs = 600;
// The preference that keeps the region of the last drag (RegionText).
const char kLastRegionKey[] = "LastRegion";

// A picture that does not read is fatal as a missing one is; should the
// program go on, the tray shows the toolkit's built-in icon, never nothing.
wxIcon LoadTrayIcon(const char* pictureName) {
  wxIcon icon;
  const wxBitmap picture = GetPicture(pictureName);
  if (picture.IsOk()) icon.CopyFromBitmap(picture);
  return icon.IsOk() ? icon : wxArtProvider::GetIcon(wxART_MISSING_IMAGE, wxART_OTHER, {22, 22});
}

// The start dialog while it is open (it is modal), else null.
nwStartRecordInfo* openStartDialog = nullptr;

// The most recently opened of our modal dialogs that is still shown, or null.
wxDialog* OpenModalDialog() {
  wxDialog* found = nullptr;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->IsModal() && dialog->IsShown()) found = dialog;
  }
  return found;
}

// One modal dialog of ours at a time: a command that would open another one
// (a second start dialog, Preferences over the start dialog and their two
// Output pages) brings the open one to the front instead, so that the user
// sees what is waiting for an answer. Running the command once the dialog
// closes was not chosen: a window that appears long after its command,
// perhaps after a recording was started, would surprise more than help.
bool FrontModalDialogInstead(NWTaskBarIcon& tray) {
  wxDialog* dialog = OpenModalDialog();
  if (!dialog) return false;
  tray.BringToForeground(dialog);
  return true;
}
}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(NWTaskBarIcon, wxTaskBarIcon)
  EVT_TASKBAR_LEFT_DOWN(NWTaskBarIcon::OnTrayClick)
  EVT_TASKBAR_RIGHT_DOWN(NWTaskBarIcon::OnTrayClick)
  EVT_MENU(ID_CAPTURE_SCREEN, NWTaskBarIcon::OnCaptureScreen)
  EVT_MENU(ID_CAPTURE_REGION, NWTaskBarIcon::OnCaptureRegion)
  EVT_MENU(ID_CAPTURE_WINDOW, NWTaskBarIcon::OnCaptureWindow)
  EVT_MENU(ID_CAPTURE_SCROLLING, NWTaskBarIcon::OnCaptureScrolling)
  EVT_MENU(ID_CAPTURE_TEXT, NWTaskBarIcon::OnCaptureText)
  EVT_MENU(ID_CAPTURE_LAST_REGION, NWTaskBarIcon::OnCaptureLastRegion)
  EVT_MENU(ID_RECORD_SCREEN, NWTaskBarIcon::OnRecordScreen)
  EVT_MENU(ID_RECORD_REGION, NWTaskBarIcon::OnRecordRegion)
  EVT_MENU(ID_RECORD_WINDOW, NWTaskBarIcon::OnRecordWindow)
  EVT_MENU(ID_RECORD_LAST_REGION, NWTaskBarIcon::OnRecordLastRegion)
  EVT_MENU(ID_STOP_RECORD, NWTaskBarIcon::OnStopRecord)
  EVT_MENU(ID_PAUSE_RECORD, NWTaskBarIcon::OnPauseRecord)
  EVT_MENU(ID_VIEW_RECORDED, NWTaskBarIcon::OnOpenMovieFolder)
  EVT_MENU(ID_VIEW_SNAPSHOT, NWTaskBarIcon::OnOpenSnapshotFolder)
  EVT_MENU(ID_EDIT_PICTURE, NWTaskBarIcon::OnEditPicture)
  EVT_MENU(ID_EDIT_CLIPBOARD, NWTaskBarIcon::OnEditClipboard)
  EVT_MENU(ID_PREFERENCES, NWTaskBarIcon::OnPreferences)
  EVT_MENU(ID_QUIT, NWTaskBarIcon::OnTrayQuit)
  EVT_MENU(ID_HOMEPAGE, NWTaskBarIcon::OnHomepage)
  EVT_MENU(ID_ABOUT, NWTaskBarIcon::OnAbout)
  EVT_TIMER(kBlinkTimerId, NWTaskBarIcon::OnSessionTimer)
  EVT_TIMER(kCountdownTimerId, NWTaskBarIcon::OnSessionTimer)
  EVT_TIMER(kSnapshotTimerId, NWTaskBarIcon::OnSnapshotTimer)
wxEND_EVENT_TABLE()

NWTaskBarIcon::NWTaskBarIcon()
    : countdownTimer(this, kCountdownTimerId),
      blinkTimer(this, kBlinkTimerId),
      snapshotTimer(this, kSnapshotTimerId),
      session(*NWAppPref::GetInstance(), *this, engine) {
  // clang-format on
  // Before anything is saved: a first start has no config.plist yet.
  const bool firstStart = !platform::FileExists(NWAppPref::GetInstance()->GetConfigPath());
  SetSnapshotListener([this](const SnapshotTaken& taken) { OnSnapshotTaken(taken); });
  SetTextCopyNotes([this](const wxString& title, const wxString& text) {
    Notify(text, wxICON_INFORMATION, title);
  });
  statusItem = platform::StatusItem::Create("lumivex-screen-recorder", [this](int command) {
    // Through the toolkit's own queue, so that what the command leaves for
    // the idle time (a closed window's deletion, the end of the main loop)
    // happens as after a click in the tray.
    CallAfter([this, command] {
      wxCommandEvent event(wxEVT_MENU, command);
      ProcessEvent(event);
    });
  });
  if (statusItem) {
    statusItem->SetMenu(StatusMenuEntries(*GetTrayMenu()));
    // Without a panel that shows status items, nothing of the program would
    // be seen: the user learns why at once. The item appears by itself if a
    // panel starts later.
    if (!statusItem->Hosted()) {
      CallAfter([this] {
        ShowEngineMessage(wxString::Format(
            "This desktop's panel shows no status icons, so the menu of %s has nowhere to "
            "appear.\n\nOn GNOME, turn on the extension \"AppIndicator and KStatusNotifierItem "
            "Support\" (in the Extensions application; Debian's package "
            "gnome-shell-extension-appindicator). On other desktops, add status icon "
            "(StatusNotifierItem or AppIndicator) support to the panel. The icon then appears by "
            "itself.",
            NWAppPref::GetInstance()->GetProductName()));
      });
    }
  }
  // Copies that trims cut short by a kill left beside the movies; no trim
  // runs before the first stop dialog of this program.
  const int leftovers =
      RemoveTrimLeftovers(std::string(NWAppPref::GetInstance()->GetMovieFolder().utf8_str()));
  if (leftovers > 0)
    platform::LogLine("Removed " + std::to_string(leftovers) +
                      " copies that unfinished trims left");
  normalIcon = LoadTrayIcon("StatusItem");
  lightIcon = LoadTrayIcon("StatusItemLight");
  ShowStatus(session.Status());
  if (firstStart) GreetFirstStart();
}

NWTaskBarIcon::~NWTaskBarIcon() {
  // A scrolling capture still running keeps nothing.
  scrolling.reset();
  NWAppPref::GetInstance()->SavePreferences();
  // The take is finished while everything it shows still exists; no stop
  // dialog is shown at the end of the program.
  session.Quit();
  SetSnapshotListener({});
  SetTextCopyNotes({});
  countdownTimer.Stop();
  blinkTimer.Stop();
  snapshotTimer.Stop();
  statusItem.reset();
  RemoveIcon();
}

void NWTaskBarIcon::ShowIcon(bool light, const wxString& tooltip) {
  // Set again, the same tooltip would only be hidden and wait the hover delay.
  if (shownIcon && shownIcon->first == light && shownIcon->second == tooltip) return;
  shownIcon = std::make_pair(light, tooltip);
  if (statusItem) {
    // Status items have no tooltip: the title names the program and its state.
    statusItem->SetIcon(GetImagePath(light ? "StatusItemLight" : "StatusItem").utf8_string(),
                        tooltip.BeforeFirst('\n').utf8_string());
    return;
  }
  SetIcon(wxBitmapBundle(light ? lightIcon : normalIcon), tooltip);
}

void NWTaskBarIcon::ShowStatus(const SessionStatus& status) {
  // The menu changes only with the take's pause state: a menu changed while
  // it is open loses the row the user (or a test's keys) went to.
  const int pauseRow = (status.pauseEnabled ? 1 : 0) | (status.paused ? 2 : 0);
  if (pauseRow != shownPauseRow) UpdateMenuState(status.pauseEnabled, status.paused);
  shownPauseRow = pauseRow;
  shownStatus = status;
  wxString tooltip = status.tooltip;
  if (snapshotSecondsLeft > 0) {
    // First, so that a status item's title says it.
    const wxString waiting = NWAppPref::GetInstance()->GetProductName() +
                             wxString::Format(": snapshot in %d s", snapshotSecondsLeft);
    tooltip = session.IsRecording() ? waiting + "\n" + tooltip : waiting;
  }
  // A running scrolling capture says how far it got first.
  ShowIcon(status.lightIcon, scrollingLine.empty() ? tooltip : scrollingLine + "\n" + tooltip);
}

void NWTaskBarIcon::ShowScrollStatus(const wxString& line) {
  if (line == scrollingLine) return;
  scrollingLine = line;
  ShowStatus(shownStatus);
}

void NWTaskBarIcon::ScrollCaptureEnded() {
  // Not from inside the control's own call.
  CallAfter([this] { scrolling.reset(); });
}

void NWTaskBarIcon::OnCaptureScrolling(wxCommandEvent&) {
  // The command again (or its hot key) ends the capture that runs.
  if (scrolling) return scrolling->Stop();
  if (session.TellIfBusy()) return;
  OpenOverlay(CaptureScrolling, {},
              [this](wxWindow*, const platform::Rect& area, platform::WindowId) {
                // Begun once the overlay has left the screen.
                CallAfter([this, area] { StartScrollingCapture(area); });
              });
}

void NWTaskBarIcon::StartScrollingCapture(const platform::Rect& area) {
  if (scrolling || area.width < 2 || area.height < 2) return;
  ScrollCaptureControl::Host& host = *this;
  scrolling = std::make_unique<ScrollCaptureControl>(host, *NWAppPref::GetInstance(), area);
  scrolling->Start();
}

void NWTaskBarIcon::Post(std::function<void()> work) { CallAfter(std::move(work)); }

void NWTaskBarIcon::StartTimer(SessionTimer timer, int milliseconds, bool once) {
  wxTimer& clock = timer == SessionTimer::Countdown ? countdownTimer : blinkTimer;
  if (timer == SessionTimer::Blink && !statusItem)
    milliseconds = std::max(milliseconds, kTooltipBlinkMs);
  clock.Start(milliseconds, once ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
}

void NWTaskBarIcon::StopTimer(SessionTimer timer) {
  (timer == SessionTimer::Countdown ? countdownTimer : blinkTimer).Stop();
}

void NWTaskBarIcon::OnSessionTimer(wxTimerEvent& event) {
  session.OnTimer(event.GetId() == kCountdownTimerId ? SessionTimer::Countdown
                                                     : SessionTimer::Blink);
}

void NWTaskBarIcon::Notify(const wxString& text, int flags, const wxString& noteTitle) {
  const wxString product = NWAppPref::GetInstance()->GetProductName();
  const wxString title = noteTitle.empty() ? product : noteTitle;
  if (statusItem && statusItem->ShowMessage(title.utf8_string(), text.utf8_string())) {
    // What the user was told, for a report made later (as message boxes do).
    platform::LogLine("Message: " + text.utf8_string());
    return;
  }
  // Where the item carries the messages, the toolkit's notifications would
  // put up a second icon whose hidden window outlives Quit.
  if (!statusItem || !statusItem->ShowsMessages()) {
    wxNotificationMessage note(title, text);
    note.SetFlags(flags);
    if (note.Show(wxNotificationMessage::Timeout_Auto)) return;
  }
  ShowEngineMessage(title == product ? text : title + ": " + text);
}

void NWTaskBarIcon::GreetFirstStart() {
  if (!statusItem || !statusItem->ShowsMessages()) return;
  // The program has no window, and Windows puts a new icon out of sight
  // (in the notification area's overflow): the first start says where the
  // program is.
  CallAfter([this] {
    const wxString product = NWAppPref::GetInstance()->GetProductName();
    const wxString text =
        product +
        " is running: its menu is on its icon in the notification area. If the icon is "
        "not in sight, click the arrow beside the clock; drag the icon onto the taskbar to "
        "keep it there.";
    if (statusItem && statusItem->ShowMessage(product.utf8_string(), text.utf8_string()))
      platform::LogLine("Message: " + text.utf8_string());
    else
      platform::LogLine("The first start's note could not be shown: the icon is not there");
  });
}

bool NWTaskBarIcon::AskYesNo(const wxString& question) {
  PointerMonitorMessageDialog box(DialogParent(), question, "Message",
                                  wxYES_NO | wxNO_DEFAULT | wxCENTRE);
  return box.ShowModal() == wxID_YES;
}

void NWTaskBarIcon::OnTrayClick(wxTaskBarIconEvent&) {
  wxMenu* menu = GetTrayMenu();
  // While a modal dialog runs, the toolkit silently drops the command chosen
  // in a menu that the tray icon pops up. Popped up by the dialog itself, the
  // menu hands the choice back here, and it runs as from the tray.
  if (wxDialog* dialog = OpenModalDialog()) {
    const int chosen = dialog->GetPopupMenuSelectionFromUser(*menu);
    if (chosen == wxID_NONE) return;
    wxCommandEvent command(wxEVT_MENU, chosen);
    ProcessEvent(command);
    return;
  }
  PopupMenu(menu);
}

void NWTaskBarIcon::OnCaptureScreen(wxCommandEvent&) { CaptureAfterDelay(ID_CAPTURE_SCREEN); }
void NWTaskBarIcon::OnCaptureRegion(wxCommandEvent&) { CaptureAfterDelay(ID_CAPTURE_REGION); }
void NWTaskBarIcon::OnCaptureWindow(wxCommandEvent&) { CaptureAfterDelay(ID_CAPTURE_WINDOW); }
void NWTaskBarIcon::OnCaptureLastRegion(wxCommandEvent&) {
  CaptureAfterDelay(ID_CAPTURE_LAST_REGION);
}

void NWTaskBarIcon::OnCaptureText(wxCommandEvent&) { CaptureAfterDelay(ID_CAPTURE_TEXT); }

void NWTaskBarIcon::CaptureAfterDelay(int command) {
  const int delay = commandLineDelay.value_or(
      std::clamp(NWAppPref::GetInstance()->GetPrefInteger("StartDelay"), 0, kMaxStartDelay));
  commandLineDelay.reset();
  if (delay <= 0) return RunCapture(command);
  // A second capture command while one waits takes its place.
  snapshotCommand = command;
  snapshotSecondsLeft = delay;
  snapshotTimer.Start(1000);
  ShowStatus(session.Status());
}

void NWTaskBarIcon::OnSnapshotTimer(wxTimerEvent&) {
  if (snapshotSecondsLeft <= 0) return snapshotTimer.Stop();
  if (--snapshotSecondsLeft > 0) return ShowStatus(session.Status());
  snapshotTimer.Stop();
  ShowStatus(session.Status());
  RunCapture(snapshotCommand);
}

void NWTaskBarIcon::RunCapture(int command) {
  switch (command) {
    case ID_CAPTURE_SCREEN:
      return OpenOverlay(CaptureScreen);
    case ID_CAPTURE_REGION:
      return OpenOverlay(CaptureRegion);
    case ID_CAPTURE_WINDOW:
      if (!platform::Capabilities().listWindows) {
        if (session.TellIfBusy()) return;
        Tell("Windows cannot be picked in this session: drag the region to capture instead.");
        return OpenOverlay(CaptureRegion);
      }
      return OpenOverlay(CaptureWindow);
    case ID_CAPTURE_TEXT:
      return OpenOverlay(CaptureText);
    case ID_CAPTURE_LAST_REGION:
      if (const std::optional<platform::Rect> region = LastRegion())
        return CaptureRegionAgain(*region);
      // None yet: the region dragged now is the last one from then on.
      return OpenOverlay(CaptureRegion);
    default:
      return;
  }
}

std::optional<platform::Rect> NWTaskBarIcon::LastRegion() const {
  std::optional<platform::Rect> region =
      ParseRegionText(NWAppPref::GetInstance()->GetPref(kLastRegionKey));
  if (!region) return std::nullopt;
  // A monitor unplugged since may have taken it with it.
  const platform::Rect shown =
      platform::Intersect(*region, platform::CurrentDesktopLayout().Area());
  if (shown.width < 1 || shown.height < 1) return std::nullopt;
  return region;
}

void NWTaskBarIcon::KeepLastRegion(const platform::Rect& region) {
  if (region.width < 1 || region.height < 1) return;
  NWAppPref::GetInstance()->SetPref(kLastRegionKey, RegionText(region));
}

void NWTaskBarIcon::CaptureRegionAgain(const platform::Rect& region) {
  if (!platform::ScreenPicturesAskDesktop()) return SaveRegionPicture(GrabRegion(region), region);
  if (OverlayIsOpen() || session.TellIfBusy()) return;
  session.AskForPicture(
      platform::AskScreenPicture([this, region](platform::ScreenPictureAnswer answer) {
        session.PictureAnswered();
        if (answer.outcome != platform::ScreenPictureAnswer::Outcome::Taken)
          return OnScreenPicture(CaptureRegion, {}, {}, answer);
        SaveRegionPicture(
            CutRegion(answer.picture, platform::CurrentDesktopLayout().Area(), region), region);
      }));
}

void NWTaskBarIcon::SaveRegionPicture(const wxBitmap& picture, const platform::Rect& region) {
  if (!picture.IsOk())
    return ShowEngineMessage("No picture of the region could be taken from the screen.");
  NWAppPref* prefs = NWAppPref::GetInstance();
  wxString path, problem;
  const wxImage image = picture.ConvertToImage();
  if (!WriteSnapshotFile(
          image, SnapshotFormatFor(image, SnapshotFormatOf(prefs->GetPref(kSnapshotFormatKey))),
          prefs->GetSnapshotFolder(), MakeTimestamp(), path, problem)) {
    const wxString text = SnapshotNotSavedText(path, problem);
    platform::LogLine(std::string(text.utf8_str()), platform::LogEcho::ToStderr);
    return ShowEngineMessage(text);
  }
  ReportSnapshot({CaptureRegion, region, path});
}

void NWTaskBarIcon::OnSnapshotTaken(const SnapshotTaken& taken) {
  if (taken.mode == CaptureRegion) KeepLastRegion(taken.region);
  if (!taken.path.empty()) TellSaved(taken.path, false);
}

void NWTaskBarIcon::TellSaved(const wxString& path, bool movie) {
  const wxFileName file(path);
  if (!file.FileExists()) return;
  const wxString folder = file.GetPath();
  const wxULongLong size = file.GetSize();
  const wxString sizeText =
      size == wxInvalidSize ? wxString() : FileSizeText(static_cast<int64_t>(size.GetValue()));
  platform::FileNotice notice;
  notice.appName = NWAppPref::GetInstance()->GetProductName().utf8_string();
  notice.summary = GetLabel(movie ? "Movie saved" : "Snapshot saved").utf8_string();
  notice.body = (file.GetFullName() + "\n" + wxString::Format(GetLabel("in %s"), folder) +
                 (sizeText.empty() ? wxString() : "\n" + sizeText))
                    .utf8_string();
  notice.openFileLabel = GetLabel(movie ? "Play" : "Open").utf8_string();
  notice.openFolderLabel = GetLabel("Open Folder").utf8_string();
  // Where no notification can be shown, the note the program gives otherwise.
  const wxString told =
      wxString::Format(GetLabel(movie ? "Movie saved as %s" : "Snapshot saved as %s"), path) +
      (sizeText.empty() ? wxString() : " (" + sizeText + ")");
  platform::ShowFileNotice(
      notice, statusItem.get(),
      [this, path, folder, movie](platform::FileNoticeAction action) {
        if (action == platform::FileNoticeAction::OpenFolder)
          return ReportIfNotStarted(platform::OpenWithDefaultHandler(folder));
        if (movie)
          return ReportIfNotStarted(
              platform::StartProgramOnFile(NWAppPref::GetInstance()->GetPref("Player"), path));
        ReportIfNotStarted(platform::OpenWithDefaultHandler(path));
      },
      [this, told] { Tell(told); });
}

void NWTaskBarIcon::RunCommandLine(int command, const wxString& file,
                                   std::optional<int> delaySeconds) {
  if (command == 0) {
    Tell(NWAppPref::GetInstance()->GetProductName() + " is already running");
    return;
  }
  if (command == ID_EDIT_PICTURE && !file.empty()) {
    EditPictureFile(DialogParent(), file);
    return;
  }
  commandLineDelay = delaySeconds;
  wxCommandEvent event(wxEVT_MENU, command);
  ProcessEvent(event);
  commandLineDelay.reset();  // a command that was no capture leaves it unused
}

void NWTaskBarIcon::OpenOverlay(int mode, std::function<void()> afterPause,
                                RecordingSourceChosen onChosen) {
  if (!platform::ScreenPicturesAskDesktop())
    return RunScreenOverlay(DialogParent(), mode, afterPause, std::move(onChosen));
  if (OverlayIsOpen() || session.TellIfBusy()) return;
  session.AskForPicture(platform::AskScreenPicture(
      [this, mode, afterPause, onChosen](platform::ScreenPictureAnswer answer) {
        session.PictureAnswered();
        OnScreenPicture(mode, afterPause, onChosen, answer);
      }));
}

void NWTaskBarIcon::OnScreenPicture(int mode, std::function<void()> afterPause,
                                    RecordingSourceChosen onChosen,
                                    platform::ScreenPictureAnswer& answer) {
  using Outcome = platform::ScreenPictureAnswer::Outcome;
  switch (answer.outcome) {
    case Outcome::Taken:
      return RunScreenOverlay(DialogParent(), mode, afterPause, std::move(onChosen),
                              &answer.picture);
    case Outcome::Declined:
      return;  // the user closed the desktop's question: nothing to tell
    case Outcome::Unanswered:
      return ShowEngineMessage(wxString::Format(
          "You did not answer the desktop's question within %d s, so no picture of the screen "
          "was taken.",
          answer.secondsAllowed));
    case Outcome::Failed:
      return ShowEngineMessage(wxString::Format("No picture of the screen could be taken: %s.",
                                                wxString::FromUTF8(answer.error)));
    case Outcome::Refused:
      break;
  }
  const wxString refused =
      "The desktop refused to give a picture of the screen, so nothing was captured.";
  if (!answer.refusalKept) return ShowEngineMessage(refused);
  PointerMonitorMessageDialog box(
      DialogParent(),
      refused +
          "\n\nThe desktop remembers this refusal and refuses every later capture without "
          "asking. GNOME keeps the answer to its question \"Allow Applications to Take "
          "Screenshots?\" for all programs that are not sandboxed, and its Settings do not show "
          "it. Choose \"Ask Again\" to have the desktop ask you now.",
      "Message", wxYES_NO | wxYES_DEFAULT | wxCENTRE);
  box.SetYesNoLabels("Ask Again", "Close");
  if (box.ShowModal() != wxID_YES) return;
  std::string why;
  if (!platform::ForgetScreenPictureRefusal(&why))
    return ShowEngineMessage(
        wxString::Format("The desktop's refusal cannot be undone: %s.", wxString::FromUTF8(why)));
  OpenOverlay(mode, std::move(afterPause), std::move(onChosen));
}

void NWTaskBarIcon::OnStartupPass() {
  // The pass warms up the direct screen grab; where pictures come from the
  // desktop instead, it would only ask the desktop for one at every start.
  if (!platform::Capabilities().grabDirectly) return;
  RunScreenOverlay(DialogParent(), StartupPass);
}

void NWTaskBarIcon::OnRecordScreen(wxCommandEvent&) {
  if (FrontModalDialogInstead(*this) || !session.RecordCommand()) return;
  // The screen is the monitor the user is on: the one under the pointer.
  // Where the desktop shares the screen, it is the monitor the desktop
  // shares, which fills the whole shared picture.
  const platform::DesktopLayout layout = platform::CurrentDesktopLayout();
  session.SetSourceRect(platform::ScreenCast::Needed() ? layout.Area() : PointerMonitor(layout));
  session.SetCaptureMode(RecordScreen);
  ShowStartDialog(DialogParent());
}

// The overlay hands over the rectangle (and window) and shows the start dialog.
void NWTaskBarIcon::OnRecordRegion(wxCommandEvent&) {
  if (FrontModalDialogInstead(*this) || !session.RecordCommand()) return;
  OpenOverlay(
      RecordRegion, [this] { session.SetCaptureMode(RecordRegion); },
      [this](wxWindow* overlay, const platform::Rect& region, platform::WindowId) {
        KeepLastRegion(region);
        session.SetSourceRect(region);
        ShowStartDialog(overlay);
      });
}

void NWTaskBarIcon::OnRecordLastRegion(wxCommandEvent& event) {
  if (FrontModalDialogInstead(*this) || !session.RecordCommand()) return;
  const std::optional<platform::Rect> region = LastRegion();
  // None yet: the region dragged now is the last one from then on.
  if (!region) return OnRecordRegion(event);
  session.SetCaptureMode(RecordRegion);
  session.SetSourceRect(*region);
  ShowStartDialog(DialogParent());
}

void NWTaskBarIcon::OnRecordWindow(wxCommandEvent&) {
  if (FrontModalDialogInstead(*this) || !session.RecordCommand()) return;
  if (!platform::Capabilities().listWindows) {
    if (platform::ScreenCast::OffersWindows()) {
      // The desktop asks the user for the window when the recording starts.
      session.SetSourceRect(platform::CurrentDesktopLayout().Area());
      session.SetSourceWindow(0);
      session.SetCaptureMode(RecordWindow);
      return ShowStartDialog(DialogParent());
    }
    Tell("Windows cannot be picked in this session: drag the region to record instead.");
    wxCommandEvent region(wxEVT_MENU, ID_RECORD_REGION);
    return OnRecordRegion(region);
  }
  OpenOverlay(
      RecordWindow, [this] { session.SetCaptureMode(RecordWindow); },
      [this](wxWindow* overlay, const platform::Rect& region, platform::WindowId window) {
        session.SetSourceRect(region);
        session.SetSourceWindow(window);
        ShowStartDialog(overlay);
      });
}

void NWTaskBarIcon::OnStopRecord(wxCommandEvent&) {
  // A snapshot waiting its delay is cancelled first.
  if (snapshotSecondsLeft > 0) {
    snapshotTimer.Stop();
    snapshotSecondsLeft = 0;
    return ShowStatus(session.Status());
  }
  session.Stop();
}

void NWTaskBarIcon::OnPauseRecord(wxCommandEvent&) { session.TogglePause(); }

void NWTaskBarIcon::UpdateMenuState(bool pauseEnabled, bool paused) {
  wxMenu* menu = GetTrayMenu();
  menu->Enable(ID_PAUSE_RECORD, pauseEnabled);
  menu->SetLabel(ID_PAUSE_RECORD, GetLabel(paused ? "Resume Record" : "Pause Record"));
  if (statusItem) statusItem->SetMenu(StatusMenuEntries(*menu));
}

void NWTaskBarIcon::ShowCountdown(int seconds, const platform::Rect& around) {
  if (!countdown) {
    countdown = new CountdownWindow(DialogParent(), [this] { session.Stop(); });
    countdown->ShowSecondsLeft(seconds);
    countdown->Move(CentredOn(around, countdown->GetSize()));
    countdown->ShowWithoutActivating();
    return;
  }
  countdown->ShowSecondsLeft(seconds);
}

void NWTaskBarIcon::CloseCountdown() {
  if (!countdown) return;
  countdown->Hide();
  countdown->Destroy();
  countdown = nullptr;
}

void NWTaskBarIcon::ShowMarkers(const platform::Rect& around) {
  markers.Show(DialogParent(), around);
}

void NWTaskBarIcon::ShowStopDialog(const RecordingFigures& figures) {
  // Where the stop is a click in the desktop's panel (Wayland), that click is
  // the take's end: its last half second is offered as the cut.
  auto* info = new nwStopRecordInfo(  // deletes itself when closed
      DialogParent(), figures, DefaultCutAtEnd(platform::ScreenCast::Needed()),
      [this] {
        wxCommandEvent none;
        OnOpenMovieFolder(none);
      },
      [this] { PlayCurrentMovie(); });
  info->Move(CentredOnPointerMonitor(info->GetSize()));
  info->Show();
  BringToForeground(info);
  TellSaved(NWAppPref::GetInstance()->GetPref("CurrentMovie"), true);
}

bool NWTaskBarIcon::SourceDialogOpen() { return openStartDialog || OverlayIsOpen(); }

void NWTaskBarIcon::OnOpenMovieFolder(wxCommandEvent&) {
  ReportIfNotStarted(platform::OpenWithDefaultHandler(NWAppPref::GetInstance()->GetMovieFolder()));
}

void NWTaskBarIcon::OnOpenSnapshotFolder(wxCommandEvent&) {
  ReportIfNotStarted(
      platform::OpenWithDefaultHandler(NWAppPref::GetInstance()->GetSnapshotFolder()));
}

void NWTaskBarIcon::OnEditPicture(wxCommandEvent&) {
  if (FrontModalDialogInstead(*this)) return;
  wxFileDialog choose(DialogParent(), GetLabel("Edit Picture"),
                      NWAppPref::GetInstance()->GetSnapshotFolder(), wxEmptyString,
                      GetLabel("Pictures") +
                          "|*.png;*.PNG;*.bmp;*.BMP;*.jpg;*.JPG;*.jpeg;*.JPEG;*.gif;*.GIF;*.tif;"
                          "*.TIF;*.tiff;*.TIFF|" +
                          GetLabel("All Files") + "|*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  choose.Move(CentredOnPointerMonitor(choose.GetSize()));
  if (choose.ShowModal() != wxID_OK) return;
  EditPictureFile(DialogParent(), choose.GetPath());
}

void NWTaskBarIcon::OnEditClipboard(wxCommandEvent&) { EditClipboardPicture(DialogParent()); }

void NWTaskBarIcon::OnPreferences(wxCommandEvent&) {
  if (FrontModalDialogInstead(*this)) return;
  NWPropertySheetDialog dialog(DialogParent(), wxID_ANY, GetLabel("Preferences"), [this] {
    if (host) host->ReloadHotKeys();
  });
  dialog.Move(CentredOnPointerMonitor(dialog.GetSize()));
  dialog.ShowModal();
}

void NWTaskBarIcon::OnAbout(wxCommandEvent&) {
  if (FrontModalDialogInstead(*this)) return;
  nwAbout dialog(DialogParent());
  dialog.Move(CentredOnPointerMonitor(dialog.GetSize()));
  dialog.ShowModal();
}

void NWTaskBarIcon::OnTrayQuit(wxCommandEvent& event) {
  // Ending the program under a running modal dialog would pull its windows
  // away beneath it; the dialog is answered first.
  if (FrontModalDialogInstead(*this)) return;
  // An editor holding what was saved nowhere asks first; a No keeps the
  // program running.
  if (!NWEditorFrame::CloseAll()) return;
  // Saved here, while a message can still be shown, rather than only at
  // the teardown.
  NWAppPref* prefs = NWAppPref::GetInstance();
  if (!prefs->SavePreferences()) ShowEngineMessage(prefs->SaveFailureReason());
  if (host) host->QuitProgram();
}

void NWTaskBarIcon::OnHomepage(wxCommandEvent&) {
  ReportIfNotStarted(
      platform::OpenWithDefaultHandler(NWAppPref::GetInstance()->GetProductInfo().homepage));
}

void NWTaskBarIcon::ShowStartDialog(wxWindow* parent) {
  if (openStartDialog) {
    BringToForeground(openStartDialog);
    return;
  }
  const RecordingSource& source = session.Source();
  nwStartRecordInfo dialog(parent, source.captureMode, source.rect,
                           [this] { return session.Start(); });
  dialog.Move(CentredOn(source.rect, dialog.GetSize()));
  openStartDialog = &dialog;
  dialog.ShowModal();
  openStartDialog = nullptr;
}

bool NWTaskBarIcon::BringToForeground(wxWindow* window) {
  if (!window) return false;
  auto* top = dynamic_cast<wxTopLevelWindow*>(window);
  if (top && top->IsIconized()) top->Iconize(false);
  if (top && top->IsActive()) return true;
  window->Raise();
  return platform::RequestWindowActivation(window->GetHandle());
}

void NWTaskBarIcon::PlayCurrentMovie() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  wxString player = prefs->GetPref("Player");
  wxString movie = prefs->GetPref("CurrentMovie");
  ReportIfNotStarted(platform::StartProgramOnFile(player, movie));
}

void NWTaskBarIcon::ShowEngineMessage(const wxString& text) { ShowMessageBox(text); }
