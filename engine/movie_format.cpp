#include "engine/movie_format.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
  if (name == "libx264") return {{"preset", "veryfast"}};
  if (name == "libvpx-vp9") {
    // Frames held back for look-ahead would be lost with the program.
    return {{"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}, {"lag-in-frames", "0"}};
  }
  return {};
}

VideoChoice ChooseVideo(const AVCodec* codec, const AVOutputFormat* format,
                        const EncoderSettings& settings) {
  VideoChoice choice;
  choice.pixelFormat = ChoosePixelFormat(codec);
  choice.size =
      AdjustFrameSize(codec->id, choice.pixelFormat, {settings.outputWidth, settings.outputHeight});
  choice.tickDuration = AVRational{settings.timeBaseNum, settings.frameRate};
  choice.timeBase = ChooseTimeBase(codec, choice.tickDuration);
  if (codec->id == AV_CODEC_ID_MPEG2VIDEO) choice.maxBFrames = 2;
  if (codec->id == AV_CODEC_ID_MPEG1VIDEO) choice.mbDecision = FF_MB_DECISION_RD;
  choice.globalHeader = format->flags & AVFMT_GLOBALHEADER;
  choice.privateOptions = EncoderSpeedOptions(codec);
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
