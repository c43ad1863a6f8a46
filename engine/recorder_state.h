// The one state record of the recording engine, shared by the user-interface
// thread (start, stop), the grabber thread and the clock (audio) thread.
//
// The threads of a recording and what each calls:
//   user interface  RecordingControl::StartRecording / StopRecording, the
//                   writer's InitEncoder, SetEncoderSettings, OpenOutput and
//                   CloseOutput (under engineLock); problems reach it through
//                   the problem handler, which hands them over with CallAfter.
//   audio callback  PortAudio's thread: AudioClock::OnInputBuffer, then
//                   RecordingControl::OnClockTick, and
//                   under engineLock the writer's WriteVideoFrame and
//                   PushAudioSamples, which allocate nothing. Never asks the
//                   display anything; never waits for the user interface nor
//                   for an encoder.
//   clock watchdog  AudioClock's own std::thread: notices a silent input and
//                   then makes the same ticks (OnClockTick) on a steady timer.
//   sound           the one thread that calls the sound libraries
//                   (engine/sound_thread.h): opens, starts and closes the
//                   audio input; the user interface waits for it at most
//                   sound_thread::kAnswerBound, and never for a close.
//   grabber         CThreadCapturer (a wxThread): FrameGrabber::Grab, then
//                   the writer's ConvertFrame under conversionLock, paced by
//                   its own steady clock.
//   writer          MovieWriter's own std::thread: the encoders, the muxer
//                   and the file's syncs, fed by the tick queue; a failed
//                   write is told from here at once (the writer's failure
//                   handler, RecordingControl::ReportWriteFailure).
//   any             RecordingControl::FinishForExit (an exit path); the
//                   program's log (platform/log.h), also from FFmpeg's own
//                   threads through its log callback.
//
// The locks of a recording, in the only order in which they are taken (a
// thread holding one takes only locks further down the list):
//   1. activeLock       (recording_control.cpp) the running recording, for
//                       the exit paths: FinishForExit holds it (after its
//                       own `once`, held to the process's end) while it
//                       finishes the take (2 and 3).
//   2. conversionLock   (here) the grabber around ConvertFrame; an exit
//                       path around the writer's close.
//   3. engineLock       (here) the clock-side calls into the writer, the
//                       pause's hold and the close, so that a close never
//                       meets a tick.
//   4. TickQueue::lock  (engine/tick_queue.h) the picture mailbox and the
//                       ticks: ConvertFrame's hand-over (grabber),
//                       WriteVideoFrame and PushAudioSamples (audio), the
//                       pause's hold, the writer thread's Pop and the close's
//                       End. No other lock is taken under it, and the
//                       clock's calls neither allocate nor free under it.
//   5. leaves, under which nothing is taken: the writer's error text
//      (MovieWriter::Impl::errorMutex), the program's log lock, FFmpeg's
//      picture pool, AudioClock::watchdogLock (never held around a tick),
//      the toolkit's queue of CallAfter events.
// The problem handler runs under 2 or 3 at most (the grabber's failed
// conversion, a failure while closing) and takes only leaves.
// The encoders and the muxer have no lock: between the open and the close
// only the writer thread reaches them, and the open and the close run while
// it does not.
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
  // The take is paused: nothing is grabbed, encoded or kept; the movie goes
  // on from where it was when it resumes.
  std::atomic<bool> paused{false};
  // Held by the grabber while it converts a picture into the writer, so that
  // an exit path can close the writer without waiting for the grabber thread.
  std::mutex conversionLock;
  std::mutex engineLock;              // the writer's clock-side calls and its close
  CXEvent grabTrigger{false, false};  // wakes the grabber early, to end it
  std::unique_ptr<CThreadCapturer> capturer;
  MovieWriter writer;
};

RecorderState& GetRecorderState();
