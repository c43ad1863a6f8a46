#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/string.h>

#include "engine/encoder_settings.h"
#include "engine/frame_converter.h"

// Writes the pictures and the sound of one recording into one movie file whose
// container and codecs follow from the file's extension.
//
// The facade of the writer's stages, each with one owner:
//   movie_format     the choice of container, pixel and sample formats,
//                    sizes, time bases and options (plain functions);
//   tick_queue       the picture mailbox and the queue of ticks, one lock;
//   stream_encoders  the video and the sound encoder (writer thread);
//   movie_muxer      the container, the crash-safe file and the MP4 rewrite
//                    (writer thread, then the closing thread).
// Encoding and muxing run on a writer thread of its own, fed by the queue, so
// that the audio callback only copies and never waits for an encoder. The
// stages hand their failures back; only this class reports them (the log,
// stderr, LastError). The lock order is written in engine/recorder_state.h.
class MovieWriter {
 public:
  // Ticks (one video frame and the sound of one audio buffer) that may wait
  // for the encoders: 10 s at 25 frames per second. A tick that finds the
  // queue full is dropped with its sound, so picture and sound stay in step;
  // the number dropped is reported at close.
  static constexpr int kMaxQueuedTicks = 250;
  // Distinct pictures the queue may hold; beyond it a tick repeats the last
  // queued picture instead of keeping another copy.
  static constexpr int kMaxQueuedPictures = 8;
  // Largest width or height accepted for a picture.
  static constexpr int kMaxFrameSide = 8192;

  MovieWriter();
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // Called the moment a write failure ends the writing of the open file
  // (LastError then says why), once per file, on the thread that met it:
  // the writer thread, or the grabber under conversionLock. It must not
  // wait for anything nor take a lock of the recording (hand it over).
  // User-interface thread, before OpenOutput.
  using FailureHandler = std::function<void()>;
  void SetFailureHandler(FailureHandler handler);

  // InitEncoder, SetEncoderSettings and OpenOutput: the user-interface
  // thread, before the grabber and the audio clock start.
  // FFmpeg needs no registration any more; kept so that a start can reset
  // the writer the same way every time. Returns 0.
  int InitEncoder();
  // Returns 0.
  int SetEncoderSettings(const EncoderSettings& settings);

  // 0, or -1 with the reason on stderr, in the program's log and in
  // LastError(). An extension no container claims gives the "mpeg" container.
  // The file is made new: a name that something has already (a file, a
  // folder, a link even one that leads nowhere, a FIFO) is refused, never
  // opened or written through.
  int OpenOutput(const std::string& path);
  int OpenOutput(const wxString& path);
  int OpenOutput(const char* path);
  // The same under the name `nextName()` gives; when something has that
  // name by the time the file is made, under the next name it gives (the
  // container follows from the first). Path() tells the name taken.
  int OpenOutput(const std::function<std::string()>& nextName);
  // The file of the open take, or of the last one; empty when none was made.
  std::string Path() const;

  // Grabber thread, under conversionLock (one caller at a time): converts a
  // grabbed picture (any size: fitted into the frame with its proportions
  // kept) into the picture the next ticks write. The conversion runs without
  // any lock of the writer's; the hand-over takes the tick queue's. Returns 0.
  int ConvertFrame(const SourcePicture& picture);
  // Audio thread, under engineLock, then the tick queue's lock: one video
  // frame: the oldest converted picture no tick has written yet, or the
  // last one again when there is none. Until the first picture of the take
  // (or the first after HoldUntilNextPicture) has come, the tick writes
  // nothing, neither picture nor sound. Allocates nothing. Returns 0.
  int WriteVideoFrame();
  // Audio thread, under engineLock, then the tick queue's lock: the tick's
  // interleaved stereo 16-bit samples at 44100 Hz, any number of sample
  // frames; left out with the tick's picture. Allocates nothing. Returns 0.
  int PushAudioSamples(const int16_t* interleavedStereo, int frameCount);
  // User-interface thread, under engineLock (a pause): the pictures no tick
  // has written are forgotten, and ticks write nothing until a picture
  // converted after this call has come.
  void HoldUntilNextPicture();
  // User-interface (or an exit path's) thread, under engineLock, once the
  // grabber converts no more: encodes what is still queued, drains the
  // encoders (including the last partial audio frame), writes the trailer
  // and closes the file; a fragmented MP4 or MOV is then rewritten with one
  // index (seconds for an hour's take: the stop waits for it). A file whose
  // writing failed is closed as it was cut, at its last whole packet.
  // Returns 0.
  int CloseOutput();

  // Any thread, no lock (atomics), for the figures below too.
  // True from a successful OpenOutput until CloseOutput, even after a write
  // failure (the file is still to be finished).
  bool IsOpen() const;
  // True when a write failure ended the writing of the open file.
  bool HasFailed() const;
  // The reason, for the user, why the last OpenOutput failed or why the
  // writing of the last file failed; empty when all went well. Kept after
  // CloseOutput until the next OpenOutput.
  std::string LastError() const;
  // Size of the video stream after adjusting it to what the codec takes;
  // 0 when there is no open video stream.
  int OutputWidth() const;
  int OutputHeight() const;
  // Ticks dropped because the encoders fell more than kMaxQueuedTicks behind
  // (for the open file, or the last closed one).
  int DroppedTicks() const;
  // Ticks that wrote the same picture as the tick before, because no new
  // one was converted in time (for the open file, or the last closed one).
  int RepeatedFrames() const;
  // Ticks that wrote a video frame.
  int64_t WrittenFrames() const;
  // Length of the movie written (for the open file, or the last closed
  // one): its video, or its sound when it has no video.
  double WrittenSeconds() const;
  // Seconds the writer thread spent encoding and writing the pictures.
  double VideoEncodeSeconds() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};
