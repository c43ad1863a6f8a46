// One take's life, from the record command to the stop dialog: what is
// recorded, the desktop's question, the countdown, the running take and its
// pause, and the finish, in one explicit state. The tray routes its commands
// here and shows what the session reports through SessionHost; the engine
// records through TakeBackend. Everything here runs on the user-interface
// thread unless a comment says otherwise.
#pragma once

#include "engine/recording_figures.h"
#include "engine/recording_source.h"
#include "platform/desktop_request.h"
#include "platform/screen.h"
#include "platform/screen_cast.h"
#include "session/take_backend.h"

#include <wx/string.h>

#include <atomic>
#include <functional>
#include <memory>

class NWAppPref;

enum class SessionState {
  Idle,           // no take: a record command may choose a source
  AskingDesktop,  // the desktop asks the user what to share (Wayland)
  CountingDown,   // the delay the user set before the take ("StartDelay")
  Recording,      // the take runs
  Paused,         // the take runs, nothing is kept
  Finishing,      // the engine finishes the movie
};
const char* SessionStateName(SessionState state);

// The session's clocks, run by the host: each tick comes back as OnTimer.
enum class SessionTimer {
  Countdown,  // the countdown's seconds, then the moment its window takes to go
  Blink,      // the tray icon's blink and the title's figures while a take runs
};

// What the tray shows of the session.
struct SessionStatus {
  bool lightIcon = false;     // the blink's light picture
  wxString tooltip;           // its first line is the status item's title
  bool pauseEnabled = false;  // the menu's pause row
  bool paused = false;        // the pause row reads "Resume Record"
};

// What the session needs from the window side (the tray icon).
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual void ShowStatus(const SessionStatus& status) = 0;
  // Any thread: runs `work` on the user-interface thread later, after the
  // events already queued (the toolkit's CallAfter).
  virtual void Post(std::function<void()> work) = 0;
  // Starts `timer` anew; `once`: a single tick.
  virtual void StartTimer(SessionTimer timer, int milliseconds, bool once) = 0;
  virtual void StopTimer(SessionTimer timer) = 0;
  // A message box.
  virtual void ShowMessage(const wxString& text) = 0;
  // A note that needs no answer: a desktop notification.
  virtual void Tell(const wxString& text) = 0;
  // A problem of the running take: a warning notification.
  virtual void Warn(const wxString& text) = 0;
  virtual bool AskYesNo(const wxString& question) = 0;
  // The start dialog or the overlay is open: the desktop's question waits
  // until they are gone, so that they are neither in its way nor offered
  // as a window to share.
  virtual bool SourceDialogOpen() = 0;
  // The countdown window with `seconds` left, centred on the area to record
  // when it is first shown.
  virtual void ShowCountdown(int seconds, const platform::Rect& around) = 0;
  virtual void CloseCountdown() = 0;
  // The four corner markers around a recorded region or window.
  virtual void ShowMarkers(const platform::Rect& around) = 0;
  virtual void MoveMarkers(const platform::Rect& around) = 0;
  virtual void RemoveMarkers() = 0;
  // The stop dialog, with how the frames came out ("Duration" and
  // "CurrentMovie" are stored before it is built).
  virtual void ShowStopDialog(const RecordingFigures& figures) = 0;
};

class RecordingSession {
 public:
  // Each must outlive the session.
  RecordingSession(NWAppPref& prefs, SessionHost& host, TakeBackend& backend);
  // As Quit.
  ~RecordingSession();
  RecordingSession(const RecordingSession&) = delete;
  RecordingSession& operator=(const RecordingSession&) = delete;

  SessionState State() const { return state; }
  bool IsRecording() const {
    return state == SessionState::Recording || state == SessionState::Paused;
  }
  // The desktop asks the user a question for us: what to share, or (for a
  // snapshot) whether it may give a picture of the screen.
  bool IsAsking() const { return state == SessionState::AskingDesktop || pictureQuestion; }
  // What the tray shows now; `light`: the blink's light phase.
  SessionStatus Status(bool light = false) const;

  // What the next take records, as the record command chose it. Its
  // rectangle follows a recorded window. A cancelled choice keeps the mode.
  const RecordingSource& Source() const { return source; }
  void SetCaptureMode(int mode) { source.captureMode = mode; }
  void SetSourceRect(const platform::Rect& rect) { source.rect = rect; }
  void SetSourceWindow(platform::WindowId window) { source.window = window; }

  // A record command (Record Screen, Region or Window). True when its source
  // may be chosen now; otherwise the user was told why, or asked whether to
  // stop the take that runs (and the take stopped if so).
  bool RecordCommand();
  // The start dialog's Start, while the dialog is still open. False, after
  // telling the user why, when nothing is going to be recorded (the dialog
  // then stays); true when the take runs or starts once the dialog is gone.
  bool Start();
  // "Stop Record": withdraws the desktop's question, cancels the countdown,
  // or finishes the take and shows the stop dialog.
  void Stop();
  // "Pause Record" / "Resume Record".
  void TogglePause();
  void OnTimer(SessionTimer timer);
  // True, after telling the user, while a command would get in the way of
  // what runs: the desktop's question or the countdown.
  bool TellIfBusy();
  // A snapshot's question to the desktop (Wayland): the session keeps it, so
  // that "Stop Record" withdraws it and the title says what we wait for.
  void AskForPicture(std::unique_ptr<platform::DesktopRequest> question);
  void PictureAnswered();
  // The program ends (its host is being destroyed): the desktop's question
  // is withdrawn, the countdown dropped and a running take finished, without
  // a word to the host, whose windows and timers go with it.
  void Quit();

 private:
  void ShowStatus(bool light = false) { host.ShowStatus(Status(light)); }
  wxString Tooltip() const;
  bool AreaIsEmpty() const;
  bool HasMarkers() const;
  // The markers of a running take, unless shown already or a source dialog
  // (the start dialog, the overlay) is still open.
  void ShowMarkersOnceClear();
  int StartDelay() const;
  void AskToShareScreen();
  void OnShareAnswer(platform::ScreenCastStart& started, bool window);
  void StartAfterDelay(std::unique_ptr<platform::ScreenCast> cast, const wxString& warning);
  void OnCountdownTick();
  void CancelCountdown();
  bool BeginTake(std::unique_ptr<platform::ScreenCast> cast, const wxString& warning);
  void OnBlinkTick();
  void Finish();
  void OnProblem(const wxString& text);
  void FollowWindow();

  NWAppPref& prefs;
  SessionHost& host;
  TakeBackend& backend;

  SessionState state = SessionState::Idle;
  RecordingSource source;
  // AskingDesktop: the question; destroyed, the desktop takes it away.
  std::unique_ptr<platform::DesktopRequest> shareQuestion;
  // A snapshot's question, which may be open in any state.
  std::unique_ptr<platform::DesktopRequest> pictureQuestion;
  // CountingDown: the seconds left (0: the window is gone, the take starts
  // in a moment) and what the take starts with.
  int secondsLeft = 0;
  std::unique_ptr<platform::ScreenCast> waitingCast;
  wxString waitingWarning;
  // Recording and Paused.
  bool markersShown = false;
  bool windowGoneTold = false;
  wxString problemText;  // the take's last problem, for the title
  int figuresAge = 0;    // blink ticks since the title's figures were refreshed
  bool blinkPhase = false;
  // Set by the grabber's report of a moved window until the move ran on the
  // user-interface thread, so that a moving window queues one move at a time.
  std::atomic<bool> movePending{false};
};
