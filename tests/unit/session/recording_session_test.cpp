// The recording session as a state machine: every command in every state
// (one table), then the paths through several states (the countdown, the
// desktop's question, a followed window) and what the tray is shown.
#include "session/recording_session.h"

#include "settings/app_pref.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/session/fake_screen_cast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The three rectangles share one size, 400 by 300, and differ only in position, so a compared
// rectangle tells which of them the session used: kPicked is what it was given as source,
// kWindowNow is what the fake engine answers from WindowRect, and kWindowMoved is what a later
// followed-window report carries.
const platform::Rect kPicked{100, 100, 400, 300};
const platform::Rect kWindowNow{120, 110, 400, 300};
const platform::Rect kWindowMoved{500, 400, 400, 300};
const platform::WindowId kWindow = 7;

std::string Text(const wxString& text) { return std::string(text.utf8_str()); }

// Whatever is not Countdown is logged as "Blink", so a further SessionTimer value needs a branch
// of its own here, or its entries would pass for the blink timer's.
const char* TimerName(SessionTimer timer) {
  return timer == SessionTimer::Countdown ? "Countdown" : "Blink";
}

// A question the desktop asks; destroyed, it is withdrawn.
class FakeQuestion : public platform::DesktopRequest {
 public:
  explicit FakeQuestion(Log& log) : log(log) {}
  // Withdrawal is seen through destruction alone: the entry lands in the log at the moment the
  // owner lets go of the question. The log must therefore outlive every question that refers to
  // it.
  ~FakeQuestion() override { log.push_back("desktop.withdrawn"); }

 private:
  // Host, engine and questions write into this one log, which is how the tests can check the order
  // of effects across all of them.
  Log& log;
};

// The tray's side: every call that shows something or asks the user is
// logged; posted work waits until the test runs it.
class FakeHost : public SessionHost {
 public:
  explicit FakeHost(Log& log) : log(log) {}

  // Only the last status is kept and nothing is logged, so status changes do not appear among a
  // row's effects. Tests that care about them read `status`.
  void ShowStatus(const SessionStatus& shown) override { status = shown; }
  void Post(std::function<void()> work) override { posted.push_back(std::move(work)); }
  void StartTimer(SessionTimer timer, int milliseconds, bool once) override {
    // An entry holds timer, interval and, for a single shot, a suffix: "timer.start:Blink:300"
    // repeats, "timer.start:Countdown:200:once" fires once.
    log.push_back(std::string("timer.start:") + TimerName(timer) + ":" +
                  std::to_string(milliseconds) + (once ? ":once" : ""));
  }
  void StopTimer(SessionTimer timer) override {
    log.push_back(std::string("timer.stop:") + TimerName(timer));
  }
  void ShowMessage(const wxString& text) override { log.push_back("message:" + Text(text)); }
  void Tell(const wxString& text) override { log.push_back("tell:" + Text(text)); }
  void Warn(const wxString& text) override { log.push_back("warn:" + Text(text)); }
  bool AskYesNo(const wxString& question) override {
    log.push_back("ask:" + Text(question));
    // The answer is set before the command is issued, because the question is answered on the
    // spot, inside the session's call.
    return answerYes;
  }
  bool SourceDialogOpen() override { return dialogOpen; }
  void ShowCountdown(int seconds, const platform::Rect&) override {
    log.push_back("countdown:" + std::to_string(seconds));
  }
  void CloseCountdown() override { log.push_back("countdown.close"); }
  void ShowMarkers(const platform::Rect& around) override {
    // The log entry does not contain the rectangle, so the last position is kept here for the
    // tests to compare.
    markersAt = around;
    log.push_back("markers.show");
  }
  void MoveMarkers(const platform::Rect& around) override {
    markersAt = around;
    log.push_back("markers.move");
  }
  void RemoveMarkers() override { log.push_back("markers.remove"); }
  void ShowStopDialog(const RecordingFigures&) override { log.push_back("stop-dialog"); }

  // Runs what was posted, and what that posts in turn.
  void RunPosted() {
    // Work that finds a dialog still open posts itself again, so the queue may never run empty.
    // The limit of 100 turns lets this return even then.
    for (int guard = 0; guard < 100 && !posted.empty(); ++guard) {
      // The work is taken off the queue before it runs. It may post more or lead to another
      // RunPosted, which must then go on with the next entry instead of meeting this one, already
      // emptied, at the front.
      std::function<void()> work = std::move(posted.front());
      posted.pop_front();
      work();
    }
  }

  Log& log;
  SessionStatus status;
  std::deque<std::function<void()>> posted;
  bool answerYes = false;
  bool dialogOpen = false;
  platform::Rect markersAt;
};

class FakeBackend : public TakeBackend {
 public:
  explicit FakeBackend(Log& log) : log(log) {}

  // The session's callbacks are kept so that a test can play the engine's part and fire problem,
  // lengthReached or windowMoved whenever it likes.
  void SetEvents(Events given) override { events = std::move(given); }
  bool ScreenCastNeeded() override { return castNeeded; }
  bool MarkersPossible() override { return true; }
  std::unique_ptr<platform::DesktopRequest> AskToShare(
      const platform::ScreenCastRequest& request,
      std::function<void(platform::ScreenCastStart)> answered) override {
    log.push_back(request.window ? "desktop.ask:window" : "desktop.ask:screen");
    // The callback waits here until AnswerShare calls it. The caller owns the returned question,
    // and dropping that one logs the withdrawal.
    answer = std::move(answered);
    return std::make_unique<FakeQuestion>(log);
  }
  std::optional<platform::Rect> WindowRect(platform::WindowId) override { return windowRect; }
  RecordingStart Start(const RecordingRequest& request,
                       std::unique_ptr<platform::ScreenCast> cast) override {
    // Only the presence of a cast is noted. The object itself belongs to this call and is
    // destroyed when it returns.
    log.push_back(cast ? "engine.start:cast" : "engine.start");
    started = request;
    RecordingStart result;
    // A refusal carries status -1 and a text for the user. It is decided after the log entry and
    // the copy of the request, so both exist for a refused start too.
    if (refuse) {
      result.status = -1;
      result.message = "refused";
    } else {
      result.moviePath = "/movies/Movie 1.avi";
    }
    return result;
  }
  wxString Stop() override {
    log.push_back("engine.stop");
    // The hook runs after "engine.stop" is logged and before Stop returns, while the session is
    // still in the middle of its own stop. This is how the tests reach the Finishing state.
    if (duringStop) duringStop();
    return stopProblem;
  }
  void SetPaused(bool paused) override { log.push_back(paused ? "engine.pause" : "engine.resume"); }
  RecordingFigures Figures() override { return figures; }
  FollowedWindow LastFollowedWindow() override { return followed; }

  // The desktop's answer to the share question, if one was asked.
  void AnswerShare(bool shared) {
    // Without a pending question this does nothing, which lets the table issue ShareAnswer in
    // states where the desktop was never asked.
    if (!answer) return;
    platform::ScreenCastStart start;
    if (shared) {
      start.cast = std::make_unique<FakeScreenCast>();
    } else {
      start.cancelled = true;
    }
    // The callback is moved out and the member cleared before the call. A second answer then finds
    // nothing to call, and a new question asked from within the callback is not wiped afterwards.
    auto answered = std::move(answer);
    answer = nullptr;
    answered(std::move(start));
  }

  Log& log;
  Events events;
  bool castNeeded = false;
  bool refuse = false;
  // Where the window stands when the session asks. It differs from kPicked on purpose, so that a
  // take started with the old rectangle is noticed.
  std::optional<platform::Rect> windowRect = kWindowNow;
  RecordingRequest started;
  std::function<void(platform::ScreenCastStart)> answer;
  std::function<void()> duringStop;
  wxString stopProblem;
  RecordingFigures figures;
  FollowedWindow followed;
};

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both variables point into the temporary folder before the preferences are created, so the
    // tests keep away from the user's own settings.
    env_.Set("HOME", dir_.str());
    env_.Set("XDG_CONFIG_HOME", dir_.str() + "/config");
    prefs_ = std::make_unique<NWAppPref>(wxString::FromUTF8(dir_.str().c_str()));
    prefs_->SetPref("MoviePath", wxString::FromUTF8(dir_.str().c_str()));
    // With a delay of 0, Start reaches the engine within the call itself. Tests about the
    // countdown set their own delay.
    prefs_->SetPrefInteger("StartDelay", 0);
    Fresh();
  }
  // The session holds references to the host, the engine and the preferences, and may still own a
  // question that logs when destroyed, so it goes while all of them exist.
  void TearDown() override { session_.reset(); }

  // A new session, host and engine, with an empty log.
  void Fresh() {
    // The old session goes before the host and engine it refers to are replaced, and the log is
    // cleared after that, so a question withdrawn by its destruction does not show up in the next
    // test step. The preferences are not renewed: what one table row stores there is still set for
    // the next.
    session_.reset();
    log_.clear();
    hostOwner_ = std::make_unique<FakeHost>(log_);
    backendOwner_ = std::make_unique<FakeBackend>(log_);
    session_ = std::make_unique<RecordingSession>(*prefs_, *hostOwner_, *backendOwner_);
  }

  RecordingSession& session() { return *session_; }
  FakeHost& host() { return *hostOwner_; }
  FakeBackend& backend() { return *backendOwner_; }

  // A window picked in the overlay, as Record Window leaves it.
  void PickWindow() {
    session().SetCaptureMode(RecordWindow);
    session().SetSourceRect(kPicked);
    session().SetSourceWindow(kWindow);
  }

  // Brings a fresh session into `state`; the log is empty afterwards.
  void Enter(SessionState state) {
    // Every state begins with a picked window, Idle too, so that the Start command has something
    // to record. A failed ASSERT below leaves only this function; the calling test goes on.
    PickWindow();
    switch (state) {
      case SessionState::Idle:
      case SessionState::Finishing:  // entered during the stop itself, see RunCommand
        break;
      case SessionState::AskingDesktop:
        backend().castNeeded = true;
        ASSERT_TRUE(session().Start());
        // The question is asked from posted work, not from Start itself. Without this run the
        // engine would hold no callback and a ShareAnswer would have no effect.
        host().RunPosted();
        break;
      case SessionState::CountingDown:
        // Starting at 3 makes the first tick after Enter log "countdown:2", which is what the
        // table expects.
        prefs_->SetPrefInteger("StartDelay", 3);
        ASSERT_TRUE(session().Start());
        host().RunPosted();
        // The preferences outlive Fresh, so the delay is put back at once. Otherwise the later
        // rows would count down where they expect the engine to start.
        prefs_->SetPrefInteger("StartDelay", 0);
        break;
      case SessionState::Recording:
      case SessionState::Paused:
        ASSERT_TRUE(session().Start());
        if (state == SessionState::Paused) session().TogglePause();
        break;
    }
    // For Finishing the session is still Idle at this point; EveryCommandInEveryState brings it
    // into that state by itself.
    if (state != SessionState::Finishing) {
      ASSERT_EQ(session().State(), state);
    }
    // Starting a take leaves the markers to posted work. It is run before the log is cleared, or
    // "markers.show" would be counted among the effects of the command under test.
    host().RunPosted();
    log_.clear();
  }

  // Declared first and so destroyed last: the host, the engine and the session's questions all
  // refer to it.
  Log log_;
  std::unique_ptr<FakeHost> hostOwner_;
  std::unique_ptr<FakeBackend> backendOwner_;
  testsupport::TempDir dir_{"lv-session"};
  testsupport::ScopedEnv env_;
  std::unique_ptr<NWAppPref> prefs_;
  std::unique_ptr<RecordingSession> session_;
};

// The table pairs each of the 12 commands with each of the 6 states, 72 rows in all. A new command
// needs a case in CommandName, a case in Issue and one row per state.
enum class Command {
  Record,         // a record command, the question answered No
  RecordYes,      // a record command, the question answered Yes
  Start,          // the start dialog's Start
  Stop,           // "Stop Record"
  Pause,          // "Pause Record" / "Resume Record"
  CountdownTick,  // the countdown's timer
  BlinkTick,      // the blink timer
  Problem,        // the engine reports a problem
  LengthReached,  // the take's set length is reached
  WindowMoved,    // the grabber found the followed window elsewhere
  ShareAnswer,    // the desktop shares the screen
  Quit,           // the program ends
};

const char* CommandName(Command command) {
  switch (command) {
    case Command::Record:
      return "Record";
    case Command::RecordYes:
      return "RecordYes";
    case Command::Start:
      return "Start";
    case Command::Stop:
      return "Stop";
    case Command::Pause:
      return "Pause";
    case Command::CountdownTick:
      return "CountdownTick";
    case Command::BlinkTick:
      return "BlinkTick";
    case Command::Problem:
      return "Problem";
    case Command::LengthReached:
      return "LengthReached";
    case Command::WindowMoved:
      return "WindowMoved";
    case Command::ShareAnswer:
      return "ShareAnswer";
    case Command::Quit:
      return "Quit";
  }
  // Reached only by a value outside the enum. Leaving out a default case lets a compiler warn when
  // a new command has no name.
  return "?";
}

// The log entry in full: the prefix comes from FakeHost::Tell, the rest is the session's exact
// wording. Changing a text in the session means changing it here too.
const char kTellWaiting[] =
    "tell:The desktop is waiting for your answer to its question. Answer it first, or choose "
    "\"Stop Record\" to withdraw the question.";
const char kTellCountdown[] =
    "tell:A recording starts in a moment. Choose \"Stop Record\" to cancel it.";
const char kAskStop[] = "ask:A recording is running. Stop it now?";
// Unlike the texts above this one has no prefix, because it is also what Issue hands to the
// engine's problem callback. The table puts "warn:" in front.
const char kProblem[] = "The sound input stopped.";

// Effects are compared as a whole, so an empty list demands that neither host nor engine logged
// anything, not merely that nothing is expected of them.
struct Row {
  SessionState before;
  Command command;
  SessionState after;
  Log effects;  // what the host and the engine saw, in order
};

using S = SessionState;
using C = Command;
// The markers come once the take runs (posted: the start dialog goes first).
const Log kStart = {"engine.start", "timer.start:Blink:300", "markers.show"};
// Shared by the three ways a take ends with its dialog: Stop, the length reached, and a record
// command answered Yes. Quit is different: the engine is stopped, but nothing is shown or taken
// down.
const Log kFinish = {"engine.stop", "markers.remove", "timer.stop:Blink", "stop-dialog"};

// The first list is taken by value and the copy extended, so kFinish stays as it is.
// Then({kAskStop}, kFinish) gives five entries: the question, then the four of the stop.
Log Then(Log first, const Log& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The rows copy kStart and kFinish while the program initialises. Both must stay above the table,
// since objects in one source file are initialised in the order they are defined.
const Row kTable[] = {
    {S::Idle, C::Record, S::Idle, {}},
    {S::Idle, C::RecordYes, S::Idle, {}},
    {S::Idle, C::Start, S::Recording, kStart},
    {S::Idle, C::Stop, S::Idle, {}},
    {S::Idle, C::Pause, S::Idle, {}},
    {S::Idle, C::CountdownTick, S::Idle, {}},
    {S::Idle, C::BlinkTick, S::Idle, {}},
    {S::Idle, C::Problem, S::Idle, {}},
    {S::Idle, C::LengthReached, S::Idle, {}},
    {S::Idle, C::WindowMoved, S::Idle, {}},
    {S::Idle, C::ShareAnswer, S::Idle, {}},
    {S::Idle, C::Quit, S::Idle, {}},

    {S::AskingDesktop, C::Record, S::AskingDesktop, {kTellWaiting}},
    {S::AskingDesktop, C::RecordYes, S::AskingDesktop, {kTellWaiting}},
    {S::AskingDesktop, C::Start, S::AskingDesktop, {kTellWaiting}},
    {S::AskingDesktop, C::Stop, S::Idle, {"desktop.withdrawn"}},
    {S::AskingDesktop, C::Pause, S::AskingDesktop, {}},
    {S::AskingDesktop, C::CountdownTick, S::AskingDesktop, {}},
    {S::AskingDesktop, C::BlinkTick, S::AskingDesktop, {}},
    {S::AskingDesktop, C::Problem, S::AskingDesktop, {}},
    {S::AskingDesktop, C::LengthReached, S::AskingDesktop, {}},
    {S::AskingDesktop, C::WindowMoved, S::AskingDesktop, {}},
    {S::AskingDesktop,
     C::ShareAnswer,
     S::Recording,
     {"desktop.withdrawn", "engine.start:cast", "timer.start:Blink:300", "markers.show"}},
    {S::AskingDesktop, C::Quit, S::Idle, {"desktop.withdrawn"}},

    {S::CountingDown, C::Record, S::CountingDown, {kTellCountdown}},
    {S::CountingDown, C::RecordYes, S::CountingDown, {kTellCountdown}},
    {S::CountingDown, C::Start, S::CountingDown, {kTellCountdown}},
    {S::CountingDown, C::Stop, S::Idle, {"timer.stop:Countdown", "countdown.close"}},
    {S::CountingDown, C::Pause, S::CountingDown, {}},
    {S::CountingDown, C::CountdownTick, S::CountingDown, {"countdown:2"}},
    {S::CountingDown, C::BlinkTick, S::CountingDown, {}},
    {S::CountingDown, C::Problem, S::CountingDown, {}},
    {S::CountingDown, C::LengthReached, S::CountingDown, {}},
    {S::CountingDown, C::WindowMoved, S::CountingDown, {}},
    {S::CountingDown, C::ShareAnswer, S::CountingDown, {}},
    {S::CountingDown, C::Quit, S::Idle, {}},

    {S::Recording, C::Record, S::Recording, {kAskStop}},
    {S::Recording, C::RecordYes, S::Idle, Then({kAskStop}, kFinish)},
    {S::Recording, C::Start, S::Recording, {}},
    {S::Recording, C::Stop, S::Idle, kFinish},
    {S::Recording, C::Pause, S::Paused, {"engine.pause"}},
    {S::Recording, C::CountdownTick, S::Recording, {}},
    {S::Recording, C::BlinkTick, S::Recording, {}},
    {S::Recording, C::Problem, S::Recording, {std::string("warn:") + kProblem}},
    {S::Recording, C::LengthReached, S::Idle, kFinish},
    {S::Recording, C::WindowMoved, S::Recording, {"markers.move"}},
    {S::Recording, C::ShareAnswer, S::Recording, {}},
    {S::Recording, C::Quit, S::Idle, {"engine.stop"}},

    {S::Paused, C::Record, S::Paused, {kAskStop}},
    {S::Paused, C::RecordYes, S::Idle, Then({kAskStop}, kFinish)},
    {S::Paused, C::Start, S::Paused, {}},
    {S::Paused, C::Stop, S::Idle, kFinish},
    {S::Paused, C::Pause, S::Recording, {"engine.resume"}},
    {S::Paused, C::CountdownTick, S::Paused, {}},
    {S::Paused, C::BlinkTick, S::Paused, {}},
    {S::Paused, C::Problem, S::Paused, {std::string("warn:") + kProblem}},
    {S::Paused, C::LengthReached, S::Idle, kFinish},
    {S::Paused, C::WindowMoved, S::Paused, {"markers.move"}},
    {S::Paused, C::ShareAnswer, S::Paused, {}},
    {S::Paused, C::Quit, S::Idle, {"engine.stop"}},

    // While the engine finishes the movie (commands that arrive during the
    // stop): nothing starts, stops or shows twice.
    {S::Finishing, C::Record, S::Finishing, {}},
    {S::Finishing, C::RecordYes, S::Finishing, {}},
    {S::Finishing, C::Start, S::Finishing, {}},
    {S::Finishing, C::Stop, S::Finishing, {}},
    {S::Finishing, C::Pause, S::Finishing, {}},
    {S::Finishing, C::CountdownTick, S::Finishing, {}},
    {S::Finishing, C::BlinkTick, S::Finishing, {}},
    {S::Finishing, C::Problem, S::Finishing, {}},
    {S::Finishing, C::LengthReached, S::Finishing, {}},
    {S::Finishing, C::WindowMoved, S::Finishing, {}},
    {S::Finishing, C::ShareAnswer, S::Finishing, {}},
    {S::Finishing, C::Quit, S::Finishing, {}},
};

// Runs `command` as the tray (or the engine's threads, through Post) would.
void Issue(RecordingSession& session, FakeHost& host, FakeBackend& backend, Command command) {
  switch (command) {
    case C::Record:
    case C::RecordYes:
      // Set before the command, as the session asks and acts on the answer within RecordCommand.
      // In states where no question is asked the value has no effect.
      host.answerYes = command == C::RecordYes;
      session.RecordCommand();
      break;
    case C::Start:
      session.Start();
      break;
    case C::Stop:
      session.Stop();
      break;
    case C::Pause:
      session.TogglePause();
      break;
    case C::CountdownTick:
      session.OnTimer(SessionTimer::Countdown);
      break;
    case C::BlinkTick:
      session.OnTimer(SessionTimer::Blink);
      break;
    case C::Problem:
      backend.events.problem(kProblem);
      break;
    case C::LengthReached:
      backend.events.lengthReached();
      break;
    case C::WindowMoved:
      // The event carries no position; the session fetches it through LastFollowedWindow. The new
      // place must therefore be set before the event fires.
      backend.followed = FollowedWindow{true, false, kWindowMoved};
      backend.events.windowMoved();
      break;
    case C::ShareAnswer:
      backend.AnswerShare(true);
      break;
    case C::Quit:
      session.Quit();
      break;
  }
  // Effects the session defers through Post belong to the command as well: for Start in Idle,
  // "markers.show" appears only after this run.
  host.RunPosted();
}

TEST_F(Session, EveryCommandInEveryState) {
  for (const Row& row : kTable) {
    SCOPED_TRACE(std::string(SessionStateName(row.before)) + " + " + CommandName(row.command));
    // Each row gets its own session, so the outcome of one row cannot carry over into the state or
    // the log of the next.
    Fresh();
    Enter(row.before);
    Log effects;
    SessionState after;
    if (row.before == S::Finishing) {
      // Issued from inside the stop of a running take.
      ASSERT_TRUE(session().Start());
      backend().duringStop = [&] {
        // The log already holds the start of the take and "engine.stop" by now. Only what follows
        // from this position on is the command's doing.
        const size_t from = log_.size();
        // Issue also runs the work that Start left in the queue. The empty effects of the
        // Finishing rows thus demand, too, that no markers appear while the take is being stopped.
        Issue(session(), host(), backend(), row.command);
        effects.assign(log_.begin() + from, log_.end());
        // The state has to be read inside the hook: once Stop returns, the session is in Idle
        // again.
        after = session().State();
      };
      session().Stop();
      // The hook refers to local variables of this turn of the loop, so it is removed before they
      // go out of scope.
      backend().duringStop = nullptr;
      EXPECT_EQ(session().State(), S::Idle) << "the stop did not end in Idle";
    } else {
      Issue(session(), host(), backend(), row.command);
      effects = log_;
      after = session().State();
    }
    // Names are compared instead of enum values, so that a failure prints the two states in
    // readable form.
    EXPECT_EQ(SessionStateName(after), std::string(SessionStateName(row.after)));
    EXPECT_EQ(effects, row.effects);
  }
}

TEST_F(Session, CountsDownThenClearsTheWindowBeforeTheTake) {
  prefs_->SetPrefInteger("StartDelay", 2);
  PickWindow();
  ASSERT_TRUE(session().Start());
  EXPECT_TRUE(log_.empty()) << "counted down before the start dialog went";
  host().RunPosted();
  // The full delay is shown first and the timer ticks each second after that. With a delay of 2
  // the display goes 2, then 1, and the second tick closes it.
  EXPECT_EQ(log_, (Log{"countdown:2", "timer.start:Countdown:1000"}));
  EXPECT_EQ(Text(host().status.tooltip), "Lumivex Screen Recorder: recording starts in 2 s");
  log_.clear();
  session().OnTimer(SessionTimer::Countdown);
  session().OnTimer(SessionTimer::Countdown);
  // Closing the countdown does not start the take yet. The same timer is set once more for a
  // single 200 ms, so that the countdown's window has left the screen before the engine records
  // it.
  EXPECT_EQ(log_, (Log{"countdown:1", "countdown.close", "timer.start:Countdown:200:once"}));
  EXPECT_EQ(session().State(), S::CountingDown);
  log_.clear();
  // This tick is the end of the 200 ms pause. The engine starts here, and the posted work then
  // shows the markers.
  session().OnTimer(SessionTimer::Countdown);
  host().RunPosted();
  EXPECT_EQ(log_, kStart);
  EXPECT_EQ(session().State(), S::Recording);
}

TEST_F(Session, StartsWithWhatThePreferencesSayAndKeepsTheMovie) {
  prefs_->SetPref("Resolution", "800x600");
  prefs_->SetPref("ProfileExtension", "mkv");
  prefs_->SetPref("StopAfter", "00:01:05");
  prefs_->SetPrefInteger("MouseOutput", 0);
  PickWindow();
  ASSERT_TRUE(session().Start());
  const RecordingRequest& asked = backend().started;
  EXPECT_EQ(asked.output.resolution, "800x600");
  EXPECT_EQ(Text(asked.extension), "mkv");
  // "00:01:05" is read as hours, minutes and seconds: 60 + 5 = 65 seconds.
  EXPECT_EQ(asked.lengthLimit, 65);
  EXPECT_FALSE(asked.drawCursor);
  EXPECT_EQ(Text(asked.movieFolder), dir_.str());
  // The window's frame of now, not where it was picked.
  EXPECT_EQ(asked.source.rect, kWindowNow);
  EXPECT_EQ(asked.source.window, kWindow);
  host().RunPosted();
  EXPECT_EQ(host().markersAt, kWindowNow);
  // The path comes from the engine's answer to Start, not from the request, and is stored as soon
  // as the take begins.
  EXPECT_EQ(Text(prefs_->GetPref("CurrentMovie")), "/movies/Movie 1.avi");

  // 3725.9 seconds are 1 hour (3600), 2 minutes (120) and 5.9 seconds. The fraction is dropped,
  // not rounded, which gives "01:02:05".
  backend().figures.seconds = 3725.9;
  session().Stop();
  EXPECT_EQ(Text(prefs_->GetPref("Duration")), "01:02:05");
  // Zero stands for no window. The source is cleared with the take, so the next one does not
  // follow a window picked for this one.
  EXPECT_EQ(session().Source().window, 0u) << "the followed window outlived its take";
}

TEST_F(Session, AnEmptyAreaOrARefusedStartRecordsNothing) {
  session().SetCaptureMode(RecordRegion);
  // A single side of zero is enough to make the area empty, even with a height of 40. The log
  // below has no "engine.start": the engine is not even asked.
  session().SetSourceRect({10, 10, 0, 40});
  EXPECT_FALSE(session().Start()) << "the start dialog must stay";
  EXPECT_EQ(log_, (Log{"message:The chosen area is empty: there is nothing to record."}));
  log_.clear();

  session().SetSourceRect(kPicked);
  backend().refuse = true;
  EXPECT_FALSE(session().Start());
  // The comparison covers the whole log, so a blink timer or markers after a refused start would
  // fail it.
  EXPECT_EQ(log_, (Log{"engine.start", "message:refused"})) << "markers around nothing";
  EXPECT_EQ(session().State(), S::Idle);
}

// The markers stand around a take that runs: never while the start dialog
// (or the overlay) is still open, nor before the engine started.
TEST_F(Session, MarkersComeOnceTheTakeRunsAndTheDialogIsGone) {
  PickWindow();
  host().dialogOpen = true;
  ASSERT_TRUE(session().Start());
  host().RunPosted();
  // The blink timer also serves to look again whether the dialog has closed. While it is open, a
  // tick shows no markers.
  session().OnTimer(SessionTimer::Blink);
  EXPECT_EQ(log_, (Log{"engine.start", "timer.start:Blink:300"}));
  host().dialogOpen = false;
  session().OnTimer(SessionTimer::Blink);
  // The first tick after the dialog closed shows the markers; this second one must not show them
  // again.
  session().OnTimer(SessionTimer::Blink);
  EXPECT_EQ(log_, (Log{"engine.start", "timer.start:Blink:300", "markers.show"}));
  EXPECT_EQ(host().markersAt, kWindowNow);
  session().Stop();
  EXPECT_EQ(log_.back(), "stop-dialog");
  EXPECT_NE(std::find(log_.begin(), log_.end(), "markers.remove"), log_.end());
}

TEST_F(Session, AFollowedWindowMovesTheMarkersAndIsToldOnceWhenGone) {
  PickWindow();
  ASSERT_TRUE(session().Start());
  host().RunPosted();
  log_.clear();
  // Two reports before the user-interface thread runs: one move.
  backend().followed = FollowedWindow{true, false, kWindowMoved};
  backend().events.windowMoved();
  backend().events.windowMoved();
  // The second report finds work already waiting and adds none. One run is enough, because the
  // position is read only when that work runs.
  EXPECT_EQ(host().posted.size(), 1u);
  host().RunPosted();
  EXPECT_EQ(host().markersAt, kWindowMoved);
  // Only the flag changes, the rectangle stays at kWindowMoved, so this report brings the warning
  // without another "markers.move".
  backend().followed.gone = true;
  backend().events.windowMoved();
  host().RunPosted();
  // Reported gone a second time: the warning must not be repeated.
  backend().events.windowMoved();
  host().RunPosted();
  const std::string told =
      "warn:The recorded window was closed. The recording goes on, but shows nothing more.";
  EXPECT_EQ(log_, (Log{"markers.move", told}));
  // The warning is shown once, but the tooltip goes on saying it for as long as the take runs.
  EXPECT_NE(Text(host().status.tooltip).find("The recorded window was closed"), std::string::npos);
}

TEST_F(Session, TheDesktopIsAskedOnceTheDialogsAreGone) {
  backend().castNeeded = true;
  session().SetCaptureMode(RecordScreen);
  session().SetSourceRect({0, 0, 1920, 1080});
  host().dialogOpen = true;
  ASSERT_TRUE(session().Start());
  // Run by hand, one entry at a time: RunPosted would go through up to 100 repeats in one call.
  // Each turn must leave exactly one entry, which shows that the work posts itself again and does
  // not pile up.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(host().posted.size(), 1u);
    auto work = std::move(host().posted.front());
    host().posted.pop_front();
    work();  // the dialog is still open: asked again later
  }
  EXPECT_TRUE(log_.empty());
  host().dialogOpen = false;
  host().RunPosted();
  EXPECT_EQ(log_, (Log{"desktop.ask:screen"}));
  EXPECT_EQ(Text(host().status.tooltip),
            "Lumivex Screen Recorder: waiting for your answer to the desktop's question");
  log_.clear();
  // The question is let go before the message is shown, so the user does not face both at once.
  backend().AnswerShare(false);
  EXPECT_EQ(log_,
            (Log{"desktop.withdrawn", "message:The screen was not shared: nothing is recorded."}));
  EXPECT_EQ(session().State(), S::Idle);
}

TEST_F(Session, ASnapshotQuestionIsWithdrawnFirstAndBlocksTheShare) {
  PickWindow();
  ASSERT_TRUE(session().Start());
  log_.clear();
  // The session takes ownership of the question, so its "desktop.withdrawn" entry marks the moment
  // the session drops it.
  session().AskForPicture(std::make_unique<FakeQuestion>(log_));
  EXPECT_TRUE(session().IsAsking());
  EXPECT_TRUE(session().TellIfBusy());
  session().Stop();  // withdraws the question; the take goes on
  EXPECT_EQ(log_, (Log{kTellWaiting, "desktop.withdrawn"}));
  EXPECT_EQ(session().State(), S::Recording);
  // With no question left to withdraw, the same command now ends the take.
  session().Stop();
  EXPECT_EQ(session().State(), S::Idle);

  // Asked for a picture while the share waits for the start dialog: the
  // share is not asked on top of it.
  backend().castNeeded = true;
  ASSERT_TRUE(session().Start());
  session().AskForPicture(std::make_unique<FakeQuestion>(log_));
  // Cleared after the picture question is in place, so an entry below could come only from the
  // waiting share.
  log_.clear();
  host().RunPosted();
  EXPECT_TRUE(log_.empty());
}

TEST_F(Session, TheTrayShowsTheTakeAndItsPause) {
  EXPECT_EQ(Text(session().Status().tooltip), "Lumivex Screen Recorder");
  EXPECT_FALSE(session().Status().pauseEnabled);
  session().SetCaptureMode(RecordScreen);
  session().SetSourceRect({0, 0, 1920, 1080});
  ASSERT_TRUE(session().Start());
  backend().figures.frames = 1500;
  backend().figures.repeated = 2;
  // 65.9 seconds show as 00:01:05, the fraction dropped, and 3400000 bytes as 3.4 MB, counted in
  // millions; in units of 1048576 it would read 3.2.
  backend().figures.seconds = 65.9;
  backend().figures.bytes = 3400000;
  // A copy taken now: the changes to the sound figures further down do not reach it.
  SessionStatus status = session().Status();
  // The first line, all a status item shows, has the movie's length and size.
  EXPECT_EQ(Text(status.tooltip),
            "Lumivex Screen Recorder: recording, 00:01:05, 3.4 MB\n1500 frames, 2 repeated, 0 "
            "dropped");
  backend().figures.sound = true;
  backend().figures.soundPeak = 0;
  // Cuts out the tooltip's last line, from its line break on. A peak of 0 with sound switched on
  // reads as silent, where a take without sound has no such line.
  EXPECT_EQ(Text(session().Status().tooltip).substr(Text(session().Status().tooltip).rfind('\n')),
            "\nSound: silent");
  EXPECT_TRUE(status.pauseEnabled);
  EXPECT_FALSE(status.paused);
  // A screen take blinks the icon; paused, it stays steady.
  session().OnTimer(SessionTimer::Blink);
  EXPECT_TRUE(host().status.lightIcon);
  session().OnTimer(SessionTimer::Blink);
  EXPECT_FALSE(host().status.lightIcon);
  session().OnTimer(SessionTimer::Blink);
  // Paused after a third tick, when the blinking would have the icon light. Pausing has to set it
  // back at once, without waiting for another tick.
  session().TogglePause();
  EXPECT_FALSE(host().status.lightIcon);
  EXPECT_TRUE(host().status.paused);
  // 52 is the length of the expected text. The comparison ends at the comma after the time, so the
  // size that follows is left out.
  EXPECT_EQ(Text(host().status.tooltip).substr(0, 52),
            "Lumivex Screen Recorder: recording paused, 00:01:05,");
  for (int i = 0; i < 6; ++i) session().OnTimer(SessionTimer::Blink);
  EXPECT_FALSE(host().status.lightIcon);
  session().Stop();
  EXPECT_EQ(Text(host().status.tooltip), "Lumivex Screen Recorder");
  EXPECT_FALSE(host().status.pauseEnabled);
}

TEST_F(Session, TheStopsProblemIsToldAfterTheStopDialog) {
  PickWindow();
  ASSERT_TRUE(session().Start());
  host().RunPosted();
  backend().stopProblem = "Writing the movie failed: disk full.";
  log_.clear();
  session().Stop();
  // The problem returned by the engine's Stop comes last, so its message follows the stop dialog
  // and the usual steps of a stop all still happen.
  EXPECT_EQ(log_, Then(kFinish, {"message:Writing the movie failed: disk full."}));
}

}  // namespace
