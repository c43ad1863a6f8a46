/*
 * Drives libavcodec for one picture stream and one sound stream. Pictures are stamped and sent
 * directly, repeated or left out to fit the codec's frame rate. Sound first passes through a
 * converter and a FIFO that cuts it into frames of the codec's size. Both paths end in
 * SendAndReceive, which empties the codec after each frame. Open must succeed before anything is
 * encoded, and Drain comes last, since it sends the codec its end mark.
 */
#include "engine/stream_encoders.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace {

// NewPicture must lay out its planes with the same alignment that Open used to size the pool's
// buffers, or the planes would not fit them.
constexpr int kPictureAlign = 64;

// Sends `frame` (null: the end) and hands every packet the codec gives back
// to `sink`.
StageError SendAndReceive(AVCodecContext* context, AVPacket* packet, int stream,
                          const AVFrame* frame, PacketSink& sink, const char* message) {
  int result = avcodec_send_frame(context, frame);
  // AVERROR_EOF means the codec was already told of the end; the loop below can still collect what
  // is left.
  if (result < 0 && result != AVERROR_EOF) return {message, result};
  for (;;) {
    result = avcodec_receive_packet(context, packet);
    // EAGAIN means the codec wants more input, EOF that it is fully drained. Reading until one of
    // them comes leaves room for the next frame to be sent.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
    if (result < 0) return {message, result};
    // Packet stamps count in the codec's time base, so it goes along with the packet.
    StageError error = sink.WritePacket(packet, context->time_base, stream, message);
    if (error) return error;
  }
}

const char* const kVideoFailed = "Error while writing video frame\n";
const char* const kAudioFailed = "Error while writing audio frame\n";

}  // namespace

StageError VideoEncoder::Open(const AVCodec* codec, const movie_format::VideoChoice& choice,
                              int bitRate) {
  context.reset(avcodec_alloc_context3(codec));
  packet.reset(av_packet_alloc());
  if (!context || !packet) return {"Memory error\n", std::string()};
  AVCodecContext* ctx = context.get();
  ctx->pix_fmt = choice.pixelFormat;
  ctx->width = choice.size.width;
  ctx->height = choice.size.height;
  ctx->sample_aspect_ratio = AVRational{1, 1};
  ctx->bit_rate = bitRate;
  tickDuration = choice.tickDuration;
  ctx->time_base = choice.timeBase;
  ctx->framerate = av_inv_q(ctx->time_base);
  ctx->gop_size = choice.gopSize;
  // One thread per core: libavcodec's own encoders (MPEG-4, MPEG-1/2) cut
  // the picture into slices, libx264 and libvpx run their own threads. A
  // 3840x2160 picture takes one core longer to encode than a frame lasts.
  // Frame threads hold pictures back; the close drains them (Drain).
  ctx->thread_count = 0;
  ctx->thread_type = FF_THREAD_SLICE | FF_THREAD_FRAME;
  // A negative choice leaves the codec's own default in place.
  if (choice.maxBFrames >= 0) ctx->max_b_frames = choice.maxBFrames;
  if (choice.mbDecision >= 0) ctx->mb_decision = choice.mbDecision;
  if (choice.globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Private options must be set before avcodec_open2, which reads them while it sets the encoder
  // up.
  for (const auto& [name, value] : choice.privateOptions)
    av_opt_set(ctx->priv_data, name.c_str(), value.c_str(), 0);

  int result = avcodec_open2(ctx, codec, nullptr);
  if (result < 0) {
    return {"could not open codec\n", FormatText("%s at %dx%d: %s", codec->name, ctx->width,
                                                 ctx->height, ErrorText(result).c_str())};
  }
  pictureBytes = av_image_get_buffer_size(ctx->pix_fmt, ctx->width, ctx->height, kPictureAlign);
  if (pictureBytes > 0) pool.reset(av_buffer_pool_init(size_t(pictureBytes), av_buffer_allocz));
  if (!pool) return {"Could not allocate picture\n", std::string()};
  return {};
}

// Needs an opened codec: active_thread_type tells which of the threading kinds allowed in Open the
// codec really took up.
std::string VideoEncoder::Description() const {
  const AVCodecContext* ctx = context.get();
  std::string threads = "one thread";
  if (ctx->active_thread_type & FF_THREAD_SLICE)
    threads = FormatText("%d slice threads", ctx->thread_count);
  else if (ctx->active_thread_type & FF_THREAD_FRAME)
    threads = FormatText("%d frame threads", ctx->thread_count);
  else if (ctx->codec->capabilities & AV_CODEC_CAP_OTHER_THREADS)
    threads = "its own threads";
  return FormatText("%s at %dx%d: %s", ctx->codec->name, ctx->width, ctx->height, threads.c_str());
}

FramePtr VideoEncoder::NewPicture() {
  FramePtr frame(av_frame_alloc());
  if (!frame || !pool) return nullptr;
  frame->format = context->pix_fmt;
  frame->width = context->width;
  frame->height = context->height;
  // One pooled buffer holds all planes, and data only points into it. When the last reference to
  // the frame's buffer goes, the buffer returns to the pool.
  frame->buf[0] = av_buffer_pool_get(pool.get());
  if (!frame->buf[0] ||
      av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, context->pix_fmt,
                           context->width, context->height, kPictureAlign) < 0)
    return nullptr;
  return frame;
}

StageError VideoEncoder::Send(const AVFrame* frame, PacketSink& sink) {
  return SendAndReceive(context.get(), packet.get(), stream, frame, sink, kVideoFailed);
}

// The frames due are worked out from the total of ticks, not tick by tick, so rounding never adds
// up. With ticks of 1/10 s and a time base of 1/25, tick 1 is due 2.5 frames, rounded to 3, and
// tick 2 is due 5, so they send 3 and 2 frames. With ticks of 1/50 s, tick 1 sends one frame and
// tick 2 none.
StageError VideoEncoder::EncodeTick(const AVFrame* picture, PacketSink& sink) {
  ++ticks;
  const int64_t due = av_rescale_q(ticks, tickDuration, context->time_base);
  while (frames < due) {
    // The codec keeps a reference to what it is sent: each frame is a new
    // reference to the same picture, with its own stamp.
    FramePtr frame = CloneFrame(picture);
    if (!frame) return {kVideoFailed, AVERROR(ENOMEM)};
    // The time base is the length of one frame, so the running frame number is the stamp.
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

// The samples of all channels lie in one block that starts at converted[0]; it is freed before the
// array of pointers that leads to it.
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
  // Counting time in samples lets EncodeWholeFrames use its running sample count as the stamp.
  ctx->time_base = AVRational{1, ctx->sample_rate};
  if (choice.globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  int result = avcodec_open2(ctx, codec, nullptr);
  if (result < 0) {
    return {"could not open codec\n",
            FormatText("%s at %d Hz, %d channels: %s", codec->name, ctx->sample_rate,
                       ctx->ch_layout.nb_channels, ErrorText(result).c_str())};
  }
  // Read only after avcodec_open2, which is where the codec fills in frame_size.
  frameSize = movie_format::AudioFrameSize(codec, ctx->frame_size);

  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* swr = nullptr;
  result = swr_alloc_set_opts2(&swr, &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, &stereo,
                               AV_SAMPLE_FMT_S16, movie_format::kCaptureRate, 0, nullptr);
  // Ownership is taken before the check, so a converter that swr_init refuses is released too.
  resampler.reset(swr);
  if (result < 0 || swr_init(swr) < 0)
    return {"could not open codec\n", std::string("no sound converter for this format")};
  // Four frames are just a starting size: av_audio_fifo_write enlarges the FIFO when a push needs
  // more.
  fifo.reset(av_audio_fifo_alloc(ctx->sample_fmt, ctx->ch_layout.nb_channels, frameSize * 4));
  if (!fifo) return {"Memory error\n", std::string()};
  return {};
}

// Grows the scratch buffer when needed and never shrinks it. Old contents are lost on growth, so
// callers must move the samples to the FIFO before the next call.
uint8_t** AudioEncoder::Converted(int wanted) {
  if (wanted > convertedCapacity) {
    if (converted) {
      av_freep(&converted[0]);
      av_freep(&converted);
    }
    // Cleared first, so that after a failed allocation the next call tries again instead of
    // trusting the old size.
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
  // An upper bound that includes samples the converter still holds from earlier calls; swr_convert
  // returns the true number.
  const int room = swr_get_out_samples(resampler.get(), frameCount);
  // At least one sample is asked for, because a first call with 0 would return a null pointer and
  // pass for lack of memory.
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
    // With a frame size of 1024 and 2500 samples queued, two frames go out and 452 samples wait
    // for the next push. With final, those 452 make a last frame, either short or padded to 1024.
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
    // Padding counts too, so WrittenMicros covers the silence added to the last frame.
    samples += frame->nb_samples;
    StageError error = Send(frame.get(), sink);
    if (error) return error;
  }
}

// The order matters: the converter's tail must reach the FIFO before the FIFO is emptied, and the
// null frame goes last because the codec takes no more sound after it.
StageError AudioEncoder::Drain(PacketSink& sink) {
  const int room = swr_get_out_samples(resampler.get(), 0);
  if (room > 0) {
    uint8_t** out = Converted(room);
    // Null input makes swr_convert flush the samples it had kept back for its filter.
    const int made = out ? swr_convert(resampler.get(), out, room, nullptr, 0) : -1;
    if (made > 0) av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(out), made);
  }
  StageError error = EncodeWholeFrames(true, sink);
  if (error) return error;
  return Send(nullptr, sink);
}

// At 48000 Hz, 1024 samples give 21333 microseconds; before Open the length is 0.
int64_t AudioEncoder::WrittenMicros() const {
  return context ? av_rescale(samples, 1000000, context->sample_rate) : 0;
}
