#include "engine/recording_control.h"

#include "engine/animation_writer.h"
#include "engine/capturer.h"
#include "engine/movie_defragment.h"
#include "engine/recorder_state.h"
#include "platform/desktop.h"
#include "platform/file_sync.h"
#include "platform/log.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <cstdlib>
#include <mutex>
#include <new>

RecorderState& GetRecorderState() {
  static RecorderState state;
  return state;
}

namespace {
const int kMaxFrameSide = MovieWriter::kMaxFrameSide;

// The recording that runs, for the exit paths that cannot reach its owner.
std::mutex activeLock;
RecordingControl* activeControl = nullptr;  // under activeLock

void FinishActiveAtExit() { RecordingControl::FinishForExit(); }
}  // namespace

FrameSize SourceFrameSize(const RecordingSource& source, int screenWidth, int screenHeight,
                          const platform::Rect* windowRect) {
  if ((source.captureMode == RecordRegion || source.captureMode == RecordScreen) &&
      source.rect.width > 0 && source.rect.height > 0)
    return {source.rect.width, source.rect.height};
  if (source.captureMode == RecordWindow && windowRect && windowRect->width > 0 &&
      windowRect->height > 0)
    return {windowRect->width, windowRect->height};
  return {screenWidth, screenHeight};
}

namespace {
FrameSize CurrentSourceSize(RecordingSource source, const platform::ScreenCast* cast) {
  // A shared window or monitor fills the whole cast picture.
  if (cast) {
    source.rect = platform::Rect{};
    return SourceFrameSize(source, cast->Width(), cast->Height(), nullptr);
  }
  std::unique_ptr<platform::ScreenConnection> screen = platform::ScreenConnection::Open();
  if (!screen) return {0, 0};
  std::optional<platform::Rect> window;
  if (source.captureMode == RecordWindow) window = screen->WindowRect(source.window);
  return SourceFrameSize(source, screen->ScreenWidth(), screen->ScreenHeight(),
                         window ? &*window : nullptr);
}
}  // namespace

RecordingFigures RecordingControl::Figures() const {
  const MovieWriter& writer = GetRecorderState().writer;
  RecordingFigures figures{writer.WrittenFrames(), writer.RepeatedFrames(), writer.DroppedTicks(),
                           writer.WrittenSeconds()};
  if (!moviePath.empty() && wxFileName::FileExists(moviePath)) {
    const wxULongLong size = wxFileName::GetSize(moviePath);
    if (size != wxInvalidSize) figures.bytes = static_cast<int64_t>(size.GetValue());
  }
  figures.sound = expectSound;
  figures.soundPeak = level.RecentPeak();
  figures.width = frameWidth;
  figures.height = frameHeight;
  figures.movieKept = running || writer.MovieKept();
  return figures;
}

wxString StopResultText(const std::string& writeError, bool movieKept,
                        const std::string& rewriteProblem) {
  if (!writeError.empty()) {
    return wxString::Format(movieKept ? "Writing the movie failed: %s. What was recorded until "
                                        "then was kept."
                                      : "Writing the movie failed: %s. Nothing of the take could "
                                        "be kept, so no movie was left.",
                            wxString::FromUTF8(writeError));
  }
  if (!movieKept)
    return "Nothing was recorded: the take ended before its first picture, so no movie was kept.";
  if (!rewriteProblem.empty()) {
    return wxString::Format(
        "The movie was kept as it was recorded, in parts, because it could not be rewritten "
        "whole (%s). It plays, but some players show no length and seek slowly.",
        wxString::FromUTF8(rewriteProblem));
  }
  return wxString();
}

wxString BuildMoviePath(const wxString& folder, const wxString& stamp, const wxString& extension) {
  wxString base = platform::JoinPath(folder, "Movie " + stamp);
  wxString path = base + "." + extension;
  // Anything at all takes a name: a link, even one that leads nowhere, or a
  // FIFO as much as a file or a folder.
  auto taken = [](const wxString& p) { return platform::NameTaken(std::string(p.utf8_str())); };
  for (int n = 2; taken(path); ++n) path = wxString::Format("%s (%d).%s", base, n, extension);
  return path;
}

RecordingControl::~RecordingControl() {
  if (running) StopRecording();
}

void RecordingControl::FinishForExit() {
  // Held to the end: a second exit path (another thread meeting the lost
  // display) waits here until the process is gone.
  static std::mutex once;
  once.lock();
  std::lock_guard<std::mutex> hold(activeLock);
  if (activeControl) activeControl->FinishNow();
  activeControl = nullptr;
}

void RecordingControl::FinishNow() {
  RecorderState& state = GetRecorderState();
  if (!running.exchange(false)) return;
  clock.CloseAudioInput();
  if (state.capturer) {
    state.capturer->running = false;
    state.grabTrigger.Set();
  }
  {
    // A conversion in progress ends before the writer closes; a grabber that
    // waits for a lost display holds no conversion. Once closed, the writer
    // ignores any further picture.
    std::lock_guard<std::mutex> converting(state.conversionLock);
    std::lock_guard<std::mutex> hold(state.engineLock);
    state.writer.CloseOutput();
  }
  // The grabber ends within a grab; one stuck on a lost display is left to
  // the end of the process rather than destroyed while it runs.
  for (int i = 0; i < 100 && state.capturer && !state.capturer->finished; ++i) wxMilliSleep(10);
  if (state.capturer && state.capturer->finished) {
    state.capturer->Wait();
    state.capturer.reset();
  } else {
    (void)state.capturer.release();
  }
}

RecordingStart RecordingControl::StartRecording(const RecordingRequest& request,
                                                std::unique_ptr<platform::ScreenCast> newCast) {
  RecorderState& state = GetRecorderState();
  // Registered after the engine state exists, so that it runs before that
  // state is destroyed at exit.
  static const bool finishAtExit = std::atexit(FinishActiveAtExit) == 0;
  (void)finishAtExit;
  RecordingStart result;
  reported = 0;
  state.paused = false;
  lengthReached = false;
  lengthLimit = request.lengthLimit;

  if (platform::ScreenCast::Needed() && !newCast) {
    result.status = -1;
    result.message = "The screen was not shared: nothing is recorded.";
    return result;
  }

  state.writer.InitEncoder();
  FrameSize sourceSize{0, 0};
  if (IsSourceResolution(request.output.resolution))
    sourceSize = CurrentSourceSize(request.source, newCast.get());
  EncoderSettings settings = ParseRecordingSettings(request.output, sourceSize);
  if (settings.sourceWidth > kMaxFrameSide || settings.sourceHeight > kMaxFrameSide) {
    result.status = -1;
    result.message = wxString::Format(
        "The frame size %dx%d is too large to record (at most %dx%d). Choose a smaller "
        "resolution in the output preferences.",
        settings.sourceWidth, settings.sourceHeight, kMaxFrameSide, kMaxFrameSide);
    return result;
  }

  // The clock's buffers last one video frame, so that video and sound keep
  // the same length whatever the frame rate.
  int framesPerBuffer = std::max(1, AudioClock::kSampleRate / std::max(1, settings.frameRate));
  // Without "Output the audio" nothing is heard, whatever the source; an
  // animation (GIF, WebP) keeps no sound, so none is captured for it.
  SoundChoice sound = request.sound;
  if (AnimationFormatOf(std::string(("." + request.extension).utf8_str())))
    settings.audioEnabled = 0;
  if (settings.audioEnabled == 0) sound.source = SoundSource::None;
  soundSource = sound.source;
  std::string why;
  if (!clock.OpenAudioInput(framesPerBuffer, sound, &why)) {
    clock.CloseAudioInput();
    result.message =
        clock.NoAnswer()
            ? wxString(
                  "The sound system does not answer, so no sound can be recorded. The "
                  "recording goes on without sound.")
            : wxString::Format("No sound can be recorded: %s. The recording goes on without sound.",
                               why);
  } else if (!why.empty()) {
    result.message = wxString::Format(
        "Not every sound can be recorded: %s. The recording goes on with the rest.", why);
  }
  if (!clock.HasInput()) settings.audioEnabled = 0;
  state.writer.SetEncoderSettings(settings);

  // The movie is opened before anything records, so that a folder or a
  // codec that refuses it is told now and nothing is recorded for nothing.
  const wxString& folder = request.movieFolder;
  if (!platform::CreateFolderWithParents(folder)) {
    clock.CloseAudioInput();
    result.status = -1;
    result.message = wxString::Format(
        "The movie folder \"%s\" cannot be created. Choose another folder in the preferences.",
        folder);
    return result;
  }
  // The writer makes the movie new: should its name be taken by then (a
  // movie started in the same second, a planted link or FIFO), it asks for
  // the next free one.
  // A failed write is told the moment the writer meets it, not at the next tick.
  state.writer.SetFailureHandler([this] { ReportWriteFailure(); });
  state.writer.SetRemadeHandler([this] { ReportMovieMadeAgain(); });
  // No rewrite runs now: what one left when it was cut short is taken away.
  RemoveRewriteLeftovers(std::string(folder.utf8_str()));
  wxString path;
  auto nextName = [&] {
    path = BuildMoviePath(folder, request.stamp, request.extension);
    return std::string(path.utf8_str());
  };
  if (state.writer.OpenOutput(nextName) != 0) {
    clock.CloseAudioInput();
    result.status = -1;
    result.message =
        wxString::Format("The movie \"%s\" cannot be written: %s. Nothing is recorded.", path,
                         wxString::FromUTF8(state.writer.LastError()));
    return result;
  }
  result.moviePath = path;
  moviePath = path;
  frameWidth = state.writer.OutputWidth();
  frameHeight = state.writer.OutputHeight();

  state.grabTrigger.Reset();
  state.capturer.reset();
  const int64_t tickMicros = int64_t(framesPerBuffer) * 1000000 / AudioClock::kSampleRate;
  cast = std::move(newCast);
  CThreadCapturer::ScreenOpener openScreen = [shared = cast.get()] {
    return shared ? shared->OpenConnection() : platform::ScreenConnection::Open();
  };
  followed.Reset(onWindowMoved);
  state.capturer = std::make_unique<CThreadCapturer>(request.source, request.drawCursor, tickMicros,
                                                     openScreen, &followed);
  if (state.capturer->Create() != wxTHREAD_NO_ERROR || state.capturer->Run() != wxTHREAD_NO_ERROR) {
    // Without a grabber the clock writes nothing; the stop still finishes the file.
    state.capturer.reset();
  }
  expectSound = settings.audioEnabled != 0;
  level.Reset();
  running = true;
  {
    std::lock_guard<std::mutex> hold(activeLock);
    activeControl = this;
  }
  bool soundStarted = clock.StartAudioInput(
      [this](const int16_t* samples, int frames) { OnClockTick(samples, frames); });
  if (!soundStarted && settings.audioEnabled) {
    expectSound = false;
    result.message = "The sound input could not be started. The recording goes on without sound.";
  }
  return result;
}

void RecordingControl::OnClockTick(const int16_t* samples, int frameCount) {
  RecorderState& state = GetRecorderState();
  // Also while paused: the tray shows whether the microphone hears anything.
  level.Add(samples, frameCount, AudioClock::kChannels, AudioClock::kSampleRate);
  // Paused, or the set length reached: the tick's picture and sound are not kept.
  if (!state.paused && !lengthReached) {
    std::lock_guard<std::mutex> hold(state.engineLock);
    state.writer.WriteVideoFrame();
    state.writer.PushAudioSamples(samples, frameCount);
    if (lengthLimit > 0 && state.writer.WrittenSeconds() >= lengthLimit - 1e-6) {
      lengthReached = true;
      if (onLengthReached) onLengthReached();
    }
  }
  ReportProblems();
}

void RecordingControl::SetPaused(bool paused) {
  RecorderState& state = GetRecorderState();
  if (!running || state.paused == paused) return;
  if (paused) {
    state.paused = true;
    // The first frame after the resume is a picture grabbed after it.
    std::lock_guard<std::mutex> hold(state.engineLock);
    state.writer.HoldUntilNextPicture();
  } else {
    state.paused = false;
    state.grabTrigger.Set();
  }
}

bool RecordingControl::IsPaused() const { return running && GetRecorderState().paused; }

void RecordingControl::Report(RecordingProblem problem, const wxString& text) {
  unsigned bit = 1u << static_cast<unsigned>(problem);
  if (reported.fetch_or(bit) & bit) return;
  if (onProblem) onProblem(problem, text);
}

void RecordingControl::ReportWriteFailure() {
  const MovieWriter& writer = GetRecorderState().writer;
  Report(
      RecordingProblem::WriteFailed,
      wxString::Format(writer.MovieKept()
                           ? "Writing the movie failed: %s. What was recorded until then is kept."
                           : "Writing the movie failed: %s. Nothing of the take could be kept.",
                       wxString::FromUTF8(writer.LastError())));
}

void RecordingControl::ReportMovieMadeAgain() {
  const std::string path = GetRecorderState().writer.Path();
  const std::string folder = path.substr(0, path.find_last_of("/\\"));
  Report(RecordingProblem::MovieMadeAgain,
         wxString::Format("The movie folder \"%s\" was deleted while recording. It was made "
                          "again, and the movie goes on in it with all that was recorded.",
                          wxString::FromUTF8(folder)));
}

void RecordingControl::ReportProblems() {
  RecorderState& state = GetRecorderState();
  if (expectSound && clock.SwitchedToTimer()) {
    const bool desktopGoesOn = clock.Resampler() && !clock.DesktopSoundLost();
    Report(RecordingProblem::SoundLost,
           desktopGoesOn ? "The microphone stopped. The recording goes on with the desktop sound "
                           "only."
           : soundSource == SoundSource::Desktop
               ? "The desktop sound stopped. The recording goes on, but from now on without sound."
               : "The sound input stopped. The recording goes on, but from now on without sound.");
  }
  // With the microphone still pacing the movie, a lost desktop stream is
  // told on its own.
  if (expectSound && clock.Resampler() && clock.DesktopSoundLost() && !clock.SwitchedToTimer()) {
    Report(RecordingProblem::DesktopSoundLost,
           wxString::Format("The desktop sound stopped (%s). The recording goes on with the "
                            "microphone only.",
                            wxString::FromUTF8(clock.DesktopSoundFailure())));
  }
  // Desktop sound alone may well be silent (nothing plays); a microphone
  // should not be, and its silence is told before the take is over. Where
  // the platform knows why (Windows' privacy switch gives exact zeros), its
  // reason is told instead. Asked only until told: this runs on every tick.
  const unsigned silentBit = 1u << static_cast<unsigned>(RecordingProblem::MicrophoneSilent);
  const bool microphoneHeard = expectSound && soundSource != SoundSource::Desktop &&
                               !(reported.load() & silentBit);
  const std::string silenceNotice = microphoneHeard ? clock.MicrophoneSilenceNotice() : "";
  if (!silenceNotice.empty()) {
    Report(RecordingProblem::MicrophoneSilent,
           wxString::FromUTF8(silenceNotice) + ". The recording goes on.");
  } else if (microphoneHeard && !clock.SwitchedToTimer() &&
             level.SilentFromStart(kSilentMicrophoneSeconds)) {
    Report(RecordingProblem::MicrophoneSilent,
           wxString::Format("The microphone has been silent for %d s: check that it is connected "
                            "and not muted. The recording goes on.",
                            static_cast<int>(kSilentMicrophoneSeconds)));
  }
  if (cast && cast->Ended()) {
    Report(RecordingProblem::SharingEnded,
           "The desktop stopped sharing the screen. The recording goes on with the last picture "
           "until you stop it.");
  }
  // A failed write is told by the writer itself (ReportWriteFailure).
  if (!state.writer.HasFailed()) {
    const RecordingFigures figures = Figures();
    if (FallsBehind(figures)) Report(RecordingProblem::FramesDropped, FallingBehindText(figures));
  }
}

wxString RecordingControl::StopRecording() {
  RecorderState& state = GetRecorderState();
  {
    std::lock_guard<std::mutex> hold(activeLock);
    if (activeControl == this) activeControl = nullptr;
  }
  // Also false when an exit path has finished the recording meanwhile.
  if (!running.exchange(false)) return wxString();
  // The clock goes first, so that no tick runs any more; then the grabber,
  // which converts pictures outside the engine lock and so must have ended
  // before the writer is closed; the writer last, with everything queued.
  clock.CloseAudioInput();
  if (state.capturer) {
    state.capturer->running = false;
    state.grabTrigger.Set();
    state.capturer->Wait();
    // Deleted now rather than at the next start: a thread object must not
    // outlive the toolkit, which is gone when process-wide state is destroyed.
    state.capturer.reset();
  }
  {
    std::lock_guard<std::mutex> hold(state.engineLock);
    state.writer.CloseOutput();
  }
  // What failed while closing is told by the returned text.
  state.writer.SetFailureHandler(nullptr);
  state.writer.SetRemadeHandler(nullptr);
  cast.reset();
  return StopResultText(state.writer.LastError(), state.writer.MovieKept(),
                        state.writer.RewriteProblem());
}
