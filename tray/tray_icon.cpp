#include "tray/tray_icon.h"

#include "capture/screen_dialog.h"
#include "platform/desktop.h"
#include "platform/log.h"
#include "platform/screen_cast.h"
#include "platform/window_focus.h"
#include "settings/app_pref.h"
#include "settings/take_timing.h"
#include "tray/tray_menu.h"
#include "ui/about_dialog.h"
#include "ui/countdown.h"
#include "ui/float_dock.h"
#include "ui/message_box.h"
#include "ui/monitor_place.h"
#include "ui/preferences_dialog.h"
#include "ui/record_info.h"
#include "ui/theme_manager.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notifmsg.h>
#include <wx/time.h>
#include <wx/utils.h>

// The generic message box builds on the toolkit's own.
#include <wx/generic/msgdlgg.h>

namespace {
const int kBlinkTimerId = 0;
const int kMarkerTimerId = 1;
const int kCountdownTimerId = 2;
// The countdown's window is gone this long before the take's first picture.
const int kCountdownClearMs = 200;
const int kBlinkIntervalMs = 300;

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
  EVT_MENU(ID_RECORD_SCREEN, NWTaskBarIcon::OnRecordScreen)
  EVT_MENU(ID_RECORD_REGION, NWTaskBarIcon::OnRecordRegion)
  EVT_MENU(ID_RECORD_WINDOW, NWTaskBarIcon::OnRecordWindow)
  EVT_MENU(ID_STOP_RECORD, NWTaskBarIcon::OnStopRecord)
  EVT_MENU(ID_PAUSE_RECORD, NWTaskBarIcon::OnPauseRecord)
  EVT_MENU(ID_VIEW_RECORDED, NWTaskBarIcon::OnOpenMovieFolder)
  EVT_MENU(ID_VIEW_SNAPSHOT, NWTaskBarIcon::OnOpenSnapshotFolder)
  EVT_MENU(ID_PREFERENCES, NWTaskBarIcon::OnPreferences)
  EVT_MENU(ID_QUIT, NWTaskBarIcon::OnTrayQuit)
  EVT_MENU(ID_HOMEPAGE, NWTaskBarIcon::OnHomepage)
  EVT_MENU(ID_ABOUT, NWTaskBarIcon::OnAbout)
  EVT_TIMER(kBlinkTimerId, NWTaskBarIcon::OnBlinkTimer)
  EVT_TIMER(kMarkerTimerId, NWTaskBarIcon::OnMarkerTimer)
  EVT_TIMER(kCountdownTimerId, NWTaskBarIcon::OnCountdownTimer)
wxEND_EVENT_TABLE()

NWTaskBarIcon::NWTaskBarIcon()
    : blinkTimer(this, kBlinkTimerId),
      markerTimer(this, kMarkerTimerId),
      countdownTimer(this, kCountdownTimerId) {
  // clang-format on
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
  // Before anything is saved: a first start has no config.plist yet.
  const bool firstStart = !platform::FileExists(NWAppPref::GetInstance()->GetConfigPath());
  UpdateMenuState();
  normalIcon = LoadTrayIcon("StatusItem");
  lightIcon = LoadTrayIcon("StatusItemLight");
  ShowIcon(false);
  if (firstStart && statusItem && statusItem->ShowsMessages()) {
    // The program has no window, and Windows puts a new icon out of sight
    // (in the notification area's overflow): the first start says where
    // the program is.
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
  recordingControl.SetProblemHandler([this](RecordingProblem, const wxString& text) {
    // Clock thread: the user-interface thread shows it.
    CallAfter([this, text] { ShowRecordingProblem(text); });
  });
}

NWTaskBarIcon::~NWTaskBarIcon() {
  asking.reset();  // the desktop takes its question away
  countdownTimer.Stop();
  waitingCast.reset();
  NWAppPref::GetInstance()->SavePreferences();
  if (recording) {
    recording = false;
    recordingControl.StopRecording();
  }
  blinkTimer.Stop();
  markerTimer.Stop();
  statusItem.reset();
  RemoveIcon();
}

void NWTaskBarIcon::ShowIcon(bool light) {
  if (statusItem) {
    // Status items have no tooltip: the title names the program and its state.
    statusItem->SetIcon(GetImagePath(light ? "StatusItemLight" : "StatusItem").utf8_string(),
                        TooltipText().BeforeFirst('\n').utf8_string());
    return;
  }
  SetIcon(wxBitmapBundle(light ? lightIcon : normalIcon), TooltipText());
}

wxString NWTaskBarIcon::TooltipText() const {
  wxString text = NWAppPref::GetInstance()->GetProductName();
  if (asking) return text + ": waiting for your answer to the desktop's question";
  if (countdown) return text + wxString::Format(": recording starts in %d s", secondsLeft);
  if (!recording) return text;
  text += recordingControl.IsPaused() ? ": recording paused" : ": recording";
  RecordingFigures figures = recordingControl.Figures();
  text += "\n" + FrameFiguresText(figures.frames, figures.repeated, figures.dropped);
  if (!problemText.empty()) text += "\n" + problemText;
  return text;
}

void NWTaskBarIcon::ShowRecordingProblem(const wxString& text) {
  if (!recording) return;  // the stop has told the user already
  problemText = text;
  ShowIcon(false);
  Notify(text, wxICON_WARNING);
}

void NWTaskBarIcon::TellUser(const wxString& text) { Notify(text, wxICON_INFORMATION); }

void NWTaskBarIcon::Notify(const wxString& text, int flags) {
  const wxString title = NWAppPref::GetInstance()->GetProductName();
  if (statusItem && statusItem->ShowMessage(title.utf8_string(), text.utf8_string())) {
    // What the user was told, for a report made later (as message boxes do).
    platform::LogLine("Message: " + text.utf8_string());
    return;
  }
  if (!statusItem || !statusItem->ShowsMessages()) {
    wxNotificationMessage note(title, text);
    note.SetFlags(flags);
    if (note.Show(wxNotificationMessage::Timeout_Auto)) return;
  }
  ShowEngineMessage(text);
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

void NWTaskBarIcon::OnCaptureScreen(wxCommandEvent&) { OpenOverlay(CaptureScreen); }
void NWTaskBarIcon::OnCaptureRegion(wxCommandEvent&) { OpenOverlay(CaptureRegion); }
void NWTaskBarIcon::OnCaptureWindow(wxCommandEvent&) {
  if (!platform::Capabilities().listWindows) {
    if (TellIfAsking()) return;
    TellUser("Windows cannot be picked in this session: drag the region to capture instead.");
    return OpenOverlay(CaptureRegion);
  }
  OpenOverlay(CaptureWindow);
}

void NWTaskBarIcon::RunCommandLine(int command) {
  if (command == 0) {
    TellUser(NWAppPref::GetInstance()->GetProductName() + " is already running");
    return;
  }
  wxCommandEvent event(wxEVT_MENU, command);
  ProcessEvent(event);
}

void NWTaskBarIcon::OpenOverlay(int mode, std::function<void()> afterPause,
                                RecordingSourceChosen onChosen) {
  if (!platform::ScreenPicturesAskDesktop())
    return RunScreenOverlay(DialogParent(), mode, afterPause, std::move(onChosen));
  if (liveScreenDialog || TellIfAsking()) return;
  Asked(platform::AskScreenPicture(
      [this, mode, afterPause, onChosen](platform::ScreenPictureAnswer answer) {
        Answered();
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

bool NWTaskBarIcon::TellIfAsking() {
  if (countdown) {
    TellUser("A recording starts in a moment. Choose \"Stop Record\" to cancel it.");
    return true;
  }
  if (!asking) return false;
  TellUser(
      "The desktop is waiting for your answer to its question. Answer it first, or choose "
      "\"Stop Record\" to withdraw the question.");
  return true;
}

void NWTaskBarIcon::Asked(std::unique_ptr<platform::DesktopRequest> request) {
  asking = std::move(request);
  ShowIcon(false);  // the title says what the program waits for
}

void NWTaskBarIcon::Answered() {
  asking.reset();
  ShowIcon(false);
}
void NWTaskBarIcon::OnStartupPass() {
  // The pass warms up the direct screen grab; where pictures come from the
  // desktop instead, it would only ask the desktop for one at every start.
  if (!platform::Capabilities().grabDirectly) return;
  RunScreenOverlay(DialogParent(), StartupPass);
}

void NWTaskBarIcon::OnRecordScreen(wxCommandEvent&) {
  if (FrontModalDialogInstead(*this) || TellIfAsking()) return;
  // One recording at a time: a second record command offers to stop it.
  if (recording) return OfferToStopRecording();
  // The screen is the monitor the user is on: the one under the pointer.
  // Where the desktop shares the screen, it is the monitor the desktop
  // shares, which fills the whole shared picture.
  const platform::DesktopLayout layout = platform::CurrentDesktopLayout();
  const platform::Rect monitor =
      platform::ScreenCast::Needed() ? layout.Area() : PointerMonitor(layout);
  SetSourceRect(monitor.left, monitor.top, monitor.width, monitor.height);
  SetCaptureMode(RecordScreen);
  ShowStartDialog(DialogParent());
}

// The overlay hands over the rectangle (and window) and shows the start dialog.
void NWTaskBarIcon::OnRecordRegion(wxCommandEvent&) {
  if (FrontModalDialogInstead(*this) || TellIfAsking()) return;
  if (recording) return OfferToStopRecording();
  OpenOverlay(
      RecordRegion, [this] { SetCaptureMode(RecordRegion); },
      [this](wxWindow* overlay, const platform::Rect& region, platform::WindowId) {
        SetSourceRect(region.left, region.top, region.width, region.height);
        ShowStartDialog(overlay);
      });
}

void NWTaskBarIcon::OnRecordWindow(wxCommandEvent&) {
  if (FrontModalDialogInstead(*this) || TellIfAsking()) return;
  if (recording) return OfferToStopRecording();
  if (!platform::Capabilities().listWindows) {
    if (platform::ScreenCast::OffersWindows()) {
      // The desktop asks the user for the window when the recording starts.
      const platform::Rect desktop = platform::CurrentDesktopLayout().Area();
      SetSourceRect(desktop.left, desktop.top, desktop.width, desktop.height);
      SetSourceWindow(0);
      SetCaptureMode(RecordWindow);
      return ShowStartDialog(DialogParent());
    }
    TellUser("Windows cannot be picked in this session: drag the region to record instead.");
    wxCommandEvent region(wxEVT_MENU, ID_RECORD_REGION);
    return OnRecordRegion(region);
  }
  OpenOverlay(
      RecordWindow, [this] { SetCaptureMode(RecordWindow); },
      [this](wxWindow* overlay, const platform::Rect& region, platform::WindowId window) {
        SetSourceRect(region.left, region.top, region.width, region.height);
        SetSourceWindow(window);
        ShowStartDialog(overlay);
      });
}

void NWTaskBarIcon::OnStopRecord(wxCommandEvent&) {
  // Before a recording starts, the desktop's question is withdrawn and the
  // countdown cancelled.
  if (asking) return Answered();
  if (countdown || countdownTimer.IsRunning()) return CancelCountdown();
  EndRecording();
}

void NWTaskBarIcon::OnPauseRecord(wxCommandEvent&) {
  if (!recording) return;
  recordingControl.SetPaused(!recordingControl.IsPaused());
  UpdateMenuState();
  blinkPhase = false;
  ShowIcon(false);
}

void NWTaskBarIcon::UpdateMenuState() {
  wxMenu* menu = GetTrayMenu();
  menu->Enable(ID_PAUSE_RECORD, recording);
  menu->SetLabel(
      ID_PAUSE_RECORD,
      GetLabel(recording && recordingControl.IsPaused() ? "Resume Record" : "Pause Record"));
  if (statusItem) statusItem->SetMenu(StatusMenuEntries(*menu));
}

void NWTaskBarIcon::StartAfterDelay(std::unique_ptr<platform::ScreenCast> cast,
                                    const wxString& warning) {
  const int delay =
      std::clamp(NWAppPref::GetInstance()->GetPrefInteger("StartDelay"), 0, kMaxStartDelay);
  if (delay == 0) {
    StartRecordingWith(std::move(cast), warning);
    return;
  }
  waitingCast = std::move(cast);
  waitingWarning = warning;
  secondsLeft = delay;
  countdown = new nwCountdown(DialogParent(), [this] { CancelCountdown(); });
  countdown->ShowSecondsLeft(secondsLeft);
  countdown->Move(CentredOn(GetSourceRect(), countdown->GetSize()));
  countdown->ShowWithoutActivating();
  countdownTimer.Start(1000);
  ShowIcon(false);
}

void NWTaskBarIcon::OnCountdownTimer(wxTimerEvent&) {
  if (secondsLeft > 1) {
    countdown->ShowSecondsLeft(--secondsLeft);
    ShowIcon(false);
    return;
  }
  if (countdown) {
    // Gone from the screen before the take's first picture.
    countdown->Hide();
    countdown->Destroy();
    countdown = nullptr;
    secondsLeft = 0;
    countdownTimer.StartOnce(kCountdownClearMs);
    return;
  }
  StartRecordingWith(std::move(waitingCast), waitingWarning);
}

void NWTaskBarIcon::CancelCountdown() {
  countdownTimer.Stop();
  if (countdown) countdown->Destroy();
  countdown = nullptr;
  waitingCast.reset();
  ShowIcon(false);
}

void NWTaskBarIcon::OfferToStopRecording() {
  PointerMonitorMessageDialog box(DialogParent(), "A recording is running. Stop it now?", "Message",
                                  wxYES_NO | wxNO_DEFAULT | wxCENTRE);
  if (box.ShowModal() == wxID_YES) EndRecording();
}

void NWTaskBarIcon::OnOpenMovieFolder(wxCommandEvent&) {
  ReportIfNotStarted(platform::OpenWithDefaultHandler(NWAppPref::GetInstance()->GetMovieFolder()));
}

void NWTaskBarIcon::OnOpenSnapshotFolder(wxCommandEvent&) {
  ReportIfNotStarted(
      platform::OpenWithDefaultHandler(NWAppPref::GetInstance()->GetSnapshotFolder()));
}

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

void NWTaskBarIcon::SetSourceRect(int left, int top, int width, int height) {
  std::lock_guard<std::mutex> hold(sourceLock);
  source.rect = platform::Rect{left, top, width, height};
}

void NWTaskBarIcon::SetSourceWindow(platform::WindowId window) {
  std::lock_guard<std::mutex> hold(sourceLock);
  source.window = window;
}

void NWTaskBarIcon::SetCaptureMode(int mode) {
  std::lock_guard<std::mutex> hold(sourceLock);
  source.captureMode = mode;
}

int NWTaskBarIcon::GetCaptureMode() {
  std::lock_guard<std::mutex> hold(sourceLock);
  return source.captureMode;
}

platform::Rect NWTaskBarIcon::GetSourceRect() {
  std::lock_guard<std::mutex> hold(sourceLock);
  return source.rect;
}

RecordingSource NWTaskBarIcon::CurrentSource() {
  std::lock_guard<std::mutex> hold(sourceLock);
  return source;
}

void NWTaskBarIcon::FollowSourceWindow() {
  RecordingSource now = CurrentSource();
  if (now.captureMode != RecordWindow || now.window == 0 || !followConnection) return;
  std::optional<platform::Rect> rect = followConnection->WindowRect(now.window);
  if (!rect) {
    // The window is gone: the recording goes on (black), and the user is told once.
    if (!windowGoneTold.exchange(true)) {
      CallAfter([this] {
        ShowRecordingProblem(
            "The recorded window was closed. The recording goes on, but shows nothing more.");
      });
    }
    return;
  }
  {
    std::lock_guard<std::mutex> hold(sourceLock);
    if (source.rect == *rect) return;
    source.rect = *rect;
  }
  // Audio thread: the markers belong to the user-interface thread, and this
  // callback must never wait for it (the stop waits for the callback).
  if (!markerMovePending.exchange(true)) CallAfter(&NWTaskBarIcon::MoveCornerMarkers);
}

void NWTaskBarIcon::ShowStartDialog(wxWindow* parent) {
  if (openStartDialog) {
    BringToForeground(openStartDialog);
    return;
  }
  nwStartRecordInfo dialog(parent, GetCaptureMode(), GetSourceRect(),
                           [this] { return BeginRecording(); });
  dialog.Move(CentredOn(GetSourceRect(), dialog.GetSize()));
  openStartDialog = &dialog;
  dialog.ShowModal();
  openStartDialog = nullptr;
}

void NWTaskBarIcon::ShowCornerMarkers() {
  for (nwFloatDock*& marker : markers) {
    if (marker) marker->Destroy();  // never two sets at once
    marker = new nwFloatDock(DialogParent());
  }
  MoveCornerMarkers();
  // The markers take no input: they must not take the focus from the
  // window being recorded.
  for (nwFloatDock* marker : markers) marker->ShowWithoutActivating();
  markersRed = true;
  markerTimer.Start(nwFloatDock::kBlinkIntervalMs);
}

void NWTaskBarIcon::OnMarkerTimer(wxTimerEvent&) {
  if (!markers[0]) return;
  markersRed = !markersRed;
  for (nwFloatDock* marker : markers) marker->SetRedPhase(markersRed);
}

void NWTaskBarIcon::MoveCornerMarkers() {
  markerMovePending = false;
  if (!markers[0]) return;  // the recording stopped before this move ran
  // Placed by the toolkit, in its coordinates.
  const wxRect around = ToolkitRect(platform::CurrentDesktopLayout(), GetSourceRect());
  const auto places =
      CornerMarkerPositions(platform::Rect{around.x, around.y, around.width, around.height});
  for (size_t i = 0; i < places.size(); ++i) markers[i]->Move(places[i]);
}

void NWTaskBarIcon::RemoveCornerMarkers() {
  markerTimer.Stop();
  for (nwFloatDock*& marker : markers) {
    if (marker) marker->Destroy();
    marker = nullptr;
  }
  SetSourceWindow(0);
}

bool NWTaskBarIcon::BringToForeground(wxWindow* window) {
  if (!window) return false;
  auto* top = dynamic_cast<wxTopLevelWindow*>(window);
  if (top && top->IsIconized()) top->Iconize(false);
  if (top && top->IsActive()) return true;
  window->Raise();
  return platform::RequestWindowActivation(window->GetHandle());
}

bool NWTaskBarIcon::BeginRecording() {
  if (recording) return false;
  if (!platform::ScreenCast::Needed()) {
    if (NWAppPref::GetInstance()->GetPrefInteger("StartDelay") <= 0)
      return StartRecordingWith(nullptr, {});
    const platform::Rect area = GetSourceRect();
    if (GetCaptureMode() == RecordRegion && (area.width < 1 || area.height < 1)) {
      ShowEngineMessage("The chosen area is empty: there is nothing to record.");
      return false;
    }
    // Counted down once the start dialog has gone.
    CallAfter([this] { StartAfterDelay(nullptr, {}); });
    return true;
  }
  if (TellIfAsking()) return false;
  const platform::Rect area = GetSourceRect();
  if (GetCaptureMode() == RecordRegion && (area.width < 1 || area.height < 1)) {
    ShowEngineMessage("The chosen area is empty: there is nothing to record.");
    return false;
  }
  // The desktop asks once the start dialog has gone: it must be neither in
  // the way nor offered as a window to record.
  CallAfter(&NWTaskBarIcon::AskToShareScreen);
  return true;
}

void NWTaskBarIcon::AskToShareScreen() {
  if (openStartDialog || liveScreenDialog) return CallAfter(&NWTaskBarIcon::AskToShareScreen);
  if (recording || asking) return;
  const bool window = GetCaptureMode() == RecordWindow;
  Asked(platform::ScreenCast::Ask(
      ScreenShareRequest(window), [this, window](platform::ScreenCastStart started) {
        Answered();
        RecordingStart shared;
        std::unique_ptr<platform::ScreenCast> cast = TakeSharedScreen(started, window, shared);
        if (!cast) return ShowEngineMessage(shared.message);
        StartAfterDelay(std::move(cast), shared.message);
      }));
}

bool NWTaskBarIcon::StartRecordingWith(std::unique_ptr<platform::ScreenCast> cast,
                                       const wxString& warning) {
  windowGoneTold = false;
  if (GetCaptureMode() == RecordWindow) {
    followConnection = platform::ScreenConnection::Open();
    FollowSourceWindow();
  }
  const int mode = GetCaptureMode();
  const platform::Rect area = GetSourceRect();
  if ((mode == RecordRegion || mode == RecordWindow) && (area.width < 1 || area.height < 1)) {
    // A click without a drag, or a click where no window was: a movie of
    // nothing would only be black.
    followConnection.reset();
    ShowEngineMessage("The chosen area is empty: there is nothing to record.");
    return false;
  }
  // Markers need windows placed on the screen, which only X11 allows.
  if ((mode == RecordRegion || mode == RecordWindow) && platform::Capabilities().placeWindows)
    ShowCornerMarkers();
  const std::optional<int> length = ParseTakeLength(NWAppPref::GetInstance()->GetPref("StopAfter"));
  recordingControl.SetLengthLimit(length.value_or(0), [this] {
    // Clock thread: the stop runs on the user-interface thread.
    CallAfter([this] {
      if (recording) EndRecording();
    });
  });
  RecordingStart started = recordingControl.StartRecording(*this, std::move(cast));
  if (started.status != 0) {
    followConnection.reset();
    RemoveCornerMarkers();
    ShowEngineMessage(started.message);
    return false;
  }
  recording = true;
  problemText.clear();
  UpdateMenuState();
  ShowIcon(false);
  blinkPhase = false;
  blinkTimer.Start(kBlinkIntervalMs);
  // Shown once the start dialog has closed, with the recording running.
  wxString told = warning;
  if (!started.message.empty()) told += (told.empty() ? "" : "\n\n") + started.message;
  if (!told.empty()) CallAfter([this, told] { ShowEngineMessage(told); });
  return true;
}

void NWTaskBarIcon::EndRecording() {
  if (!recording) return;
  recording = false;
  wxString problem = recordingControl.StopRecording();
  UpdateMenuState();
  followConnection.reset();
  // No audio callback runs any more, so no marker move can follow this.
  RemoveCornerMarkers();
  // The movie's length, not the time since the start: that also holds the
  // stop's wait for an encoder that fell behind.
  RecordingFigures figures = recordingControl.Figures();
  NWAppPref::GetInstance()->SetPref("Duration", FormatDuration(static_cast<long>(figures.seconds)));
  auto* info = new nwStopRecordInfo(  // deletes itself when closed
      DialogParent(), FrameFiguresText(figures.frames, figures.repeated, figures.dropped),
      [this] {
        wxCommandEvent none;
        OnOpenMovieFolder(none);
      },
      [this] { PlayCurrentMovie(); });
  info->Move(CentredOnPointerMonitor(info->GetSize()));
  info->Show();
  blinkTimer.Stop();
  problemText.clear();
  ShowIcon(false);
  BringToForeground(info);
  if (!problem.empty()) ShowEngineMessage(problem);
}

void NWTaskBarIcon::OnBlinkTimer(wxTimerEvent&) {
  if (!recording) return;
  // A paused take shows the steady icon; its title says it is paused.
  if (GetCaptureMode() == RecordScreen && !recordingControl.IsPaused()) {
    blinkPhase = !blinkPhase;
    ShowIcon(blinkPhase);  // with the figures of now
  } else if (++figuresAge * kBlinkIntervalMs >= 1000) {
    figuresAge = 0;
    ShowIcon(false);
  }
}

void NWTaskBarIcon::PlayCurrentMovie() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  wxString player = prefs->GetPref("Player");
  wxString movie = prefs->GetPref("CurrentMovie");
  ReportIfNotStarted(platform::StartProgramOnFile(player, movie));
}

void NWTaskBarIcon::ShowEngineMessage(const wxString& text) { ShowMessageBox(text); }
