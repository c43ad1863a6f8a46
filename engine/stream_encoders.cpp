#include "engine/stream_encoders.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Sends `frame` (null: the end) and hands every packet the codec gives back
// to `sink`.
StageError SendAndReceive(AVCodecContext* context, AVPacket* packet, int stream,
                          const AVFrame* frame, PacketSink& sink, const char* message) {
  int result = avcodec_send_frame(context, frame);
  if (result < 0 && result != AVERROR_EOF) return {message, result};
  for (;;) {
    result = avcodec_receive_packet(context, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
    if (result < 0) return {message, result};
    StageError error = sink.WritePacket(packet, context->time_base, stream, message);
    if (error) return error;
  }
}

const char* const kVideoFailed = "Error while writing video frame\n";
const char* const kAudioFailed = "Error while writing audio frame\n";

}  // namespace

namespace {

// A video codec opened as `choice` says, or the reason it would not open.
StageError OpenVideoCodec(const AVCodec* codec, const movie_format::VideoChoice& choice,
                          CodecContextPtr& opened) {
  opened.reset(avcodec_alloc_context3(codec));
  if (!opened) return {"Memory error\n", std::string()};
  AVCodecContext* ctx = opened.get();
  ctx->pix_fmt = choice.pixelFormat;
  ctx->width = choice.size.width;
  ctx->height = choice.size.height;
  ctx->sample_aspect_ratio = AVRational{1, 1};
  ctx->bit_rate = choice.bitRate;
  ctx->rc_min_rate = choice.minRate;
  ctx->rc_max_rate = choice.maxRate;
  ctx->rc_buffer_size = int(std::min<int64_t>(choice.bufferSize, INT_MAX));
  if (choice.qmin >= 0) ctx->qmin = choice.qmin;
  if (choice.globalQuality >= 0) {
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = choice.globalQuality * FF_QP2LAMBDA;
  }
  ctx->time_base = choice.timeBase;
  ctx->framerate = av_inv_q(ctx->time_base);
  ctx->gop_size = choice.gopSize;
  // Threads by the picture's size (movie_format::ChooseThreads), in slices:
  // frame threads would hold pictures back, and memory with them.
  ctx->thread_count = choice.threads;
  ctx->thread_type = FF_THREAD_SLICE;
  if (choice.maxBFrames >= 0) ctx->max_b_frames = choice.maxBFrames;
  if (choice.mbDecision >= 0) ctx->mb_decision = choice.mbDecision;
  if (choice.globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  for (const auto& [name, value] : choice.privateOptions)
    av_opt_set(ctx->priv_data, name.c_str(), value.c_str(), 0);
  const int result = avcodec_open2(ctx, codec, nullptr);
  if (result < 0) {
    return {"could not open codec\n", FormatText("%s at %dx%d: %s", codec->name, ctx->width,
                                                 ctx->height, ErrorText(result).c_str())};
  }
  return {};
}

bool IsX264(const AVCodec* codec) { return std::string(codec->name) == "libx264"; }

}  // namespace

StageError VideoEncoder::Open(const AVCodec* videoCodec, const movie_format::VideoChoice& choice) {
  codec = videoCodec;
  chosen = choice;
  preset = IsX264(codec) ? choice.preset : -1;
  packet.reset(av_packet_alloc());
  if (!packet) return {"Memory error\n", std::string()};
  if (StageError error = OpenVideoCodec(codec, choice, context)) return error;
  tickDuration = choice.tickDuration;
  if (!pictures.Prepare(context->pix_fmt, context->width, context->height))
    return {"Could not allocate picture\n", std::string()};
  return {};
}

StageError VideoEncoder::StepPreset(int wanted, PacketSink& sink, bool& changed) {
  changed = false;
  const int last = int(std::size(movie_format::kX264Presets)) - 1;
  wanted = std::clamp(wanted, 0, last);
  if (preset < 0 || wanted == preset) return {};
  movie_format::VideoChoice next = chosen;
  next.preset = wanted;
  auto isPresetOption = [](const std::pair<std::string, std::string>& option) {
    return option.first == "preset" || option.first == "tune" || option.first == "x264-params";
  };
  next.privateOptions.erase(
      std::remove_if(next.privateOptions.begin(), next.privateOptions.end(), isPresetOption),
      next.privateOptions.end());
  for (const auto& option : movie_format::X264PresetOptions(wanted))
    next.privateOptions.push_back(option);
  CodecContextPtr faster;
  if (OpenVideoCodec(codec, next, faster)) return {};
  // The container holds the stream's parameter sets once, in its header:
  // the next codec must make the same.
  const AVCodecContext* now = context.get();
  if (faster->extradata_size != now->extradata_size ||
      (now->extradata_size > 0 &&
       std::memcmp(faster->extradata, now->extradata, size_t(now->extradata_size)) != 0))
    return {};
  if (StageError error = Send(nullptr, sink)) return error;
  context = std::move(faster);
  chosen = next;
  preset = wanted;
  changed = true;
  return {};
}

std::string VideoEncoder::Description() const {
  const AVCodecContext* ctx = context.get();
  const bool threaded = (ctx->codec->capabilities & AV_CODEC_CAP_OTHER_THREADS) ||
                        (ctx->active_thread_type & FF_THREAD_SLICE);
  const int threads = threaded ? ctx->thread_count : 1;
  std::string text = threads <= 1 ? std::string("one thread") : FormatText("%d threads", threads);
  if (preset >= 0) text += FormatText(", preset %s", movie_format::kX264Presets[preset]);
  text += ", " + chosen.rateText;
  return FormatText("%s at %dx%d: %s", ctx->codec->name, ctx->width, ctx->height, text.c_str());
}

StageError VideoEncoder::Send(const AVFrame* frame, PacketSink& sink) {
  return SendAndReceive(context.get(), packet.get(), stream, frame, sink, kVideoFailed);
}

StageError VideoEncoder::EncodeTick(const AVFrame* picture, PacketSink& sink) {
  ++ticks;
  const int64_t due = av_rescale_q(ticks, tickDuration, context->time_base);
  while (frames < due) {
    // The codec keeps a reference to what it is sent: each frame is a new
    // reference to the same picture, with its own stamp.
    FramePtr frame = CloneFrame(picture);
    if (!frame) return {kVideoFailed, AVERROR(ENOMEM)};
    frame->pts = frames++;
    StageError error = Send(frame.get(), sink);
    if (error) return error;
  }
  return {};
}

StageError VideoEncoder::Drain(PacketSink& sink) { return Send(nullptr, sink); }

int64_t VideoEncoder::WrittenMicros() const {
  return context ? av_rescale_q(frames, context->time_base, AVRational{1, 1000000}) : 0;
}

AudioEncoder::~AudioEncoder() {
  if (converted) {
    av_freep(&converted[0]);
    av_freep(&converted);
  }
}

StageError AudioEncoder::Open(const AVCodec* codec, const movie_format::AudioChoice& choice,
                              int channels, int bitRate) {
  context.reset(avcodec_alloc_context3(codec));
  packet.reset(av_packet_alloc());
  if (!context || !packet) return {"Memory error\n", std::string()};
  AVCodecContext* ctx = context.get();
  ctx->bit_rate = bitRate;
  ctx->sample_rate = choice.sampleRate;
  ctx->sample_fmt = choice.sampleFormat;
  movie_format::ChooseChannelLayout(codec, channels, &ctx->ch_layout);
  ctx->time_base = AVRational{1, ctx->sample_rate};
  if (choice.globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  int result = avcodec_open2(ctx, codec, nullptr);
  if (result < 0) {
    return {"could not open codec\n",
            FormatText("%s at %d Hz, %d channels: %s", codec->name, ctx->sample_rate,
                       ctx->ch_layout.nb_channels, ErrorText(result).c_str())};
  }
  frameSize = movie_format::AudioFrameSize(codec, ctx->frame_size);

  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* swr = nullptr;
  result = swr_alloc_set_opts2(&swr, &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, &stereo,
                               AV_SAMPLE_FMT_S16, movie_format::kCaptureRate, 0, nullptr);
  resampler.reset(swr);
  if (result < 0 || swr_init(swr) < 0)
    return {"could not open codec\n", std::string("no sound converter for this format")};
  fifo.reset(av_audio_fifo_alloc(ctx->sample_fmt, ctx->ch_layout.nb_channels, frameSize * 4));
  if (!fifo) return {"Memory error\n", std::string()};
  return {};
}

uint8_t** AudioEncoder::Converted(int wanted) {
  if (wanted > convertedCapacity) {
    if (converted) {
      av_freep(&converted[0]);
      av_freep(&converted);
    }
    convertedCapacity = 0;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, context->ch_layout.nb_channels,
                                           wanted, context->sample_fmt, 0) < 0)
      return nullptr;
    convertedCapacity = wanted;
  }
  return converted;
}

StageError AudioEncoder::Send(const AVFrame* frame, PacketSink& sink) {
  return SendAndReceive(context.get(), packet.get(), stream, frame, sink, kAudioFailed);
}

StageError AudioEncoder::Encode(const int16_t* interleavedStereo, int frameCount,
                                PacketSink& sink) {
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(interleavedStereo)};
  const int room = swr_get_out_samples(resampler.get(), frameCount);
  uint8_t** out = Converted(std::max(room, 1));
  if (!out) return {kAudioFailed, AVERROR(ENOMEM)};
  const int made = swr_convert(resampler.get(), out, room, in, frameCount);
  if (made < 0 || av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(out), made) < made)
    return {kAudioFailed, made < 0 ? made : AVERROR(ENOMEM)};
  return EncodeWholeFrames(false, sink);
}

// Encodes whole encoder frames from the FIFO; with final, also the last
// partial one (padded with silence when the encoder takes only whole frames).
StageError AudioEncoder::EncodeWholeFrames(bool final, PacketSink& sink) {
  AVCodecContext* ctx = context.get();
  const bool shortLastFrame =
      ctx->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  for (;;) {
    const int available = av_audio_fifo_size(fifo.get());
    if (available == 0 || (available < frameSize && !final)) return {};
    const int take = std::min(available, frameSize);
    FramePtr frame(av_frame_alloc());
    if (!frame) return {kAudioFailed, AVERROR(ENOMEM)};
    frame->format = ctx->sample_fmt;
    frame->sample_rate = ctx->sample_rate;
    frame->nb_samples = shortLastFrame ? take : frameSize;
    if (av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout) < 0 ||
        av_frame_get_buffer(frame.get(), 0) < 0)
      return {kAudioFailed, AVERROR(ENOMEM)};
    if (take < frame->nb_samples) {
      av_samples_set_silence(frame->extended_data, take, frame->nb_samples - take,
                             ctx->ch_layout.nb_channels, ctx->sample_fmt);
    }
    av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->extended_data), take);
    frame->pts = samples;
    samples += frame->nb_samples;
    StageError error = Send(frame.get(), sink);
    if (error) return error;
  }
}

StageError AudioEncoder::Drain(PacketSink& sink) {
  const int room = swr_get_out_samples(resampler.get(), 0);
  if (room > 0) {
    uint8_t** out = Converted(room);
    const int made = out ? swr_convert(resampler.get(), out, room, nullptr, 0) : -1;
    if (made > 0) av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(out), made);
  }
  StageError error = EncodeWholeFrames(true, sink);
  if (error) return error;
  return Send(nullptr, sink);
}

int64_t AudioEncoder::WrittenMicros() const {
  return context ? av_rescale(samples, 1000000, context->sample_rate) : 0;
}
