#include "engine/movie_format.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <iterator>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace movie_format {

namespace {

int NearestOf(const std::vector<int>& choices, int wanted) {
  int best = choices.front();
  for (int c : choices) {
    if (std::abs(c - wanted) < std::abs(best - wanted)) best = c;
  }
  return best;
}

// H.263 takes only the five picture formats of its standard: the largest
// that fits inside the asked size, else the smallest.
Size NearestH263Size(Size asked) {
  static const Size sizes[] = {{1408, 1152}, {704, 576}, {352, 288}, {176, 144}, {128, 96}};
  for (const Size& s : sizes) {
    if (s.width <= asked.width && s.height <= asked.height) return s;
  }
  return sizes[4];
}

bool HasOption(const AVOutputFormat* format, const char* name) {
  return format->priv_class && av_opt_find(const_cast<const AVClass**>(&format->priv_class), name,
                                           nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

}  // namespace

const AVOutputFormat* ContainerFor(const std::string& path, bool* fellBack) {
  *fellBack = false;
  const AVOutputFormat* format = av_guess_format(nullptr, path.c_str(), nullptr);
  if (format) return format;
  *fellBack = true;
  return av_guess_format("mpeg", nullptr, nullptr);
}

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

// The encoder's list adds unofficial MPEG rates that it refuses at normal
// strictness, so the standard's eight stand in for it.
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

int ChooseSampleRate(const AVCodec* codec, const AVOutputFormat* format, int wanted) {
  if (codec->id == AV_CODEC_ID_OPUS) return 48000;
  std::vector<int> rates;
  if (codec->supported_samplerates) {
    for (const int* r = codec->supported_samplerates; *r; ++r) rates.push_back(*r);
  }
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

int AudioFrameSize(const AVCodec* codec, int contextFrameSize) {
  const bool anyLength =
      contextFrameSize <= 0 || (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  return anyLength ? 1024 : contextFrameSize;
}

std::vector<std::pair<std::string, std::string>> EncoderSpeedOptions(const AVCodec* codec) {
  const std::string name = codec->name;
  if (name == "libx264") return X264PresetOptions(0);
  if (name == "libvpx-vp9") {
    // Frames held back for look-ahead would be lost with the program.
    return {{"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}, {"lag-in-frames", "0"}};
  }
  return {};
}

std::vector<std::pair<std::string, std::string>> X264PresetOptions(int preset) {
  const int last = int(std::size(kX264Presets)) - 1;
  preset = std::clamp(preset, 0, last);
  // zerolatency: no B-pictures, no look-ahead, slices in threads (frame
  // threads would hold pictures back, and memory with them).
  std::vector<std::pair<std::string, std::string>> options = {{"preset", kX264Presets[preset]},
                                                              {"tune", "zerolatency"}};
  // ultrafast alone would change the picture parameters (CAVLC, no 8x8
  // transform, no weighted prediction): the headers say CABAC, 8x8 and
  // weighted P-pictures in every preset.
  if (preset == last) options.push_back({"x264-params", "cabac=1:8x8dct=1:weightp=1"});
  return options;
}

int StartingX264Preset(Size size, double framesPerSecond, int threads) {
  const double perThread =
      double(size.width) * size.height * framesPerSecond / std::max(1, threads);
  return perThread > kX264VeryfastPixelsPerThread ? 1 : 0;
}

int KeyFrameInterval(int framesPerSecond) { return std::clamp(10 * framesPerSecond, 1, 250); }

int ChooseThreads(const AVCodec* codec, Size size, int usableCores) {
  // Slices or the codec's own threads: frame threads hold pictures back.
  constexpr int kCaps = AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_OTHER_THREADS;
  if (!(codec->capabilities & kCaps)) return 1;
  const std::string name = codec->name;
  const bool heavy = name == "libx264" || name.rfind("libvpx", 0) == 0;
  // What one thread of the codec encodes at 25 to 30 frames a second.
  const int64_t pixelsPerThread = heavy ? 1000000 : 2000000;
  const int64_t pixels = int64_t(size.width) * size.height;
  const int wanted = int((pixels + pixelsPerThread - 1) / pixelsPerThread);
  // The rest of the program (the grabber and the conversion take a fifth
  // of a core at 3840x2160) keeps half the cores, and a third (none of two)
  // from the codecs a core cannot keep up with: on two cores one thread of
  // MPEG-4 keeps 3840x2160 at 25 fps, where x264's needs both.
  const int most = std::clamp(heavy ? usableCores - usableCores / 3 : usableCores / 2, 1, 8);
  return std::clamp(wanted, 1, most);
}

namespace {

// A constant quality for screen content, by codec, with the rate bounded.
void ChooseConstantQuality(const AVCodec* codec, const Size& size, AVRational tick,
                           VideoChoice& choice) {
  const double framesPerSecond = av_q2d(av_inv_q(tick));
  const int64_t cap =
      std::max<int64_t>(500000, int64_t(kMaxBitsPerPixel * size.width * size.height *
                                        framesPerSecond));
  const std::string name = codec->name;
  const AVCodecID id = codec->id;
  char text[128];
  if (name == "libx264") {
    choice.privateOptions.push_back({"crf", std::to_string(kX264ScreenCrf)});
    choice.maxRate = cap;
    choice.bufferSize = 2 * cap;
    std::snprintf(text, sizeof text, "CRF %d, at most %s", kX264ScreenCrf,
                  FormatRate(cap).c_str());
  } else if (name.rfind("libvpx", 0) == 0) {
    // Constrained quality: the bit rate is the most it may spend.
    choice.privateOptions.push_back({"crf", std::to_string(kVpxScreenCrf)});
    choice.bitRate = cap;
    std::snprintf(text, sizeof text, "CQ %d, at most %s", kVpxScreenCrf,
                  FormatRate(cap).c_str());
  } else if (id == AV_CODEC_ID_THEORA) {
    // Theora's quality mode has no bound on its rate.
    choice.globalQuality = kTheoraScreenQuality;
    std::snprintf(text, sizeof text, "quality %d of 10", kTheoraScreenQuality);
  } else if (id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_MPEG1VIDEO ||
             id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_H263 ||
             id == AV_CODEC_ID_H263P || id == AV_CODEC_ID_FLV1 || id == AV_CODEC_ID_MSMPEG4V2 ||
             id == AV_CODEC_ID_MSMPEG4V3 || id == AV_CODEC_ID_WMV1 || id == AV_CODEC_ID_WMV2) {
    // The rate control at the bound, never finer than the quantiser: a
    // still or scrolling screen stays at the quantiser and well below the
    // bound; fast motion gets the bound.
    choice.bitRate = cap;
    choice.maxRate = cap;
    choice.bufferSize = 2 * cap;
    choice.qmin = kMpegScreenQuantiser;
    std::snprintf(text, sizeof text, "quantiser %d or coarser, at most %s",
                  kMpegScreenQuantiser, FormatRate(cap).c_str());
  } else {
    choice.bitRate = cap;
    std::snprintf(text, sizeof text, "%s", FormatRate(cap).c_str());
    choice.rateText = text;
    return;
  }
  choice.rateText = std::string("constant quality (") + text + ")";
}

}  // namespace

std::string FormatRate(int64_t bitsPerSecond) {
  char text[32];
  if (bitsPerSecond >= 1000000)
    std::snprintf(text, sizeof text, "%.1f Mb/s", bitsPerSecond / 1e6);
  else
    std::snprintf(text, sizeof text, "%lld kb/s", static_cast<long long>(bitsPerSecond / 1000));
  return text;
}

VideoChoice ChooseVideo(const AVCodec* codec, const AVOutputFormat* format,
                        const EncoderSettings& settings, int usableCores) {
  VideoChoice choice;
  choice.pixelFormat = ChoosePixelFormat(codec);
  choice.size =
      AdjustFrameSize(codec->id, choice.pixelFormat, {settings.outputWidth, settings.outputHeight});
  choice.tickDuration = AVRational{settings.timeBaseNum, settings.frameRate};
  choice.timeBase = ChooseTimeBase(codec, choice.tickDuration);
  choice.gopSize = KeyFrameInterval(
      std::max(1, int(std::lround(av_q2d(av_inv_q(choice.timeBase))))));
  if (codec->id == AV_CODEC_ID_MPEG2VIDEO) choice.maxBFrames = 2;
  if (codec->id == AV_CODEC_ID_MPEG1VIDEO) choice.mbDecision = FF_MB_DECISION_RD;
  choice.globalHeader = format->flags & AVFMT_GLOBALHEADER;
  choice.privateOptions = EncoderSpeedOptions(codec);
  choice.threads = ChooseThreads(codec, choice.size, usableCores);
  if (std::string(codec->name) == "libx264") {
    choice.preset = StartingX264Preset(choice.size, av_q2d(av_inv_q(choice.tickDuration)),
                                       choice.threads);
    choice.privateOptions = X264PresetOptions(choice.preset);
  }
  if (settings.constantQuality) {
    ChooseConstantQuality(codec, choice.size, choice.tickDuration, choice);
  } else {
    choice.bitRate = settings.videoBitRate;
    choice.rateText = FormatRate(settings.videoBitRate);
    if (std::string(codec->name).rfind("libvpx", 0) == 0) {
      // libvpx's realtime VBR overshoots the rate by a fifth on screen
      // content; with the bounds at the rate it runs its constant-rate mode.
      choice.minRate = choice.maxRate = settings.videoBitRate;
      choice.bufferSize = 2 * int64_t(settings.videoBitRate);
    }
  }
  return choice;
}

AudioChoice ChooseAudio(const AVCodec* codec, const AVOutputFormat* format,
                        const EncoderSettings& settings) {
  AudioChoice choice;
  choice.sampleRate = ChooseSampleRate(codec, format, settings.sampleRate);
  choice.sampleFormat = ChooseSampleFormat(codec);
  choice.globalHeader = format->flags & AVFMT_GLOBALHEADER;
  return choice;
}

bool WritesFragments(const AVOutputFormat* format) {
  return HasOption(format, "movflags") && HasOption(format, "frag_duration");
}

AVDictionary* CrashSafeMuxerOptions(const AVOutputFormat* format) {
  AVDictionary* options = nullptr;
  if (WritesFragments(format)) {
    // The header waits for the first fragment ("delay_moov"), so that it
    // can carry each stream's start in an edit list: the B-pictures' delay
    // (the picture's first packet decodes two frames before it shows) and
    // the sound encoder's priming. Written before any packet, the header
    // knows neither, and every player showed the picture two frames late
    // and the sound one priming early. Negative composition offsets would
    // move the picture's decoding times instead, which the edit list then
    // does not undo.
    av_dict_set(&options, "movflags", "empty_moov+delay_moov+default_base_moof", 0);
    av_dict_set_int(&options, "frag_duration", kCrashSafeUnitMs * 1000, 0);
  }
  if (HasOption(format, "cluster_time_limit"))
    av_dict_set_int(&options, "cluster_time_limit", kCrashSafeUnitMs, 0);
  if (HasOption(format, "page_duration"))
    av_dict_set_int(&options, "page_duration", kCrashSafeUnitMs * 1000, 0);
  return options;
}

bool IsProgramStream(const AVOutputFormat* format) {
  const std::string name = format->name;
  return name == "mpeg" || name == "vob" || name == "svcd";
}

}  // namespace movie_format
