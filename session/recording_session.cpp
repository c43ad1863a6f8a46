#include "session/recording_session.h"

#include "session/take_preferences.h"
#include "settings/app_pref.h"
#include "settings/take_timing.h"

#include <wx/arrstr.h>

#include <algorithm>

namespace {
// The countdown's window is gone this long before the take's first picture.
const int kCountdownClearMs = 200;
const int kBlinkIntervalMs = 300;

const char kEmptyArea[] = "The chosen area is empty: there is nothing to record.";

// A tooltip grows to its longest line, and one wider than the space beside
// the tray icon is cut at the screen's edge: a sentence goes on lines of
// about this many characters.
const size_t kTooltipLine = 48;

wxString WrappedForTooltip(const wxString& text) {
  wxString wrapped, line;
  for (const wxString& word : wxSplit(text, ' ', '\0')) {
    if (!line.empty() && line.length() + 1 + word.length() > kTooltipLine) {
      wrapped += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return wrapped + line;
}
const char kWindowClosed[] =
    "The recorded window was closed. The recording goes on, but shows nothing more.";
}  // namespace

const char* SessionStateName(SessionState state) {
  switch (state) {
    case SessionState::Idle:
      return "Idle";
    case SessionState::AskingDesktop:
      return "AskingDesktop";
    case SessionState::CountingDown:
      return "CountingDown";
    case SessionState::Recording:
      return "Recording";
    case SessionState::Paused:
      return "Paused";
    case SessionState::Finishing:
      return "Finishing";
  }
  return "?";
}

RecordingSession::RecordingSession(NWAppPref& prefs, SessionHost& host, TakeBackend& backend)
    : prefs(prefs), host(host), backend(backend) {
  TakeBackend::Events events;
  events.problem = [this](const wxString& text) {
    // The clock's thread: the user-interface thread shows it.
    this->host.Post([this, text] { OnProblem(text); });
  };
  events.lengthReached = [this] {
    this->host.Post([this] {
      if (IsRecording()) Finish();
    });
  };
  events.windowMoved = [this] {
    // The grabber's thread: the markers belong to the user-interface thread.
    if (!movePending.exchange(true)) this->host.Post([this] { FollowWindow(); });
  };
  backend.SetEvents(std::move(events));
}

RecordingSession::~RecordingSession() { Quit(); }

SessionStatus RecordingSession::Status(bool light) const {
  SessionStatus status;
  status.lightIcon = light;
  status.tooltip = Tooltip();
  status.pauseEnabled = IsRecording();
  status.paused = state == SessionState::Paused;
  return status;
}

wxString RecordingSession::Tooltip() const {
  wxString text = prefs.GetProductName();
  if (IsAsking()) return text + ": waiting for your answer to the desktop's question";
  if (state == SessionState::CountingDown && secondsLeft > 0)
    return text + wxString::Format(": recording starts in %d s", secondsLeft);
  if (!IsRecording()) return text;
  // The first line is all a status item shows (its title): what runs, how
  // long the movie is and how large its file.
  const RecordingFigures figures = backend.Figures();
  text += state == SessionState::Paused ? ": recording paused, " : ": recording, ";
  text += FormatDuration(static_cast<long>(figures.seconds));
  if (figures.bytes >= 0) text += ", " + FileSizeText(figures.bytes);
  text += "\n" + FrameFiguresText(figures.frames, figures.repeated, figures.dropped);
  if (figures.sound) text += "\nSound: " + SoundLevelText(figures.soundPeak);
  if (!problemText.empty()) text += "\n" + WrappedForTooltip(problemText);
  return text;
}

bool RecordingSession::TellIfBusy() {
  if (state == SessionState::CountingDown) {
    host.Tell("A recording starts in a moment. Choose \"Stop Record\" to cancel it.");
    return true;
  }
  if (!IsAsking()) return false;
  host.Tell(
      "The desktop is waiting for your answer to its question. Answer it first, or choose "
      "\"Stop Record\" to withdraw the question.");
  return true;
}

bool RecordingSession::RecordCommand() {
  if (TellIfBusy()) return false;
  switch (state) {
    case SessionState::Idle:
      return true;
    case SessionState::Recording:
    case SessionState::Paused:
      // One take at a time: a second record command offers to stop it.
      if (host.AskYesNo("A recording is running. Stop it now?")) Finish();
      return false;
    default:
      return false;
  }
}

bool RecordingSession::AreaIsEmpty() const {
  const int mode = source.captureMode;
  return (mode == RecordRegion || mode == RecordWindow) &&
         (source.rect.width < 1 || source.rect.height < 1);
}

int RecordingSession::StartDelay() const {
  return std::clamp(prefs.GetPrefInteger("StartDelay"), 0, kMaxStartDelay);
}

bool RecordingSession::Start() {
  if (state != SessionState::Idle) {
    TellIfBusy();
    return false;
  }
  if (!backend.ScreenCastNeeded()) {
    if (StartDelay() == 0) return BeginTake(nullptr, {});
  } else if (TellIfBusy()) {
    return false;
  }
  // A window is only looked up when its take begins.
  if (source.captureMode == RecordRegion && AreaIsEmpty()) {
    host.ShowMessage(kEmptyArea);
    return false;
  }
  if (!backend.ScreenCastNeeded()) {
    // Counted down once the start dialog has gone.
    host.Post([this] {
      if (state == SessionState::Idle) StartAfterDelay(nullptr, {});
    });
  } else {
    // The desktop asks once the start dialog has gone.
    host.Post([this] { AskToShareScreen(); });
  }
  return true;
}

void RecordingSession::AskToShareScreen() {
  if (host.SourceDialogOpen()) return host.Post([this] { AskToShareScreen(); });
  if (state != SessionState::Idle || pictureQuestion) return;
  const bool window = source.captureMode == RecordWindow;
  state = SessionState::AskingDesktop;
  std::unique_ptr<platform::DesktopRequest> question = backend.AskToShare(
      ReadShareRequest(prefs, window),
      [this, window](platform::ScreenCastStart started) { OnShareAnswer(started, window); });
  // An answer that came at once has already moved the session on.
  if (state == SessionState::AskingDesktop) shareQuestion = std::move(question);
  ShowStatus();
}

void RecordingSession::OnShareAnswer(platform::ScreenCastStart& started, bool window) {
  if (state != SessionState::AskingDesktop) return;
  state = SessionState::Idle;
  shareQuestion.reset();
  ShowStatus();
  RecordingStart shared;
  std::unique_ptr<platform::ScreenCast> cast = TakeSharedScreen(prefs, started, window, shared);
  if (!cast) return host.ShowMessage(shared.message);
  StartAfterDelay(std::move(cast), shared.message);
}

void RecordingSession::StartAfterDelay(std::unique_ptr<platform::ScreenCast> cast,
                                       const wxString& warning) {
  const int delay = StartDelay();
  if (delay == 0) {
    BeginTake(std::move(cast), warning);
    return;
  }
  state = SessionState::CountingDown;
  waitingCast = std::move(cast);
  waitingWarning = warning;
  secondsLeft = delay;
  host.ShowCountdown(secondsLeft, source.rect);
  host.StartTimer(SessionTimer::Countdown, 1000, false);
  ShowStatus();
}

void RecordingSession::OnCountdownTick() {
  if (state != SessionState::CountingDown) return;
  if (secondsLeft > 1) {
    host.ShowCountdown(--secondsLeft, source.rect);
    ShowStatus();
    return;
  }
  if (secondsLeft == 1) {
    // Gone from the screen before the take's first picture.
    host.CloseCountdown();
    secondsLeft = 0;
    host.StartTimer(SessionTimer::Countdown, kCountdownClearMs, true);
    return;
  }
  state = SessionState::Idle;
  BeginTake(std::move(waitingCast), waitingWarning);
}

void RecordingSession::CancelCountdown() {
  host.StopTimer(SessionTimer::Countdown);
  if (secondsLeft > 0) host.CloseCountdown();
  secondsLeft = 0;
  waitingCast.reset();
  state = SessionState::Idle;
  ShowStatus();
}

bool RecordingSession::HasMarkers() const {
  const int mode = source.captureMode;
  // Markers need windows placed on the screen, which only some desktops allow.
  return (mode == RecordRegion || mode == RecordWindow) && backend.MarkersPossible();
}

bool RecordingSession::BeginTake(std::unique_ptr<platform::ScreenCast> cast,
                                 const wxString& warning) {
  windowGoneTold = false;
  if (source.captureMode == RecordWindow && source.window != 0) {
    // Where the window is now: the markers start there, and the grabber
    // follows it from there.
    if (std::optional<platform::Rect> rect = backend.WindowRect(source.window)) source.rect = *rect;
  }
  if (AreaIsEmpty()) {
    // A click without a drag, or a click where no window was: a movie of
    // nothing would only be black.
    host.ShowMessage(kEmptyArea);
    return false;
  }
  markersShown = false;
  RecordingStart started = backend.Start(ReadRecordingRequest(prefs, source), std::move(cast));
  if (started.status != 0) {
    source.window = 0;
    host.ShowMessage(started.message);
    return false;
  }
  KeepStartedMovie(prefs, started);
  state = SessionState::Recording;
  problemText.clear();
  blinkPhase = false;
  figuresAge = 0;
  ShowStatus();
  host.StartTimer(SessionTimer::Blink, kBlinkIntervalMs, false);
  // The markers stand around what is being recorded, so they come once the
  // take runs and the start dialog is gone (else a blink tick tries again).
  if (HasMarkers()) host.Post([this] { ShowMarkersOnceClear(); });
  // Shown once the start dialog has closed, with the take running.
  wxString told = warning;
  if (!started.message.empty()) told += (told.empty() ? "" : "\n\n") + started.message;
  if (!told.empty()) host.Post([this, told] { host.ShowMessage(told); });
  return true;
}

void RecordingSession::Stop() {
  // Before a take starts, the desktop's question is withdrawn and the
  // countdown cancelled.
  if (pictureQuestion) return PictureAnswered();
  switch (state) {
    case SessionState::AskingDesktop:
      state = SessionState::Idle;
      shareQuestion.reset();
      ShowStatus();
      return;
    case SessionState::CountingDown:
      return CancelCountdown();
    case SessionState::Recording:
    case SessionState::Paused:
      return Finish();
    default:
      return;
  }
}

void RecordingSession::Finish() {
  if (!IsRecording()) return;
  state = SessionState::Finishing;
  const wxString problem = backend.Stop();
  // No grab runs any more, so no marker move can follow this one.
  if (markersShown) host.RemoveMarkers();
  markersShown = false;
  source.window = 0;
  host.StopTimer(SessionTimer::Blink);
  problemText.clear();
  state = SessionState::Idle;
  const RecordingFigures figures = backend.Figures();
  KeepTakeLength(prefs, figures);
  ShowStatus();
  host.ShowStopDialog(figures);
  if (!problem.empty()) host.ShowMessage(problem);
}

void RecordingSession::TogglePause() {
  if (!IsRecording()) return;
  const bool pause = state == SessionState::Recording;
  backend.SetPaused(pause);
  state = pause ? SessionState::Paused : SessionState::Recording;
  blinkPhase = false;
  ShowStatus();
}

void RecordingSession::OnTimer(SessionTimer timer) {
  switch (timer) {
    case SessionTimer::Countdown:
      return OnCountdownTick();
    case SessionTimer::Blink:
      return OnBlinkTick();
  }
}

void RecordingSession::ShowMarkersOnceClear() {
  if (!IsRecording() || markersShown || !HasMarkers() || host.SourceDialogOpen()) return;
  markersShown = true;
  host.ShowMarkers(source.rect);
}

void RecordingSession::OnBlinkTick() {
  if (!IsRecording()) return;
  ShowMarkersOnceClear();
  // A paused take shows the steady icon; its title says it is paused. Region
  // and window takes have their markers blink instead.
  if (source.captureMode == RecordScreen && state == SessionState::Recording) {
    blinkPhase = !blinkPhase;
    ShowStatus(blinkPhase);  // with the figures of now
  } else if (++figuresAge * kBlinkIntervalMs >= 1000) {
    figuresAge = 0;
    ShowStatus();
  }
}

void RecordingSession::OnProblem(const wxString& text) {
  if (!IsRecording()) return;  // the stop has told the user already
  problemText = text;
  ShowStatus();
  host.Warn(text);
}

void RecordingSession::FollowWindow() {
  movePending = false;
  if (!IsRecording() || source.captureMode != RecordWindow) return;
  const FollowedWindow seen = backend.LastFollowedWindow();
  if (!seen.seen) return;
  if (seen.gone) {
    // The take goes on (black), and the user is told once.
    if (!windowGoneTold) {
      windowGoneTold = true;
      OnProblem(kWindowClosed);
    }
    return;
  }
  if (seen.rect == source.rect) return;
  source.rect = seen.rect;
  if (markersShown) host.MoveMarkers(source.rect);
}

void RecordingSession::AskForPicture(std::unique_ptr<platform::DesktopRequest> question) {
  pictureQuestion = std::move(question);
  ShowStatus();  // the title says what the program waits for
}

void RecordingSession::PictureAnswered() {
  pictureQuestion.reset();
  ShowStatus();
}

void RecordingSession::Quit() {
  // The stop in progress finishes the take.
  if (state == SessionState::Finishing) return;
  // The host is going away with the program: nothing more is shown, and its
  // windows and timers go with it.
  pictureQuestion.reset();  // the desktop takes its question away
  shareQuestion.reset();
  waitingCast.reset();
  secondsLeft = 0;
  if (IsRecording()) {
    state = SessionState::Finishing;
    backend.Stop();
  }
  markersShown = false;
  state = SessionState::Idle;
}
