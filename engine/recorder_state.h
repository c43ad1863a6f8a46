// The one state record of the recording engine, shared by the user-interface
// thread (start, stop), the grabber thread and the clock (audio) thread.
//
// The threads of a recording and what each calls:
//   user interface  RecordingControl::StartRecording / StopRecording, the
//                   writer's InitEncoder, SetEncoderSettings, OpenOutput and
//                   CloseOutput (under engineLock); problems reach it through
//                   the problem handler, which hands them over with CallAfter.
//   audio callback  PortAudio's thread: AudioClock::OnInputBuffer, then
//                   RecordingControl::OnClockTick, and under engineLock
//                   the writer's WriteVideoFrame and PushAudioSamples. Never
//                   asks the display anything; never waits for the user
//                   interface.
//   clock watchdog  AudioClock's own std::thread: notices a silent input and
//                   then makes the same ticks (OnClockTick) on a steady timer.
//   sound           the one thread that calls the sound libraries
//                   (engine/sound_thread.h): opens, starts and closes the
//                   audio input; the user interface waits for it at most
//                   sound_thread::kAnswerBound, and never for a close.
//   grabber         CThreadCapturer (a wxThread): FrameGrabber::Grab and the
//                   writer's ConvertFrame under conversionLock, paced by its
//                   own steady clock; sets frameReady under engineLock.
//   writer          MovieWriter's own std::thread: encoding, muxing and the
//                   file's syncs, fed by a bounded queue.
//   any             RecordingControl::FinishForExit (an exit path); the
//                   program's log (platform/log.h), also from FFmpeg's own
//                   threads through its log callback.
// Locks, when both are held: conversionLock before engineLock.
#pragma once

#include "engine/movie_writer.h"
#include "engine/xevent.h"

#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CThreadCapturer;

struct RecorderState {
  bool frameReady = false;  // under engineLock
  // The take is paused: nothing is grabbed, encoded or kept; the movie goes
  // on from where it was when it resumes.
  std::atomic<bool> paused{false};
  // Held by the grabber while it converts a picture into the writer, so that
  // an exit path can close the writer without waiting for the grabber thread.
  std::mutex conversionLock;
  std::mutex engineLock;              // frameReady and the writer's clock-side calls
  CXEvent grabTrigger{false, false};  // wakes the grabber early, to end it
  std::unique_ptr<CThreadCapturer> capturer;
  MovieWriter writer;
};

RecorderState& GetRecorderState();
