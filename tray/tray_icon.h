// The notification-area icon and its command menu: it shows the icon (or the
// status item), pops up the menu and routes each command, to the capture
// overlay, the dialogs, or the recording session, whose windows (countdown,
// corner markers, stop dialog) and messages it shows for it.
#pragma once

#include "capture/screen_dialog.h"
#include "capture/snapshot_output.h"
#include "platform/screen_picture_request.h"
#include "platform/status_item.h"
#include "session/recording_session.h"
#include "session/take_backend.h"
#include "tray/scroll_capture_control.h"
#include "ui/corner_markers.h"

#include <wx/icon.h>
#include <wx/taskbar.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class wxWindow;
class CountdownWindow;

// Command identifiers of the tray menu.
enum TrayCommand {
  ID_CAPTURE_SCREEN = 2000,
  ID_CAPTURE_REGION = 2002,
  ID_CAPTURE_WINDOW = 2003,
  ID_CAPTURE_SCROLLING = 2030,
  ID_CAPTURE_TEXT = 2031,
  ID_RECORD_SCREEN = 2004,
  ID_RECORD_REGION = 2006,
  ID_RECORD_WINDOW = 2007,
  ID_STOP_RECORD = 2008,
  ID_PAUSE_RECORD = 2009,
  ID_VIEW_RECORDED = 2010,
  ID_VIEW_SNAPSHOT = 2012,
  ID_PREFERENCES = 2014,
  ID_QUIT = 2016,
  ID_HOMEPAGE = 2022,
  ID_ABOUT = 2028,
  // The region of the last drag again: a snapshot saved at once, or a take.
  ID_CAPTURE_LAST_REGION = 2032,
  ID_RECORD_LAST_REGION = 2033,
  ID_EDIT_PICTURE = 2034,
  ID_EDIT_CLIPBOARD = 2035,
};

// What the tray needs from the window that owns it.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // The parent of the dialogs and markers the tray opens.
  virtual wxWindow* DialogParent() = 0;
  // Registers the global hot keys again from the preferences.
  virtual void ReloadHotKeys() = 0;
  // Ends the program.
  virtual void QuitProgram() = 0;
};

class NWTaskBarIcon : public wxTaskBarIcon, private SessionHost, private ScrollCaptureControl::Host {
 public:
  NWTaskBarIcon();
  ~NWTaskBarIcon() override;

  // The owner; it must outlive the tray's use of it.
  void SetHost(TrayHost* owner) { host = owner; }

  // Command handlers, shared by the menu and the global hot keys.
  void OnCaptureScreen(wxCommandEvent& event);
  void OnCaptureRegion(wxCommandEvent& event);
  void OnCaptureWindow(wxCommandEvent& event);
  // Starts a scrolling capture, or ends the one that runs.
  void OnCaptureScrolling(wxCommandEvent& event);
  // A dragged region's text (or codes) to the clipboard.
  void OnCaptureText(wxCommandEvent& event);
  // The region of the last drag (Capture Region, Record Region) again: saved
  // at once as a snapshot, or recorded; without one, the user drags one.
  void OnCaptureLastRegion(wxCommandEvent& event);
  void OnRecordScreen(wxCommandEvent& event);
  void OnRecordRegion(wxCommandEvent& event);
  void OnRecordWindow(wxCommandEvent& event);
  void OnRecordLastRegion(wxCommandEvent& event);
  void OnStopRecord(wxCommandEvent& event);
  // Pauses the running take, or resumes the paused one.
  void OnPauseRecord(wxCommandEvent& event);
  void OnOpenMovieFolder(wxCommandEvent& event);
  void OnOpenSnapshotFolder(wxCommandEvent& event);
  // A picture file (chosen in a file dialog) or the clipboard's picture in
  // the editor.
  void OnEditPicture(wxCommandEvent& event);
  void OnEditClipboard(wxCommandEvent& event);
  void OnPreferences(wxCommandEvent& event);
  void OnTrayQuit(wxCommandEvent& event);
  void OnHomepage(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnStartupPass();
  // A command from the command line (a tray command's identifier), run as
  // if chosen in the menu; 0: a plain start while the program ran, which
  // the user is told about. `file`: the picture of "edit"; `delaySeconds`:
  // the snapshot waits this long instead of the preference "StartDelay".
  void RunCommandLine(int command, const wxString& file = wxString(),
                      std::optional<int> delaySeconds = std::nullopt);

  void PlayCurrentMovie();
  // Restores, raises and activates a top-level window; true when it is
  // already active or the activation request was made.
  bool BringToForeground(wxWindow* window);
  bool IsRecording() const { return session.IsRecording(); }

 private:
  void OnTrayClick(wxTaskBarIconEvent& event);
  void OnSessionTimer(wxTimerEvent& event);
  // The capture commands wait the delay the user set ("StartDelay", or the
  // command line's), so that a menu or a tooltip can be opened meanwhile;
  // the title counts the seconds down and "Stop Record" cancels.
  void CaptureAfterDelay(int command);
  void OnSnapshotTimer(wxTimerEvent& event);
  void RunCapture(int command);
  void CaptureRegionAgain(const platform::Rect& region);
  void SaveRegionPicture(const wxBitmap& picture, const platform::Rect& region);
  // A snapshot left the overlay: a saved one is told, a region is kept.
  void OnSnapshotTaken(const SnapshotTaken& taken);
  void KeepLastRegion(const platform::Rect& region);
  // The last dragged region, where some of it is still on the desktop.
  std::optional<platform::Rect> LastRegion() const;
  // The desktop's notification of a saved snapshot or movie: name, folder,
  // size and buttons to open them; `movie` opens in the player.
  void TellSaved(const wxString& path, bool movie);
  // The normal or the light picture, in the tray or the status item.
  void ShowIcon(bool light, const wxString& tooltip);
  // The menu's pause row follows the take: enabled while it runs, and
  // "Resume Record" while it is paused.
  void UpdateMenuState(bool pauseEnabled, bool paused);
  void ShowEngineMessage(const wxString& text);
  // Opens the overlay in `mode`; where the desktop hands out the screen's
  // picture only on request, once it has (`afterPause`, `onChosen`: as for
  // RunScreenOverlay).
  void OpenOverlay(int mode, std::function<void()> afterPause = {},
                   RecordingSourceChosen onChosen = {});
  void OnScreenPicture(int mode, std::function<void()> afterPause, RecordingSourceChosen onChosen,
                       platform::ScreenPictureAnswer& answer);
  // The start dialog for the session's source; its Start starts the take.
  void ShowStartDialog(wxWindow* parent);

  // SessionHost.
  void ShowStatus(const SessionStatus& status) override;
  void Post(std::function<void()> work) override;
  void StartTimer(SessionTimer timer, int milliseconds, bool once) override;
  void StopTimer(SessionTimer timer) override;
  void ShowMessage(const wxString& text) override { ShowEngineMessage(text); }
  // A note that needs no answer: a balloon from the program's own icon
  // where the status item carries messages (Windows), else a desktop
  // notification; a message box where neither can be shown.
  void Tell(const wxString& text) override { Notify(text, wxICON_INFORMATION); }
  // A problem of the running take, told at once the same way.
  void Warn(const wxString& text) override { Notify(text, wxICON_WARNING); }
  // Tell and Warn, and Copy Text's notes: `flags` the desktop
  // notification's icon; `title` the program's name when empty.
  void Notify(const wxString& text, int flags, const wxString& title = wxString());
  // Where the status item carries messages (Windows), the first start says
  // in a balloon where the program's icon is.
  void GreetFirstStart();
  bool AskYesNo(const wxString& question) override;
  bool SourceDialogOpen() override;
  void ShowCountdown(int seconds, const platform::Rect& around) override;
  void CloseCountdown() override;
  void ShowMarkers(const platform::Rect& around) override;
  void MoveMarkers(const platform::Rect& around) override { markers.Move(around); }
  void RemoveMarkers() override { markers.Remove(); }
  void ShowStopDialog(const RecordingFigures& figures) override;

  // ScrollCaptureControl::Host.
  wxWindow* Parent() override { return DialogParent(); }
  void ShowScrollStatus(const wxString& line) override;
  void ScrollCaptureEnded() override;
  void StartScrollingCapture(const platform::Rect& area);

  wxWindow* DialogParent() const { return host ? host->DialogParent() : nullptr; }

  TrayHost* host = nullptr;
  wxIcon normalIcon;
  wxIcon lightIcon;
  // Where the desktop hosts status items instead of a tray (Wayland), the
  // icon and menu live there; null otherwise.
  std::unique_ptr<platform::StatusItem> statusItem;
  // The session's clocks.
  wxTimer countdownTimer;
  wxTimer blinkTimer;
  // A capture command waiting its delay: the command, the seconds left.
  wxTimer snapshotTimer;
  int snapshotCommand = 0;
  int snapshotSecondsLeft = 0;
  std::optional<int> commandLineDelay;                 // for the next capture command only
  CountdownWindow* countdown = nullptr;                // while the countdown shows
  int shownPauseRow = -1;                              // the pause row's state in the menu now
  std::optional<std::pair<bool, wxString>> shownIcon;  // the picture (light?) and tooltip shown
  CornerMarkers markers;
  // The scrolling capture that runs, if any, and its line for the tooltip.
  std::unique_ptr<ScrollCaptureControl> scrolling;
  wxString scrollingLine;
  SessionStatus shownStatus;
  // Declared last: its take ends before the windows and timers it uses go.
  EngineTakeBackend engine;
  RecordingSession session;

  wxDECLARE_EVENT_TABLE();
};
