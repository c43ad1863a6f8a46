#include "engine/movie_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ffmpeg_ptr.h"
#include "engine/movie_defragment.h"
#include "engine/packet_boundary_output.h"
#include "platform/file_sync.h"
#include "platform/log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace {

constexpr int kCaptureRate = 44100;
// How much of a recording a kill or a power cut may cost: the file's bytes
// reach the disk at least this often.
constexpr auto kFlushInterval = std::chrono::milliseconds(1000);
constexpr int kCaptureChannels = 2;

enum class WriterState { Closed, Open, Failed };

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The codec's own pixel format nearest to 4:2:0: 4:2:0 itself when the codec
// takes it (libx264 and VP9 would otherwise keep full chroma from RGB input),
// else the least lossy format that the converter can produce.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec) {
  if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
  std::vector<AVPixelFormat> usable;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
    if (*f == AV_PIX_FMT_YUV420P) return *f;
    if (sws_isSupportedOutput(*f)) usable.push_back(*f);
  }
  if (usable.empty()) return codec->pix_fmts[0];
  usable.push_back(AV_PIX_FMT_NONE);
  return avcodec_find_best_pix_fmt_of_list(usable.data(), AV_PIX_FMT_RGB24, 0, nullptr);
}

struct Size {
  int width;
  int height;
};

// H.263 takes only the five picture formats of its standard: the largest
// that fits inside the asked size, else the smallest.
Size NearestH263Size(Size asked) {
  static const Size sizes[] = {{1408, 1152}, {704, 576}, {352, 288}, {176, 144}, {128, 96}};
  for (const Size& s : sizes) {
    if (s.width <= asked.width && s.height <= asked.height) return s;
  }
  return sizes[4];
}

// Chroma-subsampled formats need sizes that are whole multiples of the
// subsampling (even sizes for 4:2:0): round down, never below one block.
Size AdjustFrameSize(AVCodecID codec, AVPixelFormat format, Size asked) {
  if (codec == AV_CODEC_ID_H263) return NearestH263Size(asked);
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  int alignW = desc ? 1 << desc->log2_chroma_w : 1;
  int alignH = desc ? 1 << desc->log2_chroma_h : 1;
  return {std::max(alignW, asked.width / alignW * alignW),
          std::max(alignH, asked.height / alignH * alignH)};
}

// The time base the codec can take nearest to the asked one. MPEG-1 and
// MPEG-2 players know only the eight rates of the standard (the encoder's
// list adds unofficial ones that it refuses at normal strictness).
AVRational ChooseTimeBase(const AVCodec* codec, AVRational asked) {
  static const AVRational mpegRates[] = {{24000, 1001}, {24, 1}, {25, 1},
                                         {30000, 1001}, {30, 1}, {50, 1},
                                         {60000, 1001}, {60, 1}, {0, 0}};
  const AVRational* rates = codec->supported_framerates;
  if (codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO) rates = mpegRates;
  if (!rates) return asked;
  int index = av_find_nearest_q_idx(av_inv_q(asked), rates);
  return av_inv_q(rates[index]);
}

int NearestOf(const std::vector<int>& choices, int wanted) {
  int best = choices.front();
  for (int c : choices) {
    if (std::abs(c - wanted) < std::abs(best - wanted)) best = c;
  }
  return best;
}

int ChooseSampleRate(const AVCodec* codec, const AVOutputFormat* format, int wanted) {
  if (codec->id == AV_CODEC_ID_OPUS) return 48000;
  std::vector<int> rates;
  if (codec->supported_samplerates) {
    for (const int* r = codec->supported_samplerates; *r; ++r) rates.push_back(*r);
  }
  // FLV can only signal these three rates for its sound.
  if (std::string(format->name) == "flv") {
    std::vector<int> flvRates;
    for (int r : {44100, 22050, 11025}) {
      if (rates.empty() || std::find(rates.begin(), rates.end(), r) != rates.end())
        flvRates.push_back(r);
    }
    if (!flvRates.empty()) rates = flvRates;
  }
  if (rates.empty()) return std::clamp(wanted, 8000, 192000);
  return NearestOf(rates, wanted);
}

void ChooseChannelLayout(const AVCodec* codec, int wanted, AVChannelLayout* layout) {
  if (codec->ch_layouts) {
    const AVChannelLayout* best = &codec->ch_layouts[0];
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
      if (std::abs(l->nb_channels - wanted) < std::abs(best->nb_channels - wanted)) best = l;
    }
    av_channel_layout_copy(layout, best);
    return;
  }
  av_channel_layout_default(layout, std::clamp(wanted, 1, 8));
}

AVSampleFormat ChooseSampleFormat(const AVCodec* codec) {
  if (!codec->sample_fmts) return AV_SAMPLE_FMT_S16;
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == AV_SAMPLE_FMT_FLTP) return *f;
  }
  return codec->sample_fmts[0];
}

// Encoder options that keep a 1920x1080 picture within real time on a small
// machine; the defaults of these two encoders are made for offline work.
void SetSpeedOptions(AVCodecContext* ctx, const AVCodec* codec) {
  std::string name = codec->name;
  if (name == "libx264") {
    av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
  } else if (name == "libvpx-vp9") {
    av_opt_set(ctx->priv_data, "deadline", "realtime", 0);
    av_opt_set_int(ctx->priv_data, "cpu-used", 8, 0);
    av_opt_set_int(ctx->priv_data, "row-mt", 1, 0);
    // Frames held back for look-ahead would be lost with the program.
    av_opt_set_int(ctx->priv_data, "lag-in-frames", 0, 0);
  }
}

// How the encoder came to use threads, for the log.
std::string ThreadingText(const AVCodecContext* ctx) {
  if (ctx->active_thread_type & FF_THREAD_SLICE)
    return Format("%d slice threads", ctx->thread_count);
  if (ctx->active_thread_type & FF_THREAD_FRAME)
    return Format("%d frame threads", ctx->thread_count);
  if (ctx->codec->capabilities & AV_CODEC_CAP_OTHER_THREADS) return "its own threads";
  return "one thread";
}

bool HasOption(const AVOutputFormat* format, const char* name) {
  return format->priv_class && av_opt_find(const_cast<const AVClass**>(&format->priv_class), name,
                                           nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

// MP4, MOV and their kin: kept playable while unfinished by writing them in
// fragments, rewritten with one index at a clean stop (DefragmentMovie).
bool WritesFragments(const AVOutputFormat* format) {
  return HasOption(format, "movflags") && HasOption(format, "frag_duration");
}

// Container options that keep an unfinished file playable: a file cut off
// by a kill or a power cut holds everything up to its last flush. MP4 and
// MOV write their index only at the end unless they are fragmented;
// Matroska keeps a cluster and Ogg a page in memory until it is closed.
// Each such unit spans at most kCrashSafeUnitMs, so a kill costs at most
// that, the flush interval and the encoder's delay. Chosen by the options
// the muxer has, not by its name: one container has several muxers (".ogv"
// gets "ogv", ".3gp" "3gp"), and each has the options of its family.
constexpr int64_t kCrashSafeUnitMs = 500;

AVDictionary* CrashSafeMuxerOptions(const AVOutputFormat* format) {
  AVDictionary* options = nullptr;
  if (WritesFragments(format)) {
    av_dict_set(&options, "movflags", "empty_moov+default_base_moof+negative_cts_offsets", 0);
    av_dict_set_int(&options, "frag_duration", kCrashSafeUnitMs * 1000, 0);
  }
  if (HasOption(format, "cluster_time_limit"))
    av_dict_set_int(&options, "cluster_time_limit", kCrashSafeUnitMs, 0);
  if (HasOption(format, "page_duration"))
    av_dict_set_int(&options, "page_duration", kCrashSafeUnitMs * 1000, 0);
  return options;
}

// An MPEG program stream's muxer keeps each stream's data back until a whole
// pack of it has come, so whatever it has written ends inside a frame of
// each stream; a strict player rejects such an end. Program streams may
// follow each other in one file (players read the next one's pack and system
// headers as they come): the writer ends one at every flush, which writes
// out all it holds, and starts the next.
// How much earlier than its picture an encoder may stamp its first packet
// (B-pictures make it decode before it is shown), in microseconds.
constexpr int64_t kLongestEncoderDelayUs = 500000;

bool IsProgramStream(const AVOutputFormat* format) {
  const std::string name = format->name;
  return name == "mpeg" || name == "vob" || name == "svcd";
}

// A converted-sample buffer sized for the largest push seen so far, for one
// channel count and sample format.
class SampleBuffer {
 public:
  ~SampleBuffer() { Release(); }
  uint8_t** Reserve(int channels, int samples, AVSampleFormat format) {
    if (samples > capacity || channels != layoutChannels || format != layoutFormat) {
      Release();
      if (av_samples_alloc_array_and_samples(&data, nullptr, channels, samples, format, 0) < 0)
        return nullptr;
      capacity = samples;
      layoutChannels = channels;
      layoutFormat = format;
    }
    return data;
  }

 private:
  void Release() {
    if (data) {
      av_freep(&data[0]);
      av_freep(&data);
    }
    capacity = 0;
  }
  uint8_t** data = nullptr;
  int capacity = 0;
  int layoutChannels = 0;
  AVSampleFormat layoutFormat = AV_SAMPLE_FMT_NONE;
};

struct QueueItem {
  bool isVideo = false;
  bool newPicture = false;
  FramePtr picture;
  std::vector<int16_t> samples;
};

}  // namespace

struct MovieWriter::Impl {
  EncoderSettings settings;
  std::atomic<WriterState> state{WriterState::Closed};

  std::string path;
  // Declared before `output`, which writes into it until it is destroyed.
  PacketBoundaryOutput movieFile;
  OutputContextPtr output;
  // MPEG program streams: the file grows by whole program streams, restarted
  // at every flush (see IsProgramStream); writer thread only.
  bool programStream = false;
  bool packetsSinceRestart = false;
  // Between a written header and a written trailer of `output`.
  bool muxing = false;
  PacketPtr packet;

  // Video: written by the writer thread only, apart from the conversion.
  CodecContextPtr video;
  AVStream* videoStream = nullptr;
  FrameConverter converter;  // grabber thread only
  // Pictures are recycled: a recording allocates a handful, not one per frame.
  BufferPoolPtr picturePool;
  static constexpr int kPictureAlign = 64;
  // The grabber converts at a steady pace while the sound card's buffers
  // may come in bursts (two at once, then a gap of two): each tick takes the
  // oldest picture no tick has written yet, so a burst still writes distinct
  // pictures. A few are kept; beyond that the oldest is skipped.
  static constexpr size_t kMaxFreshPictures = 3;
  std::mutex pictureMutex;
  std::deque<FramePtr> fresh;   // under pictureMutex: converted, not yet written
  FramePtr current;             // under pictureMutex: the picture the last tick wrote
  uint64_t pictureVersion = 0;  // under pictureMutex: counts the pictures taken
  std::atomic<int> repeatedFrames{0};
  std::atomic<int64_t> writtenFrames{0};
  std::atomic<int64_t> encodeMicros{0};
  // Length of what the encoders were given: the video's frames, or the
  // sound's samples when there is no video. Writer thread only writes it.
  std::atomic<int64_t> writtenMicros{0};
  AVRational tickDuration{1, 25};
  int64_t ticks = 0;
  int64_t videoFrames = 0;

  // Audio: writer thread only.
  CodecContextPtr audio;
  AVStream* audioStream = nullptr;
  SwrPtr resampler;
  AudioFifoPtr fifo;
  SampleBuffer converted;
  int audioFrameSize = 0;
  int64_t audioSamples = 0;

  // The queue between the callers and the writer thread.
  std::thread writerThread;
  std::mutex queueMutex;
  std::condition_variable queueReady;
  std::deque<QueueItem> queue;
  bool stopping = false;
  int queuedTicks = 0;
  int queuedPictures = 0;
  uint64_t lastQueuedVersion = 0;
  FramePtr lastQueuedPicture;
  bool dropNextAudio = false;
  std::atomic<int> droppedTicks{0};

  // Writer thread only: when the file was last pushed to the disk.
  std::unique_ptr<platform::FileSync> fileSync;
  std::chrono::steady_clock::time_point lastFlush;

  mutable std::mutex errorMutex;
  std::string lastError;

  int Open(const std::string& path);
  void Release();
  int FailOpen(const std::string& message, const std::string& detail = std::string());
  void FailWrite(const char* message, int code);
  void SetError(const std::string& text);

  bool AddVideoStream(AVCodecID id);
  bool AddAudioStream(AVCodecID id);
  AVFrame* NewPicture();

  void WriterLoop();
  void EncodeTick(const AVFrame* picture);
  void EncodeSamples(const std::vector<int16_t>& samples);
  bool FlushSamples(bool final);
  bool SendFrame(AVCodecContext* ctx, AVStream* stream, const AVFrame* frame, const char* message);
  int StartMuxer();
  int RestartProgramStream();
  void FlushToDisk(bool force);
  void Finish();
  void Defragment();
};

void MovieWriter::Impl::SetError(const std::string& text) {
  std::lock_guard<std::mutex> lock(errorMutex);
  lastError = text;
}

// message is the writer's fixed diagnostic line; the user sees it with the
// library's reason appended.
int MovieWriter::Impl::FailOpen(const std::string& message, const std::string& detail) {
  platform::LogLine(message, platform::LogEcho::ToStderr);
  std::string text = message.substr(0, message.find_last_not_of('\n') + 1);
  if (!detail.empty()) text += " (" + detail + ")";
  SetError(text);
  Release();
  return -1;
}

void MovieWriter::Impl::FailWrite(const char* message, int code) {
  if (state.exchange(WriterState::Failed) == WriterState::Failed) return;
  platform::LogLine(message, platform::LogEcho::ToStderr);
  std::string text(message);
  text.pop_back();
  if (code < 0) text += " (" + ErrorText(code) + ")";
  SetError(text);
}

void MovieWriter::Impl::Release() {
  fresh.clear();
  current.reset();
  picturePool.reset();
  video.reset();
  resampler.reset();
  fifo.reset();
  audio.reset();
  output.reset();
  movieFile.Close();
  packet.reset();
  lastQueuedPicture.reset();
  queue.clear();
  videoStream = nullptr;
  audioStream = nullptr;
  state = WriterState::Closed;
}

AVFrame* MovieWriter::Impl::NewPicture() {
  const AVPixelFormat format = video->pix_fmt;
  if (!picturePool) {
    int bytes = av_image_get_buffer_size(format, video->width, video->height, kPictureAlign);
    if (bytes < 0) return nullptr;
    picturePool.reset(av_buffer_pool_init(bytes, av_buffer_allocz));
    if (!picturePool) return nullptr;
  }
  FramePtr frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = format;
  frame->width = video->width;
  frame->height = video->height;
  frame->buf[0] = av_buffer_pool_get(picturePool.get());
  if (!frame->buf[0] ||
      av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, format, video->width,
                           video->height, kPictureAlign) < 0)
    return nullptr;
  return frame.release();
}

bool MovieWriter::Impl::AddVideoStream(AVCodecID id) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) {
    FailOpen("codec not found\n", avcodec_get_name(id));
    return false;
  }
  videoStream = avformat_new_stream(output.get(), nullptr);
  if (!videoStream) {
    FailOpen("Could not alloc stream\n");
    return false;
  }
  videoStream->id = 0;
  video.reset(avcodec_alloc_context3(codec));
  if (!video) {
    FailOpen("Memory error\n");
    return false;
  }
  AVCodecContext* ctx = video.get();
  ctx->pix_fmt = ChoosePixelFormat(codec);
  Size size = AdjustFrameSize(id, ctx->pix_fmt, {settings.outputWidth, settings.outputHeight});
  ctx->width = size.width;
  ctx->height = size.height;
  ctx->sample_aspect_ratio = AVRational{1, 1};
  ctx->bit_rate = settings.videoBitRate;
  tickDuration = AVRational{settings.timeBaseNum, settings.frameRate};
  ctx->time_base = ChooseTimeBase(codec, tickDuration);
  ctx->framerate = av_inv_q(ctx->time_base);
  ctx->gop_size = 12;
  // One thread per core: libavcodec's own encoders (MPEG-4, MPEG-1/2) cut
  // the picture into slices, libx264 and libvpx run their own threads. A
  // 3840x2160 picture takes one core longer to encode than a frame lasts.
  // Frame threads hold pictures back; the stop drains them (Finish).
  ctx->thread_count = 0;
  ctx->thread_type = FF_THREAD_SLICE | FF_THREAD_FRAME;
  if (id == AV_CODEC_ID_MPEG2VIDEO) ctx->max_b_frames = 2;
  if (id == AV_CODEC_ID_MPEG1VIDEO) ctx->mb_decision = FF_MB_DECISION_RD;
  if (output->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  SetSpeedOptions(ctx, codec);

  int result = avcodec_open2(ctx, codec, nullptr);
  if (result < 0) {
    FailOpen("could not open codec\n", Format("%s at %dx%d: %s", codec->name, ctx->width,
                                              ctx->height, ErrorText(result).c_str()));
    return false;
  }
  if (avcodec_parameters_from_context(videoStream->codecpar, ctx) < 0) {
    FailOpen("Memory error\n");
    return false;
  }
  videoStream->time_base = ctx->time_base;
  platform::LogLine(Format("Video encoder %s at %dx%d: %s\n", codec->name, ctx->width, ctx->height,
                           ThreadingText(ctx).c_str()));

  current.reset(NewPicture());
  if (!current) {
    FailOpen("Could not allocate picture\n");
    return false;
  }
  // Ticks before the first grabbed picture show black, not garbage.
  const ptrdiff_t linesizes[4] = {current->linesize[0], current->linesize[1], current->linesize[2],
                                  current->linesize[3]};
  av_image_fill_black(current->data, linesizes, ctx->pix_fmt, AVCOL_RANGE_MPEG, ctx->width,
                      ctx->height);

  return true;
}

bool MovieWriter::Impl::AddAudioStream(AVCodecID id) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) {
    FailOpen("codec not found\n", avcodec_get_name(id));
    return false;
  }
  audioStream = avformat_new_stream(output.get(), nullptr);
  if (!audioStream) {
    FailOpen("Could not alloc stream\n");
    return false;
  }
  audioStream->id = 1;
  audio.reset(avcodec_alloc_context3(codec));
  if (!audio) {
    FailOpen("Memory error\n");
    return false;
  }
  AVCodecContext* ctx = audio.get();
  ctx->bit_rate = settings.audioBitRate;
  ctx->sample_rate = ChooseSampleRate(codec, output->oformat, settings.sampleRate);
  ctx->sample_fmt = ChooseSampleFormat(codec);
  ChooseChannelLayout(codec, settings.channels, &ctx->ch_layout);
  ctx->time_base = AVRational{1, ctx->sample_rate};
  if (output->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  int result = avcodec_open2(ctx, codec, nullptr);
  if (result < 0) {
    FailOpen("could not open codec\n",
             Format("%s at %d Hz, %d channels: %s", codec->name, ctx->sample_rate,
                    ctx->ch_layout.nb_channels, ErrorText(result).c_str()));
    return false;
  }
  if (avcodec_parameters_from_context(audioStream->codecpar, ctx) < 0) {
    FailOpen("Memory error\n");
    return false;
  }
  audioStream->time_base = ctx->time_base;

  bool anyLength = ctx->frame_size <= 0 || (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  audioFrameSize = anyLength ? 1024 : ctx->frame_size;

  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* swr = nullptr;
  result = swr_alloc_set_opts2(&swr, &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, &stereo,
                               AV_SAMPLE_FMT_S16, kCaptureRate, 0, nullptr);
  resampler.reset(swr);
  if (result < 0 || swr_init(swr) < 0) {
    FailOpen("could not open codec\n", "no sound converter for this format");
    return false;
  }
  fifo.reset(av_audio_fifo_alloc(ctx->sample_fmt, ctx->ch_layout.nb_channels, audioFrameSize * 4));
  if (!fifo) {
    FailOpen("Memory error\n");
    return false;
  }
  return true;
}

int MovieWriter::Impl::Open(const std::string& path) {
  SetError(std::string());
  droppedTicks = 0;
  const EncoderSettings& s = settings;
  auto sideOk = [](int side) { return side > 0 && side <= kMaxFrameSide; };
  if (s.videoEnabled && !(sideOk(s.sourceWidth) && sideOk(s.sourceHeight) &&
                          sideOk(s.outputWidth) && sideOk(s.outputHeight))) {
    return FailOpen(Format("Frame size %dx%d is not supported (at most %dx%d)\n", s.outputWidth,
                           s.outputHeight, kMaxFrameSide, kMaxFrameSide));
  }
  if (s.frameRate <= 0 || s.timeBaseNum <= 0)
    return FailOpen(Format("Frame rate %d/%d is not supported\n", s.frameRate, s.timeBaseNum));

  const AVOutputFormat* format = av_guess_format(nullptr, path.c_str(), nullptr);
  if (!format) {
    fputs("Could not deduce output format from file extension: using MPEG.\n", stdout);
    fflush(stdout);
    format = av_guess_format("mpeg", nullptr, nullptr);
  }
  if (!format) return FailOpen("Could not find suitable output format\n");

  AVFormatContext* context = nullptr;
  if (avformat_alloc_output_context2(&context, format, nullptr, path.c_str()) < 0 || !context)
    return FailOpen("Memory error\n");
  output.reset(context);
  packet.reset(av_packet_alloc());
  if (!packet) return FailOpen("Memory error\n");

  ticks = videoFrames = audioSamples = 0;
  pictureVersion = lastQueuedVersion = 0;
  if (format->video_codec != AV_CODEC_ID_NONE && s.videoEnabled &&
      !AddVideoStream(format->video_codec))
    return -1;
  if (format->audio_codec != AV_CODEC_ID_NONE && s.audioEnabled &&
      !AddAudioStream(format->audio_codec))
    return -1;

  av_dump_format(context, 0, path.c_str(), 1);

  if (!(format->flags & AVFMT_NOFILE)) {
    int result = movieFile.Open(path);
    if (result < 0)
      return FailOpen(Format("Could not open '%s'\n", path.c_str()), ErrorText(result));
  }
  this->path = path;
  programStream = IsProgramStream(format) && !(format->flags & AVFMT_NOFILE);
  packetsSinceRestart = false;
  int result = StartMuxer();
  if (result < 0) return FailOpen("Invalid output format parameters\n", ErrorText(result));
  if (!(format->flags & AVFMT_NOFILE)) fileSync = std::make_unique<platform::FileSync>(path);
  lastFlush = std::chrono::steady_clock::now();

  stopping = false;
  queuedTicks = queuedPictures = 0;
  dropNextAudio = false;
  state = WriterState::Open;
  writerThread = std::thread([this] { WriterLoop(); });
  return 0;
}

// Writes the header of `output`; it reaches the file with the first packet
// (an open on a full disk fails at that packet, as any later write would).
// 0 or an AVERROR code.
int MovieWriter::Impl::StartMuxer() {
  AVFormatContext* context = output.get();
  if (movieFile.Context()) {
    context->pb = movieFile.Context();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  if (programStream) {
    // The muxer shifts the stamps of a program stream whose first packet
    // comes earlier than its decoder delay ("preload"); it would shift only
    // the first of the file's streams (the one that starts at 0) and the
    // next would go back in time. Stamps that start beyond that delay,
    // however early an encoder's first packet is, are shifted in none.
    int64_t preload = 0;
    if (av_opt_get_int(context->priv_data, "preload", 0, &preload) >= 0)
      context->output_ts_offset = preload + kLongestEncoderDelayUs;
  }
  AVDictionary* muxerOptions = CrashSafeMuxerOptions(context->oformat);
  int result = avformat_write_header(context, &muxerOptions);
  av_dict_free(&muxerOptions);
  muxing = result >= 0;
  return result;
}

// Ends the program stream written so far and goes on with a new one, with
// the same streams, in the same file. 0 or an AVERROR code.
int MovieWriter::Impl::RestartProgramStream() {
  if (!packetsSinceRestart) return 0;
  packetsSinceRestart = false;
  muxing = false;
  int result = av_write_trailer(output.get());
  if (result >= 0) result = movieFile.Commit();
  if (result < 0) return result;
  AVFormatContext* context = nullptr;
  result = avformat_alloc_output_context2(&context, output->oformat, nullptr, path.c_str());
  if (result < 0) return result;
  OutputContextPtr next(context);
  for (unsigned i = 0; i < output->nb_streams; ++i) {
    const AVStream* from = output->streams[i];
    AVStream* to = avformat_new_stream(context, nullptr);
    if (!to) return AVERROR(ENOMEM);
    result = avcodec_parameters_copy(to->codecpar, from->codecpar);
    if (result < 0) return result;
    to->id = from->id;
    to->time_base = from->time_base;
  }
  if (videoStream) videoStream = context->streams[videoStream->index];
  if (audioStream) audioStream = context->streams[audioStream->index];
  output = std::move(next);
  return StartMuxer();
}

void MovieWriter::Impl::WriterLoop() {
  for (;;) {
    QueueItem item;
    {
      std::unique_lock<std::mutex> lock(queueMutex);
      bool ready =
          queueReady.wait_for(lock, kFlushInterval, [this] { return stopping || !queue.empty(); });
      if (!ready) {
        // Nothing came (the clock stalled): still keep the file safe.
        lock.unlock();
        if (state == WriterState::Open) FlushToDisk(false);
        continue;
      }
      if (queue.empty()) return;
      item = std::move(queue.front());
      queue.pop_front();
      if (item.isVideo) {
        --queuedTicks;
        if (item.newPicture) --queuedPictures;
      }
    }
    // After a failure the queue is still emptied, so that close never waits.
    if (state != WriterState::Open) continue;
    if (item.isVideo)
      EncodeTick(item.picture.get());
    else
      EncodeSamples(item.samples);
    if (state == WriterState::Open) FlushToDisk(false);
  }
}

// Pushes what the muxer has written into the file and the file to the disk,
// at most once per kFlushInterval unless forced.
void MovieWriter::Impl::FlushToDisk(bool force) {
  auto now = std::chrono::steady_clock::now();
  if (!force && now - lastFlush < kFlushInterval) return;
  lastFlush = now;
  if (!output->pb) return;
  int result = programStream ? RestartProgramStream() : movieFile.Commit();
  if (result < 0) {
    FailWrite("Error while writing the movie file\n", result);
    return;
  }
  if (fileSync && !fileSync->Sync())
    FailWrite("Error while writing the movie file\n", AVERROR(errno));
}

bool MovieWriter::Impl::SendFrame(AVCodecContext* ctx, AVStream* stream, const AVFrame* frame,
                                  const char* message) {
  int result = avcodec_send_frame(ctx, frame);
  if (result < 0 && result != AVERROR_EOF) {
    FailWrite(message, result);
    return false;
  }
  for (;;) {
    result = avcodec_receive_packet(ctx, packet.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      FailWrite(message, result);
      return false;
    }
    av_packet_rescale_ts(packet.get(), ctx->time_base, stream->time_base);
    packet->stream_index = stream->index;
    result = av_interleaved_write_frame(output.get(), packet.get());
    if (result < 0) {
      FailWrite(message, result);
      return false;
    }
    packetsSinceRestart = true;
    // What the muxer has written now ends with a whole packet: the file
    // may grow by it (a program stream only grows at its restart).
    result = programStream ? 0 : movieFile.Commit();
    if (result < 0) {
      FailWrite("Error while writing the movie file\n", result);
      return false;
    }
  }
}

// One tick lasts tickDuration; when the codec runs at another rate (MPEG-1
// knows only a few), pictures are repeated or skipped so that the video still
// lasts as long as the ticks.
void MovieWriter::Impl::EncodeTick(const AVFrame* picture) {
  auto start = std::chrono::steady_clock::now();
  struct Timed {
    std::chrono::steady_clock::time_point start;
    std::atomic<int64_t>& total;
    ~Timed() {
      total += std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
    }
  } timed{start, encodeMicros};
  ++ticks;
  int64_t due = av_rescale_q(ticks, tickDuration, video->time_base);
  while (videoFrames < due) {
    FramePtr frame = CloneFrame(picture);
    if (!frame) {
      FailWrite("Error while writing video frame\n", AVERROR(ENOMEM));
      return;
    }
    frame->pts = videoFrames++;
    if (!SendFrame(video.get(), videoStream, frame.get(), "Error while writing video frame\n"))
      return;
    writtenMicros = av_rescale_q(videoFrames, video->time_base, AVRational{1, 1000000});
  }
}

void MovieWriter::Impl::EncodeSamples(const std::vector<int16_t>& samples) {
  int count = static_cast<int>(samples.size() / kCaptureChannels);
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples.data())};
  int room = swr_get_out_samples(resampler.get(), count);
  uint8_t** out =
      converted.Reserve(audio->ch_layout.nb_channels, std::max(room, 1), audio->sample_fmt);
  if (!out) {
    FailWrite("Error while writing audio frame\n", AVERROR(ENOMEM));
    return;
  }
  int made = swr_convert(resampler.get(), out, room, in, count);
  if (made < 0 || av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(out), made) < made) {
    FailWrite("Error while writing audio frame\n", made < 0 ? made : AVERROR(ENOMEM));
    return;
  }
  FlushSamples(false);
}

// Encodes whole encoder frames from the FIFO; with final, also the last
// partial one (padded with silence when the encoder takes only whole frames).
bool MovieWriter::Impl::FlushSamples(bool final) {
  const bool shortLastFrame = audio->codec->capabilities &
                              (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  for (;;) {
    int available = av_audio_fifo_size(fifo.get());
    if (available == 0 || (available < audioFrameSize && !final)) return true;
    int take = std::min(available, audioFrameSize);
    FramePtr frame(av_frame_alloc());
    if (!frame) {
      FailWrite("Error while writing audio frame\n", AVERROR(ENOMEM));
      return false;
    }
    frame->format = audio->sample_fmt;
    frame->sample_rate = audio->sample_rate;
    frame->nb_samples = shortLastFrame ? take : audioFrameSize;
    if (av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout) < 0 ||
        av_frame_get_buffer(frame.get(), 0) < 0) {
      FailWrite("Error while writing audio frame\n", AVERROR(ENOMEM));
      return false;
    }
    if (take < frame->nb_samples) {
      av_samples_set_silence(frame->extended_data, take, frame->nb_samples - take,
                             audio->ch_layout.nb_channels, audio->sample_fmt);
    }
    av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->extended_data), take);
    frame->pts = audioSamples;
    audioSamples += frame->nb_samples;
    if (!SendFrame(audio.get(), audioStream, frame.get(), "Error while writing audio frame\n"))
      return false;
    if (!video) writtenMicros = av_rescale(audioSamples, 1000000, audio->sample_rate);
  }
}

// Drains the resampler and both encoders, so that nothing captured is lost.
void MovieWriter::Impl::Finish() {
  if (state == WriterState::Open && audio) {
    int room = swr_get_out_samples(resampler.get(), 0);
    if (room > 0) {
      uint8_t** out = converted.Reserve(audio->ch_layout.nb_channels, room, audio->sample_fmt);
      int made = out ? swr_convert(resampler.get(), out, room, nullptr, 0) : -1;
      if (made > 0) av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(out), made);
    }
    if (FlushSamples(true))
      SendFrame(audio.get(), audioStream, nullptr, "Error while writing audio frame\n");
  }
  if (state == WriterState::Open && video)
    SendFrame(video.get(), videoStream, nullptr, "Error while writing video frame\n");

  int result = muxing ? av_write_trailer(output.get()) : 0;
  muxing = false;
  if (movieFile.Context()) {
    int closed = movieFile.Close();
    if (result >= 0) result = closed;
    output->pb = nullptr;
  }
  if (result < 0 && state == WriterState::Open)
    FailWrite("Error while finishing the movie file\n", result);
}

// A fragmented movie finished cleanly gets its index and duration; the
// rewrite is skipped after a failure, whose file stays as it was cut.
void MovieWriter::Impl::Defragment() {
  if (state != WriterState::Open || !WritesFragments(output->oformat) ||
      (output->oformat->flags & AVFMT_NOFILE))
    return;
  fileSync.reset();
  auto start = std::chrono::steady_clock::now();
  std::string problem;
  if (!DefragmentMovie(path, output->oformat, problem)) {
    platform::LogLine(
        "The movie stays fragmented (it plays, but some players show no length): " + problem + "\n",
        platform::LogEcho::ToStderr);
    return;
  }
  auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  platform::LogLine(Format("Movie index written in %.2f s\n", took));
}

MovieWriter::MovieWriter() : impl(new Impl) {}

MovieWriter::~MovieWriter() { CloseOutput(); }

int MovieWriter::InitEncoder() { return 0; }

int MovieWriter::SetEncoderSettings(const EncoderSettings& settings) {
  impl->settings = settings;
  return 0;
}

int MovieWriter::OpenOutput(const std::string& path) {
  if (IsOpen()) CloseOutput();
  // Every recording starts from a new writer state: no converter, buffer
  // or counter of the last one (made for its formats) can reach this one.
  EncoderSettings settings = impl->settings;
  impl = std::make_unique<Impl>();
  impl->settings = settings;
  return impl->Open(path);
}

int MovieWriter::OpenOutput(const wxString& path) {
  return OpenOutput(std::string(path.utf8_str()));
}

int MovieWriter::OpenOutput(const char* path) { return OpenOutput(std::string(path ? path : "")); }

int MovieWriter::ConvertFrame(const SourcePicture& picture) {
  Impl& w = *impl;
  if (w.state != WriterState::Open || !w.video) return 0;
  // The conversion goes into a picture nobody else holds (the pool recycles
  // the ones the encoder is done with), and only the hand-over is guarded,
  // so the audio callback never waits for a conversion.
  FramePtr converted(w.NewPicture());
  if (!converted) {
    w.FailWrite("Error while writing video frame\n", AVERROR(ENOMEM));
    return 0;
  }
  if (!w.converter.Convert(picture, converted.get())) return 0;
  std::lock_guard<std::mutex> lock(w.pictureMutex);
  w.fresh.push_back(std::move(converted));
  if (w.fresh.size() > Impl::kMaxFreshPictures) w.fresh.pop_front();
  return 0;
}

int MovieWriter::WriteVideoFrame() {
  Impl& w = *impl;
  if (w.state != WriterState::Open || !w.video) return 0;
  std::lock_guard<std::mutex> pictureLock(w.pictureMutex);
  const bool repeated = w.fresh.empty() && w.writtenFrames > 0;
  if (!w.fresh.empty()) {
    w.current = std::move(w.fresh.front());
    w.fresh.pop_front();
    ++w.pictureVersion;
  }
  std::lock_guard<std::mutex> lock(w.queueMutex);
  if (w.queuedTicks >= kMaxQueuedTicks) {
    ++w.droppedTicks;
    w.dropNextAudio = true;
    return 0;
  }
  if (repeated) ++w.repeatedFrames;
  ++w.writtenFrames;
  w.dropNextAudio = false;
  QueueItem item;
  item.isVideo = true;
  bool changed = w.pictureVersion != w.lastQueuedVersion || !w.lastQueuedPicture;
  if (changed && w.queuedPictures < kMaxQueuedPictures) {
    item.picture = CloneFrame(w.current.get());
    item.newPicture = true;
    w.lastQueuedPicture = CloneFrame(w.current.get());
    w.lastQueuedVersion = w.pictureVersion;
    ++w.queuedPictures;
  } else {
    item.picture = CloneFrame(w.lastQueuedPicture.get());
  }
  if (!item.picture) return 0;
  ++w.queuedTicks;
  w.queue.push_back(std::move(item));
  w.queueReady.notify_one();
  return 0;
}

int MovieWriter::PushAudioSamples(const int16_t* interleavedStereo, int frameCount) {
  Impl& w = *impl;
  if (w.state != WriterState::Open || !w.audio || !interleavedStereo || frameCount <= 0) return 0;
  std::lock_guard<std::mutex> lock(w.queueMutex);
  if (w.dropNextAudio) {
    w.dropNextAudio = false;
    return 0;
  }
  // Without video ticks the sound alone is bounded the same way.
  if (!w.video && static_cast<int>(w.queue.size()) >= kMaxQueuedTicks) {
    ++w.droppedTicks;
    return 0;
  }
  QueueItem item;
  item.samples.assign(interleavedStereo, interleavedStereo + size_t(frameCount) * kCaptureChannels);
  w.queue.push_back(std::move(item));
  w.queueReady.notify_one();
  return 0;
}

int MovieWriter::CloseOutput() {
  Impl& w = *impl;
  if (w.state == WriterState::Closed) return 0;
  {
    std::lock_guard<std::mutex> lock(w.queueMutex);
    w.stopping = true;
  }
  w.queueReady.notify_one();
  if (w.writerThread.joinable()) w.writerThread.join();
  w.Finish();
  w.Defragment();
  if (w.droppedTicks > 0) {
    platform::LogLine("Encoding fell behind: " + std::to_string(w.droppedTicks.load()) +
                          " video frames and their sound were dropped\n",
                      platform::LogEcho::ToStderr);
  }
  w.Release();
  return 0;
}

bool MovieWriter::IsOpen() const { return impl->state != WriterState::Closed; }

bool MovieWriter::HasFailed() const { return impl->state == WriterState::Failed; }

std::string MovieWriter::LastError() const {
  std::lock_guard<std::mutex> lock(impl->errorMutex);
  return impl->lastError;
}

int MovieWriter::OutputWidth() const { return IsOpen() && impl->video ? impl->video->width : 0; }

int MovieWriter::OutputHeight() const { return IsOpen() && impl->video ? impl->video->height : 0; }

int MovieWriter::DroppedTicks() const { return impl->droppedTicks; }

int MovieWriter::RepeatedFrames() const { return impl->repeatedFrames; }

int64_t MovieWriter::WrittenFrames() const { return impl->writtenFrames; }

double MovieWriter::WrittenSeconds() const { return impl->writtenMicros / 1e6; }

double MovieWriter::VideoEncodeSeconds() const { return impl->encodeMicros / 1e6; }
