#include "engine/movie_writer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/ffmpeg_ptr.h"
#include "engine/movie_format.h"
#include "engine/movie_muxer.h"
#include "engine/stream_encoders.h"
#include "engine/tick_queue.h"
#include "platform/log.h"

namespace {

enum class WriterState { Closed, Open, Failed };

// Converted pictures the mailbox keeps for ticks that come in a burst;
// beyond that the oldest is skipped.
constexpr int kMaxFreshPictures = 3;

// The stages of one take, made at the open and released at the close.
struct Take {
  explicit Take(TickCounts& counts) : queue(counts) {}
  MovieMuxer muxer;
  VideoEncoder video;
  AudioEncoder audio;
  bool hasVideo = false;
  bool hasAudio = false;
  FrameConverter converter;  // grabber thread only
  TickQueue queue;
  std::thread writerThread;
};

}  // namespace

struct MovieWriter::Impl {
  EncoderSettings settings;
  FailureHandler onFailure;  // set before the open; called by FailWrite
  std::atomic<WriterState> state{WriterState::Closed};
  // Made by Open and released by Close, while neither the grabber nor the
  // clock calls in (the callers' order and locks see to it).
  std::unique_ptr<Take> take;
  int outputWidth = 0;
  int outputHeight = 0;
  std::string path;  // the file made; user-interface thread

  // Figures of the open take, or of the last one.
  TickCounts counts;
  // Length of what the encoders were given: the video's frames, or the
  // sound's samples when there is no video. The writer thread writes it.
  std::atomic<int64_t> writtenMicros{0};
  std::atomic<int64_t> encodeMicros{0};

  mutable std::mutex errorMutex;  // a leaf: nothing is locked under it
  std::string lastError;          // under errorMutex

  // User-interface thread, before the take's threads run.
  int Open(const std::function<std::string()>& nextName);
  bool AddVideo(const AVOutputFormat* format);
  bool AddAudio(const AVOutputFormat* format);
  int FailOpen(const StageError& error);
  // The closing thread: ends the queue, joins the writer thread, then
  // finishes the file (Finish, Defragment) on its own.
  void Close();
  void Finish(Take& take);
  void Defragment(Take& take);
  // Any thread of the take: the first failure ends the writing.
  void FailWrite(const StageError& error);
  // False after a failure, reported.
  bool Check(const StageError& error) {
    if (error) FailWrite(error);
    return !error;
  }
  void SetError(const std::string& text);
  // The writer thread.
  void WriterLoop(Take& take);
};

void MovieWriter::Impl::SetError(const std::string& text) {
  std::lock_guard<std::mutex> lock(errorMutex);
  lastError = text;
}

// The stage's line goes to the log and stderr; the user sees it with the
// library's reason appended.
int MovieWriter::Impl::FailOpen(const StageError& error) {
  platform::LogLine(error.message, platform::LogEcho::ToStderr);
  std::string text = error.message.substr(0, error.message.find_last_not_of('\n') + 1);
  std::string detail = !error.detail.empty() ? error.detail
                       : error.code < 0      ? ErrorText(error.code)
                                             : std::string();
  if (!detail.empty()) text += " (" + detail + ")";
  SetError(text);
  take.reset();
  outputWidth = outputHeight = 0;
  state = WriterState::Closed;
  return -1;
}

void MovieWriter::Impl::FailWrite(const StageError& error) {
  if (state.exchange(WriterState::Failed) == WriterState::Failed) return;
  platform::LogLine(error.message, platform::LogEcho::ToStderr);
  std::string text = error.message.substr(0, error.message.find_last_not_of('\n') + 1);
  if (error.code < 0) text += " (" + ErrorText(error.code) + ")";
  SetError(text);
  // Told now, from where it happened: the clock may not tick again soon
  // (it is stopping, or it stalled), and the take goes on without a file.
  if (onFailure) onFailure();
}

bool MovieWriter::Impl::AddVideo(const AVOutputFormat* format) {
  const AVCodecID id = format->video_codec;
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) {
    FailOpen({"codec not found\n", std::string(avcodec_get_name(id))});
    return false;
  }
  const movie_format::VideoChoice choice = movie_format::ChooseVideo(codec, format, settings);
  if (StageError error = take->video.Open(codec, choice, settings.videoBitRate)) {
    FailOpen(error);
    return false;
  }
  const int stream = take->muxer.AddStream(take->video.Context(), 0);
  if (stream < 0) {
    FailOpen({"Could not alloc stream\n", std::string()});
    return false;
  }
  take->video.SetStream(stream);
  take->hasVideo = true;
  outputWidth = take->video.Width();
  outputHeight = take->video.Height();
  platform::LogLine("Video encoder " + take->video.Description() + "\n");
  return true;
}

bool MovieWriter::Impl::AddAudio(const AVOutputFormat* format) {
  const AVCodecID id = format->audio_codec;
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) {
    FailOpen({"codec not found\n", std::string(avcodec_get_name(id))});
    return false;
  }
  const movie_format::AudioChoice choice = movie_format::ChooseAudio(codec, format, settings);
  if (StageError error =
          take->audio.Open(codec, choice, settings.channels, settings.audioBitRate)) {
    FailOpen(error);
    return false;
  }
  const int stream = take->muxer.AddStream(take->audio.Context(), 1);
  if (stream < 0) {
    FailOpen({"Could not alloc stream\n", std::string()});
    return false;
  }
  take->audio.SetStream(stream);
  take->hasAudio = true;
  return true;
}

int MovieWriter::Impl::Open(const std::function<std::string()>& nextName) {
  SetError(std::string());
  path.clear();
  // The first name decides the container; the file may take a later one.
  const std::string firstName = nextName();
  bool firstAsked = false;
  auto names = [&] {
    if (firstAsked) return nextName();
    firstAsked = true;
    return firstName;
  };
  counts.Reset();
  writtenMicros = 0;
  encodeMicros = 0;
  const EncoderSettings& s = settings;
  auto sideOk = [](int side) { return side > 0 && side <= kMaxFrameSide; };
  if (s.videoEnabled && !(sideOk(s.sourceWidth) && sideOk(s.sourceHeight) &&
                          sideOk(s.outputWidth) && sideOk(s.outputHeight))) {
    return FailOpen({FormatText("Frame size %dx%d is not supported (at most %dx%d)\n",
                                s.outputWidth, s.outputHeight, kMaxFrameSide, kMaxFrameSide),
                     std::string()});
  }
  if (s.frameRate <= 0 || s.timeBaseNum <= 0) {
    return FailOpen({FormatText("Frame rate %d/%d is not supported\n", s.frameRate, s.timeBaseNum),
                     std::string()});
  }

  bool fellBack = false;
  const AVOutputFormat* format = movie_format::ContainerFor(firstName, &fellBack);
  if (fellBack) {
    fputs("Could not deduce output format from file extension: using MPEG.\n", stdout);
    fflush(stdout);
  }
  if (!format) return FailOpen({"Could not find suitable output format\n", std::string()});

  take = std::make_unique<Take>(counts);
  if (StageError error = take->muxer.Create(format, firstName)) return FailOpen(error);
  if (format->video_codec != AV_CODEC_ID_NONE && s.videoEnabled && !AddVideo(format)) return -1;
  if (format->audio_codec != AV_CODEC_ID_NONE && s.audioEnabled && !AddAudio(format)) return -1;
  take->muxer.Describe();
  if (StageError error = take->muxer.OpenFile(names)) return FailOpen(error);
  path = take->muxer.Path();
  if (StageError error = take->muxer.Start()) return FailOpen(error);

  TickQueue::Shape shape;
  shape.video = take->hasVideo;
  shape.audio = take->hasAudio;
  shape.maxTicks = kMaxQueuedTicks;
  shape.maxPictures = kMaxQueuedPictures;
  shape.maxFreshPictures = kMaxFreshPictures;
  shape.samplesPerTick =
      int((int64_t(movie_format::kCaptureRate) * s.timeBaseNum + s.frameRate - 1) / s.frameRate);
  if (!take->queue.Prepare(shape)) return FailOpen({"Memory error\n", std::string()});

  state = WriterState::Open;
  Take* running = take.get();
  take->writerThread = std::thread([this, running] { WriterLoop(*running); });
  return 0;
}

// The writer thread: encodes and writes the ticks in their order, and keeps
// the file on the disk.
void MovieWriter::Impl::WriterLoop(Take& t) {
  TickQueue::Item item;
  item.samples.reserve(size_t(movie_format::kCaptureRate) * movie_format::kCaptureChannels);
  FramePtr picture;  // of the last video item
  for (;;) {
    const TickQueue::Next next = t.queue.Pop(item, MovieMuxer::kFlushInterval);
    if (next == TickQueue::Next::Ended) return;
    if (next == TickQueue::Next::Idle) {
      // Nothing came (the clock stalled): still keep the file safe.
      if (state == WriterState::Open) Check(t.muxer.FlushToDisk(false));
      continue;
    }
    if (item.isVideo && item.picture) picture = std::move(item.picture);
    // After a failure the queue is still emptied, so that close never waits.
    if (state != WriterState::Open) continue;
    if (item.isVideo) {
      if (!picture) continue;
      auto start = std::chrono::steady_clock::now();
      Check(t.video.EncodeTick(picture.get(), t.muxer));
      encodeMicros += std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
      writtenMicros = t.video.WrittenMicros();
    } else {
      const int frames = int(item.samples.size() / movie_format::kCaptureChannels);
      Check(t.audio.Encode(item.samples.data(), frames, t.muxer));
      if (!t.hasVideo) writtenMicros = t.audio.WrittenMicros();
    }
    if (state == WriterState::Open) Check(t.muxer.FlushToDisk(false));
  }
}

// Drains both encoders, so that nothing captured is lost, and finishes the
// file.
void MovieWriter::Impl::Finish(Take& t) {
  if (state == WriterState::Open && t.hasAudio) Check(t.audio.Drain(t.muxer));
  if (state == WriterState::Open && t.hasVideo) Check(t.video.Drain(t.muxer));
  StageError finished = t.muxer.Finish();
  if (finished && state == WriterState::Open) FailWrite(finished);
}

// A fragmented movie finished cleanly gets its index and duration; the
// rewrite is skipped after a failure, whose file stays as it was cut.
void MovieWriter::Impl::Defragment(Take& t) {
  if (state != WriterState::Open) return;
  std::string problem;
  double seconds = 0;
  switch (t.muxer.Defragment(problem, seconds)) {
    case MovieMuxer::Rewrite::NotNeeded:
      break;
    case MovieMuxer::Rewrite::Done:
      platform::LogLine(FormatText("Movie index written in %.2f s\n", seconds));
      break;
    case MovieMuxer::Rewrite::Failed:
      platform::LogLine("The movie stays fragmented (it plays, but some players show no length): " +
                            problem + "\n",
                        platform::LogEcho::ToStderr);
      break;
  }
}

void MovieWriter::Impl::Close() {
  if (state == WriterState::Closed || !take) return;
  take->queue.End();
  if (take->writerThread.joinable()) take->writerThread.join();
  Finish(*take);
  Defragment(*take);
  if (counts.dropped > 0) {
    platform::LogLine("Encoding fell behind: " + std::to_string(counts.dropped.load()) +
                          " video frames and their sound were dropped\n",
                      platform::LogEcho::ToStderr);
  }
  take.reset();
  outputWidth = outputHeight = 0;
  state = WriterState::Closed;
}

MovieWriter::MovieWriter() : impl(new Impl) {}

MovieWriter::~MovieWriter() { CloseOutput(); }

int MovieWriter::InitEncoder() { return 0; }

void MovieWriter::SetFailureHandler(FailureHandler handler) {
  impl->onFailure = std::move(handler);
}

int MovieWriter::SetEncoderSettings(const EncoderSettings& settings) {
  impl->settings = settings;
  return 0;
}

int MovieWriter::OpenOutput(const std::string& path) {
  bool asked = false;
  return OpenOutput([&] {
    const bool first = !asked;
    asked = true;
    return first ? path : std::string();
  });
}

int MovieWriter::OpenOutput(const std::function<std::string()>& nextName) {
  if (IsOpen()) CloseOutput();
  return impl->Open(nextName);
}

std::string MovieWriter::Path() const { return impl->path; }

int MovieWriter::OpenOutput(const wxString& path) {
  return OpenOutput(std::string(path.utf8_str()));
}

int MovieWriter::OpenOutput(const char* path) { return OpenOutput(std::string(path ? path : "")); }

int MovieWriter::ConvertFrame(const SourcePicture& picture) {
  Impl& w = *impl;
  if (w.state != WriterState::Open || !w.take->hasVideo) return 0;
  // The conversion goes into a picture nobody else holds (the pool recycles
  // the ones the encoder is done with), and only the hand-over is guarded,
  // so the audio callback never waits for a conversion.
  FramePtr converted = w.take->video.NewPicture();
  if (!converted) {
    w.FailWrite({"Error while writing video frame\n", AVERROR(ENOMEM)});
    return 0;
  }
  if (!w.take->converter.Convert(picture, converted.get())) return 0;
  w.take->queue.PutPicture(std::move(converted));
  return 0;
}

int MovieWriter::WriteVideoFrame() {
  Impl& w = *impl;
  if (w.state != WriterState::Open || !w.take->hasVideo) return 0;
  w.take->queue.TickVideo();
  return 0;
}

int MovieWriter::PushAudioSamples(const int16_t* interleavedStereo, int frameCount) {
  Impl& w = *impl;
  if (w.state != WriterState::Open || !w.take->hasAudio || !interleavedStereo || frameCount <= 0)
    return 0;
  w.take->queue.TickSound(interleavedStereo, frameCount);
  return 0;
}

void MovieWriter::HoldUntilNextPicture() {
  Impl& w = *impl;
  if (w.state == WriterState::Closed) return;
  w.take->queue.HoldUntilNextPicture();
}

int MovieWriter::CloseOutput() {
  impl->Close();
  return 0;
}

bool MovieWriter::IsOpen() const { return impl->state != WriterState::Closed; }

bool MovieWriter::HasFailed() const { return impl->state == WriterState::Failed; }

std::string MovieWriter::LastError() const {
  std::lock_guard<std::mutex> lock(impl->errorMutex);
  return impl->lastError;
}

int MovieWriter::OutputWidth() const { return IsOpen() ? impl->outputWidth : 0; }

int MovieWriter::OutputHeight() const { return IsOpen() ? impl->outputHeight : 0; }

int MovieWriter::DroppedTicks() const { return impl->counts.dropped; }

int MovieWriter::RepeatedFrames() const { return impl->counts.repeated; }

int64_t MovieWriter::WrittenFrames() const { return impl->counts.written; }

double MovieWriter::WrittenSeconds() const { return impl->writtenMicros / 1e6; }

double MovieWriter::VideoEncodeSeconds() const { return impl->encodeMicros / 1e6; }
