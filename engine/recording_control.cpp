#include "engine/recording_control.h"

#include "engine/capturer.h"
#include "engine/recorder_state.h"
#include "settings/app_pref.h"

#include <wx/filefn.h>

#include <new>

RecorderState& GetRecorderState() {
  static RecorderState state;
  return state;
}

namespace {
const int kMaxFrameSide = MovieWriter::kMaxFrameSide;

std::string PrefText(NWAppPref* prefs, const char* key, const char* fallback) {
  return prefs->GetText(key, "Preferences", fallback, false).ToStdString();
}
}  // namespace

RecordingPrefs ReadRecordingPrefs() {
  NWAppPref* prefs = NWAppPref::GetInstance();
  RecordingPrefs p;
  p.resolution = PrefText(prefs, "Resolution", "640x480");
  p.framerate = PrefText(prefs, "Framerate", "25");
  p.bitrate = PrefText(prefs, "Bitrate", "200000");
  p.audioOutput = prefs->GetInteger("AudioOutput", "Preferences", 1);
  p.audioBitrate = PrefText(prefs, "AudioBitrate", "64000");
  p.sample = PrefText(prefs, "Sample", "44100");
  p.channels = PrefText(prefs, "Channels", "2");
  return p;
}

wxString BuildMoviePath(const wxString& folder, const wxString& stamp, const wxString& extension) {
  wxString base = folder + "/Movie " + stamp;
  wxString path = base + "." + extension;
  for (int n = 2; wxFileExists(path) || wxDirExists(path); ++n) path = wxString::Format("%s (%d).%s", base, n, extension);
  return path;
}

RecordingControl::~RecordingControl() {
  if (running) StopRecording();
}

RecordingStart RecordingControl::StartRecording(RecordingSourceProvider& provider) {
  RecorderState& state = GetRecorderState();
  NWAppPref* prefs = NWAppPref::GetInstance();
  RecordingStart result;
  source = &provider;
  openProblem.clear();

  state.writer.InitEncoder();
  EncoderSettings settings = ParseRecordingSettings(ReadRecordingPrefs());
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
  std::string why;
  if (!clock.OpenAudioInput(framesPerBuffer, &why)) {
    clock.CloseAudioInput();
    if (settings.audioEnabled) {
      result.message = wxString::Format(
          "No sound can be recorded: %s. The recording goes on without sound.", why);
    }
    settings.audioEnabled = 0;
  }
  state.writer.SetEncoderSettings(settings);

  state.frameWidth = settings.sourceWidth;
  state.frameHeight = settings.sourceHeight;
  try {
    size_t bytes = static_cast<size_t>(state.frameWidth) * state.frameHeight * 3;
    state.grabBuffer.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    state.grabBuffer = {};
    clock.CloseAudioInput();
    result.status = -1;
    result.message = wxString::Format("There is not enough memory for %dx%d frames.",
                                      state.frameWidth, state.frameHeight);
    return result;
  }

  wxString path = BuildMoviePath(prefs->GetMovieFolder(), MakeTimestamp(),
                                 prefs->GetText("ProfileExtension", "Preferences", "avi", false));
  if (state.writer.OpenOutput(path.ToStdString()) != 0) {
    openProblem = wxString::Format("The movie \"%s\" could not be written: %s", path,
                                   state.writer.LastError());
  }
  prefs->SetText("CurrentMovie", path, "Preferences", true);

  state.grabTrigger.Set();
  state.capturer.reset();
  {
    wxCriticalSectionLocker hold(state.engineLock);
    state.frameReady = false;
  }
  bool drawCursor = prefs->GetInteger("MouseOutput", "Preferences", 1) > 0;
  state.capturer = std::make_unique<CThreadCapturer>(&provider, drawCursor);
  if (state.capturer->Create() != wxTHREAD_NO_ERROR || state.capturer->Run() != wxTHREAD_NO_ERROR) {
    // Without a grabber the clock writes nothing; the stop still finishes the file.
    state.capturer.reset();
  }
  clock.StartAudioInput([this](const int16_t* samples, int frames) { OnClockTick(samples, frames); });
  running = true;
  return result;
}

void RecordingControl::OnClockTick(const int16_t* samples, int frameCount) {
  RecorderState& state = GetRecorderState();
  if (state.callbackCount++ % 2 == 0) state.grabTrigger.Set();
  if (source) source->FollowSourceWindow();
  wxCriticalSectionLocker hold(state.engineLock);
  if (state.frameReady) {
    state.writer.WriteVideoFrame();
    state.writer.PushAudioSamples(samples, frameCount);
  }
}

wxString RecordingControl::StopRecording() {
  RecorderState& state = GetRecorderState();
  if (!running) return wxString();
  running = false;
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
    wxCriticalSectionLocker hold(state.engineLock);
    state.writer.CloseOutput();
  }
  state.grabBuffer = {};
  source = nullptr;

  wxString problem = openProblem;
  std::string writeError = state.writer.LastError();
  if (problem.empty() && !writeError.empty())
    problem = wxString::Format("Writing the movie failed: %s. What was recorded until then was kept.",
                               writeError);
  return problem;
}
