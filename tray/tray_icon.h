// The notification-area icon, its command menu and the state of the current
// recording (what is recorded, since when, and the corner markers).
#pragma once

#include "engine/recording_control.h"
#include "engine/recording_source.h"
#include "platform/desktop_request.h"
#include "platform/screen_picture_request.h"
#include "platform/status_item.h"

#include <wx/icon.h>
#include <wx/taskbar.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class wxWindow;
class nwFloatDock;
class nwCountdown;

// A recording source chosen in the overlay (see capture/screen_dialog.h).
using RecordingSourceChosen =
    std::function<void(wxWindow* overlay, const platform::Rect& region, platform::WindowId window)>;

// Command identifiers of the tray menu.
enum TrayCommand {
  ID_CAPTURE_SCREEN = 2000,
  ID_CAPTURE_REGION = 2002,
  ID_CAPTURE_WINDOW = 2003,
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

class NWTaskBarIcon : public wxTaskBarIcon, public RecordingSourceProvider {
 public:
  NWTaskBarIcon();
  ~NWTaskBarIcon() override;

  // The owner; it must outlive the tray's use of it.
  void SetHost(TrayHost* owner) { host = owner; }

  // Command handlers, shared by the menu and the global hot keys.
  void OnCaptureScreen(wxCommandEvent& event);
  void OnCaptureRegion(wxCommandEvent& event);
  void OnCaptureWindow(wxCommandEvent& event);
  void OnRecordScreen(wxCommandEvent& event);
  void OnRecordRegion(wxCommandEvent& event);
  void OnRecordWindow(wxCommandEvent& event);
  void OnStopRecord(wxCommandEvent& event);
  // Pauses the running take, or resumes the paused one.
  void OnPauseRecord(wxCommandEvent& event);
  void OnOpenMovieFolder(wxCommandEvent& event);
  void OnOpenSnapshotFolder(wxCommandEvent& event);
  void OnPreferences(wxCommandEvent& event);
  void OnTrayQuit(wxCommandEvent& event);
  void OnHomepage(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnStartupPass();
  // A command from the command line (a tray command's identifier), run as
  // if chosen in the menu; 0: a plain start while the program ran, which
  // the user is told about.
  void RunCommandLine(int command);

  // Recording operations (user-interface thread).
  void SetSourceRect(int left, int top, int width, int height);
  void SetSourceWindow(platform::WindowId window);
  void SetCaptureMode(int mode);
  int GetCaptureMode();
  platform::Rect GetSourceRect();
  void ShowStartDialog(wxWindow* parent);
  // Opens the overlay in `mode`; where the desktop hands out the screen's
  // picture only on request, once it has (`afterPause`, `onChosen`: as for
  // RunScreenOverlay).
  void OpenOverlay(int mode, std::function<void()> afterPause = {},
                   RecordingSourceChosen onChosen = {});
  // Starts the recording chosen in the start dialog. False, after telling
  // the user why, when nothing is recorded.
  bool BeginRecording();
  void EndRecording();
  void PlayCurrentMovie();
  // Restores, raises and activates a top-level window; true when it is
  // already active or the activation request was made.
  bool BringToForeground(wxWindow* window);
  // The four markers around the source rectangle of a region or window
  // recording (user-interface thread).
  void ShowCornerMarkers();
  void RemoveCornerMarkers();
  bool IsRecording() const { return recording; }

  // RecordingSourceProvider: any thread / audio thread.
  RecordingSource CurrentSource() override;
  void FollowSourceWindow() override;

 private:
  void OnTrayClick(wxTaskBarIconEvent& event);
  void OnBlinkTimer(wxTimerEvent& event);
  void OnMarkerTimer(wxTimerEvent& event);
  // The normal or the light picture, in the tray or the status item.
  void ShowIcon(bool light);
  void ShowEngineMessage(const wxString& text);
  // A note that needs no answer: a desktop notification, or a message box
  // where there is none.
  void TellUser(const wxString& text);
  // User-interface thread: a problem of the running recording, told at once
  // through a desktop notification (a message box where there is none) and
  // kept in the tooltip until the recording ends.
  void ShowRecordingProblem(const wxString& text);
  // A note through the status item's own messages where it has them (a
  // balloon from the program's icon on Windows), else a desktop
  // notification, else a message box; `flags` the notification's icon.
  void Notify(const wxString& text, int flags);
  // A record command while recording: asks whether to stop the recording.
  void OfferToStopRecording();
  wxString TooltipText() const;
  // While the desktop asks the user a question for us, a command that would
  // ask it another is told so (true) and does nothing.
  bool TellIfAsking();
  void Asked(std::unique_ptr<platform::DesktopRequest> request);
  void Answered();
  void OnScreenPicture(int mode, std::function<void()> afterPause, RecordingSourceChosen onChosen,
                       platform::ScreenPictureAnswer& answer);
  void AskToShareScreen();
  bool StartRecordingWith(std::unique_ptr<platform::ScreenCast> cast, const wxString& warning);
  // Starts the take after the delay the user set ("StartDelay"), counting
  // down in a small window; at once without one.
  void StartAfterDelay(std::unique_ptr<platform::ScreenCast> cast, const wxString& warning);
  void OnCountdownTimer(wxTimerEvent& event);
  void CancelCountdown();
  // The menu's pause row follows the take: enabled while recording, and
  // "Resume Record" while paused.
  void UpdateMenuState();

  wxWindow* DialogParent() const { return host ? host->DialogParent() : nullptr; }

  TrayHost* host = nullptr;
  RecordingControl recordingControl;
  bool recording = false;
  // Guards `source`: written by the user-interface thread and by
  // FollowSourceWindow on the audio thread, read by the grabber thread.
  std::mutex sourceLock;
  RecordingSource source;
  wxTimer blinkTimer;
  // One timer for the four corner markers, so that they blink in step.
  wxTimer markerTimer;
  bool markersRed = true;
  wxIcon normalIcon;
  wxIcon lightIcon;
  // Where the desktop hosts status items instead of a tray (Wayland), the
  // icon and menu live there; null otherwise.
  std::unique_ptr<platform::StatusItem> statusItem;
  bool blinkPhase = false;
  // The question the desktop is asking the user for us, if any: the program
  // goes on meanwhile; destroyed, it is withdrawn.
  std::unique_ptr<platform::DesktopRequest> asking;
  // The countdown before a take, while it runs: its window, the seconds
  // left (0: the window is gone and the take starts), and what the take
  // starts with.
  nwCountdown* countdown = nullptr;
  wxTimer countdownTimer;
  int secondsLeft = 0;
  std::unique_ptr<platform::ScreenCast> waitingCast;
  wxString waitingWarning;
  int figuresAge = 0;  // blink ticks since the tooltip's figures were refreshed
  // Audio thread sets it when the followed window is gone; reset per recording.
  std::atomic<bool> windowGoneTold{false};
  wxString problemText;  // the running recording's last problem, for the tooltip
  // Used only by FollowSourceWindow on the audio thread; opened per recording.
  std::unique_ptr<platform::ScreenConnection> followConnection;
  // User-interface thread: puts the markers at the current source rectangle.
  void MoveCornerMarkers();
  // Top-left, top-right, bottom-left, bottom-right; null when none are shown.
  nwFloatDock* markers[4] = {};
  // Set by the audio thread when a marker move is queued and not yet done,
  // so that a moving window queues one move at a time.
  std::atomic<bool> markerMovePending{false};

  wxDECLARE_EVENT_TABLE();
};
