// The writer's format choice, codec by codec and container by container,
// without opening anything.
#include "engine/movie_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

using namespace movie_format;

const AVCodec* Encoder(const char* name) { return avcodec_find_encoder_by_name(name); }

// The container of `path`'s extension; null when this FFmpeg has none (the
// Windows build carries only the delivered profiles' containers and codecs:
// such rows are passed by).
const AVOutputFormat* Container(const char* path) {
  bool fellBack = false;
  const AVOutputFormat* format = ContainerFor(path, &fellBack);
  return fellBack ? nullptr : format;
}

std::string Option(AVDictionary* options, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(options, key, nullptr, 0);
  return entry ? entry->value : "";
}

TEST(MovieFormat, ContainerFollowsTheExtensionElseMpeg) {
  const struct {
    const char* path;
    const char* container;
    bool fellBack;
  } cases[] = {
      {"/movies/Movie 1.avi", "avi", false},
      {"a.mp4", "mp4", false},
      {"a.mkv", "matroska", false},
      {"a.ogv", "ogv", false},
      {"a.mpg", "mpeg", false},
      {"a.unknownext", "mpeg", true},
      {"no extension", "mpeg", true},
  };
  for (const auto& c : cases) {
    bool fellBack = false;
    const AVOutputFormat* format = ContainerFor(c.path, &fellBack);
    ASSERT_NE(format, nullptr) << c.path;
    EXPECT_EQ(std::string(format->name), c.container) << c.path;
    EXPECT_EQ(fellBack, c.fellBack) << c.path;
  }
}

// 4:2:0 wherever the codec takes it, even when it is not the codec's first
// choice; otherwise the least lossy format from RGB that can be made.
TEST(MovieFormat, PixelFormatIs420WhereTheCodecTakesIt) {
  const struct {
    const char* encoder;
    AVPixelFormat expected;
  } cases[] = {
      {"libx264", AV_PIX_FMT_YUV420P}, {"mpeg4", AV_PIX_FMT_YUV420P},
      {"mjpeg", AV_PIX_FMT_YUV420P},  // after its full-range formats
      {"png", AV_PIX_FMT_RGB24},       {"gif", AV_PIX_FMT_RGB8},
  };
  for (const auto& c : cases) {
    const AVCodec* codec = Encoder(c.encoder);
    if (!codec) continue;  // not in this FFmpeg
    EXPECT_EQ(ChoosePixelFormat(codec), c.expected)
        << c.encoder << " got " << av_get_pix_fmt_name(ChoosePixelFormat(codec));
  }
}

TEST(MovieFormat, FrameSizeFitsTheCodec) {
  const struct {
    AVCodecID codec;
    AVPixelFormat format;
    Size asked, expected;
  } cases[] = {
      {AV_CODEC_ID_H263, AV_PIX_FMT_YUV420P, {640, 480}, {352, 288}},    // largest that fits
      {AV_CODEC_ID_H263, AV_PIX_FMT_YUV420P, {1920, 1080}, {704, 576}},  // 1408x1152 is taller
      {AV_CODEC_ID_H263, AV_PIX_FMT_YUV420P, {100, 100}, {128, 96}},     // none fits: the smallest
      {AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P, {321, 241}, {320, 240}},
      {AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P, {1, 3}, {2, 2}},  // never below one block
      {AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUV422P, {99, 77}, {98, 77}},
      {AV_CODEC_ID_GIF, AV_PIX_FMT_RGB8, {99, 77}, {99, 77}},
  };
  for (const auto& c : cases) {
    Size got = AdjustFrameSize(c.codec, c.format, c.asked);
    EXPECT_EQ(got.width, c.expected.width) << c.asked.width << "x" << c.asked.height;
    EXPECT_EQ(got.height, c.expected.height) << c.asked.width << "x" << c.asked.height;
  }
}

// MPEG-1 and MPEG-2 get the nearest of the standard's rates; codecs without a
// list of rates take the asked one.
TEST(MovieFormat, TimeBaseIsTheNearestTheCodecTakes) {
  const struct {
    const char* encoder;
    int rate;
    AVRational expected;
  } cases[] = {
      {"mpeg1video", 25, {1, 25}}, {"mpeg1video", 10, {1001, 24000}},
      {"mpeg2video", 31, {1, 30}}, {"mpeg1video", 59, {1001, 60000}},
      {"libx264", 7, {1, 7}},      {"mpeg4", 12, {1, 12}},
  };
  for (const auto& c : cases) {
    const AVCodec* codec = Encoder(c.encoder);
    if (!codec) continue;
    AVRational got = ChooseTimeBase(codec, AVRational{1, c.rate});
    EXPECT_EQ(av_cmp_q(got, c.expected), 0)
        << c.encoder << " at " << c.rate << " fps got " << got.num << "/" << got.den;
  }
}

TEST(MovieFormat, SampleRateIsOneTheCodecAndContainerTake) {
  const struct {
    const char* encoder;
    const char* path;
    int wanted, expected;
  } cases[] = {
      {"libopus", "a.webm", 44100, 48000},    // Opus runs at 48000 Hz only
      {"libmp3lame", "a.avi", 12345, 12000},  // nearest in its list
      {"libmp3lame", "a.flv", 48000, 44100},  // FLV signals 44100, 22050, 11025
      {"libmp3lame", "a.flv", 16000, 11025},  {"aac", "a.mp4", 22050, 22050},
      {"libvorbis", "a.mkv", 300000, 192000},  // no list: clamped
  };
  for (const auto& c : cases) {
    const AVCodec* codec = Encoder(c.encoder);
    const AVOutputFormat* format = Container(c.path);
    if (!codec || !format) continue;
    EXPECT_EQ(ChooseSampleRate(codec, format, c.wanted), c.expected)
        << c.encoder << " in " << c.path << " for " << c.wanted;
  }
}

TEST(MovieFormat, ChannelsAndSampleFormat) {
  const struct {
    const char* encoder;
    int wanted, channels;
    AVSampleFormat format;
  } cases[] = {
      {"libmp3lame", 9, 2, AV_SAMPLE_FMT_FLTP},  // stereo at most
      {"aac", 1, 1, AV_SAMPLE_FMT_FLTP},
      {"mp2", 2, 2, AV_SAMPLE_FMT_S16},        // no float: its first
      {"pcm_s16le", 0, 1, AV_SAMPLE_FMT_S16},  // no list of layouts: 1 to 8
      {"pcm_s16le", 12, 8, AV_SAMPLE_FMT_S16},
  };
  for (const auto& c : cases) {
    const AVCodec* codec = Encoder(c.encoder);
    if (!codec) continue;
    AVChannelLayout layout{};
    ChooseChannelLayout(codec, c.wanted, &layout);
    EXPECT_EQ(layout.nb_channels, c.channels) << c.encoder << " for " << c.wanted;
    av_channel_layout_uninit(&layout);
    EXPECT_EQ(ChooseSampleFormat(codec), c.format) << c.encoder;
  }
}

TEST(MovieFormat, AudioFrameSizeIsTheCodecsOrAnyLength) {
  const AVCodec* aac = Encoder("aac");
  const AVCodec* pcm = Encoder("pcm_s16le");
  ASSERT_TRUE(aac && pcm);
  EXPECT_EQ(AudioFrameSize(aac, 1024), 1024);
  EXPECT_EQ(AudioFrameSize(pcm, 0), 1024);  // takes any length
}

TEST(MovieFormat, RealTimeOptionsForTheSlowEncodersOnly) {
  auto options = [](const char* name) {
    const AVCodec* codec = Encoder(name);
    return codec ? EncoderSpeedOptions(codec) : decltype(EncoderSpeedOptions(nullptr)){};
  };
  using Options = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(options("libx264"), (Options{{"preset", "veryfast"}}));
  const Options vp9 = options("libvpx-vp9");
  // Frames held back for look-ahead would be lost with a killed program.
  EXPECT_NE(std::find(vp9.begin(), vp9.end(), Options::value_type{"lag-in-frames", "0"}),
            vp9.end());
  EXPECT_NE(std::find(vp9.begin(), vp9.end(), Options::value_type{"deadline", "realtime"}),
            vp9.end());
  EXPECT_TRUE(options("mpeg4").empty());
}

TEST(MovieFormat, VideoChoiceOfEachCodec) {
  EncoderSettings settings;
  settings.outputWidth = 641;
  settings.outputHeight = 481;
  settings.frameRate = 10;
  const struct {
    const char* path;
    AVRational timeBase;
    int maxBFrames, mbDecision;
    bool globalHeader;
  } cases[] = {
      {"a.mpg", {1001, 24000}, -1, FF_MB_DECISION_RD, false},
      {"a.vob", {1001, 24000}, 2, -1, false},
      {"a.mp4", {1, 10}, -1, -1, true},
      {"a.avi", {1, 10}, -1, -1, false},
  };
  for (const auto& c : cases) {
    const AVOutputFormat* format = Container(c.path);
    const AVCodec* codec = format ? avcodec_find_encoder(format->video_codec) : nullptr;
    if (!codec) continue;
    VideoChoice choice = ChooseVideo(codec, format, settings);
    EXPECT_EQ(choice.size.width, 640) << c.path;
    EXPECT_EQ(choice.size.height, 480) << c.path;
    EXPECT_EQ(av_cmp_q(choice.tickDuration, AVRational{1, 10}), 0) << c.path;
    EXPECT_EQ(av_cmp_q(choice.timeBase, c.timeBase), 0) << c.path;
    EXPECT_EQ(choice.maxBFrames, c.maxBFrames) << c.path;
    EXPECT_EQ(choice.mbDecision, c.mbDecision) << c.path;
    EXPECT_EQ(choice.globalHeader, c.globalHeader) << c.path;
  }
}

// Every container is written so that a file cut off anywhere plays up to its
// last half second; the choice goes by the muxer's options, so every muxer
// of a family gets them.
TEST(MovieFormat, CrashSafeOptionsOfEachContainer) {
  const struct {
    const char* path;
    bool fragments;
    const char* option;  // the one that bounds what a kill may cost, or none
    const char* value;
    bool programStream;
  } cases[] = {
      {"a.mp4", true, "frag_duration", "500000", false},
      {"a.mov", true, "frag_duration", "500000", false},
      {"a.3gp", true, "frag_duration", "500000", false},
      {"a.mkv", false, "cluster_time_limit", "500", false},
      {"a.webm", false, "cluster_time_limit", "500", false},
      {"a.ogg", false, "page_duration", "500000", false},
      {"a.ogv", false, "page_duration", "500000", false},
      {"a.avi", false, nullptr, nullptr, false},
      {"a.flv", false, nullptr, nullptr, false},
      {"a.mpg", false, nullptr, nullptr, true},
      {"a.vob", false, nullptr, nullptr, true},
      {"a.ts", false, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    const AVOutputFormat* format = Container(c.path);
    if (!format) continue;
    EXPECT_EQ(WritesFragments(format), c.fragments) << c.path;
    EXPECT_EQ(IsProgramStream(format), c.programStream) << c.path;
    AVDictionary* options = CrashSafeMuxerOptions(format);
    if (c.option) {
      EXPECT_EQ(Option(options, c.option), c.value) << c.path;
    } else {
      EXPECT_EQ(av_dict_count(options), 0) << c.path;
    }
    if (c.fragments) {
      EXPECT_NE(Option(options, "movflags").find("empty_moov"), std::string::npos) << c.path;
    }
    av_dict_free(&options);
  }
}

}  // namespace
