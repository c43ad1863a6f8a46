// The two stream encoders of a movie. Each owns its codec and turns what the
// ticks bring (pictures, sound) into packets, which it hands to a
// PacketSink (the muxer). Opened on the user-interface thread before the
// take's threads start; from then on used by the writer thread only, apart
// from VideoEncoder::NewPicture. They keep no lock: only the writer thread
// reaches them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/encoder_settings.h"
#include "engine/ffmpeg_ptr.h"
#include "engine/movie_format.h"
#include "engine/writer_stage.h"

class VideoEncoder {
 public:
  VideoEncoder() = default;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // User-interface thread, at the open: opens the codec as `choice` says.
  StageError Open(const AVCodec* codec, const movie_format::VideoChoice& choice, int bitRate);
  // After Open, any thread (fixed until the encoder goes).
  const AVCodecContext* Context() const { return context.get(); }
  int Width() const { return context ? context->width : 0; }
  int Height() const { return context ? context->height : 0; }
  // How the encoder came to use threads, for the log.
  std::string Description() const;
  void SetStream(int index) { stream = index; }

  // Grabber thread, no lock of ours (the pool has its own): a picture of the
  // stream's format and size, to convert into; null without memory.
  FramePtr NewPicture();

  // Writer thread: one tick's picture, as many codec frames as one tick
  // lasts (the codec's rate may differ from the clock's: MPEG-1 knows only a
  // few, so pictures are repeated or skipped to keep the length).
  StageError EncodeTick(const AVFrame* picture, PacketSink& sink);
  // Writer thread, at the close: what the codec still holds back.
  StageError Drain(PacketSink& sink);
  // Writer thread: length of the frames given to the codec.
  int64_t WrittenMicros() const;

 private:
  StageError Send(const AVFrame* frame, PacketSink& sink);

  CodecContextPtr context;
  PacketPtr packet;
  int stream = -1;
  AVRational tickDuration{1, 25};
  int64_t ticks = 0;
  int64_t frames = 0;
  // Pictures are recycled: a recording allocates a handful, not one per frame.
  BufferPoolPtr pool;
  int pictureBytes = 0;
};

class AudioEncoder {
 public:
  AudioEncoder() = default;
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  // User-interface thread, at the open: opens the codec as `choice` says,
  // with `channels` channels (the codec's nearest), and the converter from
  // the captured 44100 Hz stereo.
  StageError Open(const AVCodec* codec, const movie_format::AudioChoice& choice, int channels,
                  int bitRate);
  const AVCodecContext* Context() const { return context.get(); }
  void SetStream(int index) { stream = index; }

  // Writer thread: captured interleaved stereo samples; every whole encoder
  // frame they complete is encoded.
  StageError Encode(const int16_t* interleavedStereo, int frameCount, PacketSink& sink);
  // Writer thread, at the close: the converter's tail, the last partial
  // frame (padded with silence where the codec takes only whole frames) and
  // what the codec still holds back.
  StageError Drain(PacketSink& sink);
  // Writer thread: length of the sound given to the codec.
  int64_t WrittenMicros() const;

 private:
  StageError EncodeWholeFrames(bool final, PacketSink& sink);
  StageError Send(const AVFrame* frame, PacketSink& sink);
  uint8_t** Converted(int samples);

  CodecContextPtr context;
  PacketPtr packet;
  int stream = -1;
  SwrPtr resampler;
  AudioFifoPtr fifo;
  int frameSize = 0;
  int64_t samples = 0;
  // Converted samples, sized for the largest push so far.
  uint8_t** converted = nullptr;
  int convertedCapacity = 0;
};
