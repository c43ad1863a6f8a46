// Starts and stops a recording: turns the request into encoder settings,
// names the movie, opens the writer, and starts and ends the grabber and the
// clock in the order that keeps them from touching freed state. It reads no
// preference: everything comes in the RecordingRequest.
#pragma once

#include "engine/audio_clock.h"
#include "engine/followed_window.h"
#include "engine/recording_figures.h"
#include "engine/recording_request.h"
#include "engine/recording_settings.h"
#include "engine/recording_source.h"
#include "engine/sound_level.h"
#include "platform/screen.h"
#include "platform/screen_cast.h"

#include <wx/string.h>

#include <atomic>
#include <functional>
#include <memory>

// What comes back from a start, for the caller to tell and to keep.
struct RecordingStart {
  int status = 0;      // 0: the recording runs; -1: it was refused
  wxString message;    // for the user: why it was refused, or a warning
  wxString moviePath;  // the movie being written, once it runs
};

// "<folder>/Movie <stamp>.<ext>", or with " (2)", " (3)" ... before the
// extension when something has that name already (a file, a folder, a link
// or a FIFO), so no movie is ever overwritten or written through a link.
wxString BuildMoviePath(const wxString& folder, const wxString& stamp, const wxString& extension);

// The frame size a recording of `source` gets when its resolution is
// "Source": the source's own size (the region's, the window's at the start,
// or the screen's).
FrameSize SourceFrameSize(const RecordingSource& source, int screenWidth, int screenHeight,
                          const platform::Rect* windowRect);

// Something that went wrong while a recording runs. The recording goes on
// with what still works; each kind is reported once per recording.
enum class RecordingProblem {
  SoundLost,
  FramesDropped,
  WriteFailed,
  SharingEnded,
  DesktopSoundLost,
  MicrophoneSilent,  // nothing but silence in the take's first seconds
};

// A microphone that gives nothing but silence this long from the start of a
// take is told about, while the take goes on.
inline constexpr double kSilentMicrophoneSeconds = 5.0;

class RecordingControl {
 public:
  // Called with the problem and a text for the user on the clock's thread,
  // or (a failed write) on the writer's or the grabber's the moment it
  // happens; must not wait for anything (hand it to the user-interface
  // thread).
  using ProblemHandler = std::function<void(RecordingProblem, const wxString& text)>;

  RecordingControl() = default;
  ~RecordingControl();

  void SetProblemHandler(ProblemHandler handler) { onProblem = std::move(handler); }
  // Before StartRecording: `reached` runs once, on the clock's thread, when
  // the movie is as long as the request's length limit (hand it to the
  // user-interface thread); nothing more is written after it.
  void SetLengthReachedHandler(std::function<void()> reached) {
    onLengthReached = std::move(reached);
  }
  // Before StartRecording: `moved` runs on the grabber thread whenever a
  // followed window was found somewhere else, or found gone; it must not
  // wait (hand it to the user-interface thread, which reads FollowedWindow).
  void SetWindowMovedHandler(FollowedWindowReport::Changed moved) {
    onWindowMoved = std::move(moved);
  }

  // User-interface thread. Precondition: no recording runs. Where the
  // desktop shares the screen only on request, `cast` is what it shared.
  RecordingStart StartRecording(const RecordingRequest& request,
                                std::unique_ptr<platform::ScreenCast> cast = nullptr);
  // User-interface thread. Returns what went wrong while writing (empty when
  // the movie was written well).
  wxString StopRecording();
  bool IsRunning() const { return running; }
  // User-interface thread, while recording: pauses the take (nothing is
  // grabbed, encoded or kept) or resumes it; the movie goes on without a gap.
  void SetPaused(bool paused);
  bool IsPaused() const;
  // User-interface thread: of the running recording, or of the last one
  // after its stop (the file's size as it is on the disk now).
  RecordingFigures Figures() const;
  // Any thread: where the grabber last found the followed window.
  FollowedWindow LastFollowedWindow() const { return followed.Latest(); }

  const AudioClock& Clock() const { return clock; }

  // Any thread, once the process is about to end however it ends (exit, a
  // lost display, a fatal message): finishes the running recording, if any,
  // in the stop order, so that its movie is complete and nothing is used
  // after it was freed. Does not wait for the grabber thread, which may be
  // the caller or stuck on a lost display. The process must end afterwards.
  static void FinishForExit();

 private:
  void OnClockTick(const int16_t* samples, int frameCount);
  void ReportProblems();
  void Report(RecordingProblem problem, const wxString& text);
  // The writer's failure handler: any thread of the take.
  void ReportWriteFailure();
  void FinishNow();

  AudioClock clock;
  std::atomic<bool> running{false};
  ProblemHandler onProblem;
  // What was already reported in this recording: a bit per problem, set by
  // the clock's thread and by the writer's (ReportWriteFailure).
  std::atomic<unsigned> reported{0};
  bool expectSound = false;
  SoundSource soundSource = SoundSource::None;  // of the running recording
  SoundLevelMeter level;                        // written by the clock's thread
  wxString moviePath;                           // of the last recording, user-interface thread
  int frameWidth = 0, frameHeight = 0;          // of the last recording's movie
  double lengthLimit = 0;                       // set before the start, read by the clock thread
  std::function<void()> onLengthReached;
  std::atomic<bool> lengthReached{false};
  FollowedWindowReport::Changed onWindowMoved;
  FollowedWindowReport followed;
  // Where the desktop streams the screen to us (Wayland): the stream of the
  // running recording. Set before the clock starts, reset after it stopped.
  std::unique_ptr<platform::ScreenCast> cast;
};
