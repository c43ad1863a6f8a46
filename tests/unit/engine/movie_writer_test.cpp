#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/ffmpeg_ptr.h"
#include "engine/movie_writer.h"
#include "engine/recording_control.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// What libavformat reads back from a written movie.
struct StreamSummary {
  AVCodecID codec = AV_CODEC_ID_NONE;
  int width = 0;
  int height = 0;
  int packets = 0;
  double start = 1e9;
  double end = 0;
  double peak = 0;  // largest decoded sample, 0..1 (sound only)
  double longestPacket = 0;
  double declared = 0;       // the stream's own duration, 0 when it has none
  int64_t reorderDelay = 0;  // presentation minus decoding time, while reading
  double Duration() const { return packets ? end - start : 0; }
};

struct MovieSummary {
  std::string format;
  std::vector<AVMediaType> kinds;
  StreamSummary video;
  StreamSummary audio;
};

double SamplePeak(const AVFrame* frame) {
  AVSampleFormat packed = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame->format));
  bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
  int channels = frame->ch_layout.nb_channels;
  int planes = planar ? channels : 1;
  int perPlane = frame->nb_samples * (planar ? 1 : channels);
  double peak = 0;
  for (int p = 0; p < planes; ++p) {
    for (int i = 0; i < perPlane; ++i) {
      double v = 0;
      if (packed == AV_SAMPLE_FMT_FLT)
        v = reinterpret_cast<const float*>(frame->extended_data[p])[i];
      else if (packed == AV_SAMPLE_FMT_S16)
        v = reinterpret_cast<const int16_t*>(frame->extended_data[p])[i] / 32768.0;
      else if (packed == AV_SAMPLE_FMT_S32)
        v = reinterpret_cast<const int32_t*>(frame->extended_data[p])[i] / 2147483648.0;
      peak = std::max(peak, std::fabs(v));
    }
  }
  return peak;
}

MovieSummary ReadMovie(const std::string& path) {
  MovieSummary summary;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return summary;
  avformat_find_stream_info(ctx, nullptr);
  summary.format = ctx->iformat->name;
  CodecContextPtr decoder;
  int audioIndex = -1;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    AVCodecParameters* par = ctx->streams[i]->codecpar;
    summary.kinds.push_back(par->codec_type);
    StreamSummary& s = par->codec_type == AVMEDIA_TYPE_VIDEO ? summary.video : summary.audio;
    s.codec = par->codec_id;
    s.width = par->width;
    s.height = par->height;
    if (ctx->streams[i]->duration != AV_NOPTS_VALUE)
      s.declared = ctx->streams[i]->duration * av_q2d(ctx->streams[i]->time_base);
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      audioIndex = static_cast<int>(i);
      const AVCodec* codec = avcodec_find_decoder(par->codec_id);
      decoder.reset(avcodec_alloc_context3(codec));
      avcodec_parameters_to_context(decoder.get(), par);
      avcodec_open2(decoder.get(), codec, nullptr);
    }
  }
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  while (av_read_frame(ctx, packet.get()) >= 0) {
    AVStream* st = ctx->streams[packet->stream_index];
    StreamSummary& s =
        st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? summary.video : summary.audio;
    // A program stream stamps a presentation time only on some packets;
    // the others get their decoding time shifted by the stream's last known
    // reorder delay (the bare decoding time is a frame early).
    int64_t ts = packet->pts;
    if (ts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE)
      s.reorderDelay = packet->pts - packet->dts;
    else if (packet->dts != AV_NOPTS_VALUE)
      ts = packet->dts + s.reorderDelay;
    if (ts != AV_NOPTS_VALUE) {
      double t = ts * av_q2d(st->time_base);
      s.start = std::min(s.start, t);
      s.end = std::max(s.end, t + packet->duration * av_q2d(st->time_base));
      s.longestPacket = std::max(s.longestPacket, packet->duration * av_q2d(st->time_base));
    }
    ++s.packets;
    if (packet->stream_index == audioIndex &&
        avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
      while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0)
        s.peak = std::max(s.peak, SamplePeak(frame.get()));
    }
    av_packet_unref(packet.get());
  }
  avformat_close_input(&ctx);
  return summary;
}

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// What FFmpeg reports at error level while a test decodes.
std::vector<std::string>* decodeErrors = nullptr;

void CollectDecodeErrors(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR || !decodeErrors) return;
  char line[512];
  vsnprintf(line, sizeof line, format, args);
  decodeErrors->push_back(line);
}

// Frames of `decoder` until it wants more: "" or what was wrong with one.
std::string ReceiveFrames(AVCodecContext* decoder, AVFrame* frame) {
  int result;
  while ((result = avcodec_receive_frame(decoder, frame)) >= 0) {
    bool damaged = frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT);
    av_frame_unref(frame);
    if (damaged) return "a damaged frame";
  }
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return "";
  return "decoder error: " + ErrorText(result);
}

std::string DecodeEveryPacket(const std::string& path) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return "does not open";
  InputContextPtr ctx(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return "no stream information";
  std::vector<CodecContextPtr> decoders;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVCodecParameters* par = raw->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    decoders.emplace_back(avcodec_alloc_context3(codec));
    if (!codec || avcodec_parameters_to_context(decoders.back().get(), par) < 0 ||
        avcodec_open2(decoders.back().get(), codec, nullptr) < 0)
      return "no decoder for stream " + std::to_string(i);
  }
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  std::vector<int64_t> lastDts(raw->nb_streams, AV_NOPTS_VALUE);
  int result;
  while ((result = av_read_frame(raw, packet.get())) >= 0) {
    AVCodecContext* decoder = decoders[packet->stream_index].get();
    const bool broken = packet->flags & AV_PKT_FLAG_CORRUPT;
    int64_t& last = lastDts[packet->stream_index];
    const bool backwards =
        packet->dts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE && packet->dts <= last;
    if (packet->dts != AV_NOPTS_VALUE) last = packet->dts;
    const int sent = avcodec_send_packet(decoder, packet.get());
    av_packet_unref(packet.get());
    if (broken) return "a broken packet";
    if (backwards) return "decoding times that do not increase";
    if (sent < 0) return "a packet the decoder refuses: " + ErrorText(sent);
    std::string problem = ReceiveFrames(decoder, frame.get());
    if (!problem.empty()) return problem;
  }
  if (result != AVERROR_EOF) return "read error: " + ErrorText(result);
  for (CodecContextPtr& decoder : decoders) {
    avcodec_send_packet(decoder.get(), nullptr);
    std::string problem = ReceiveFrames(decoder.get(), frame.get());
    if (!problem.empty()) return problem;
  }
  return "";
}

// Decodes the whole movie as a strict player does (ffmpeg -xerror): the
// first broken packet, damaged frame, decoder error or decoding time that
// does not increase is returned; empty when the movie decodes cleanly to its
// end.
std::string StrictDecodeProblem(const std::string& path) {
  std::vector<std::string> errors;
  decodeErrors = &errors;
  av_log_set_callback(CollectDecodeErrors);
  std::string problem = DecodeEveryPacket(path);
  av_log_set_callback(av_log_default_callback);
  decodeErrors = nullptr;
  if (problem.empty() && !errors.empty()) problem = errors.front();
  return problem;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t BigEndian(const std::string& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | uint8_t(bytes[at + i]);
  return value;
}

// The boxes of an MP4 or MOV between `begin` and `end`: type and the range
// of their contents.
struct Box {
  std::string type;
  size_t begin, end;
};

std::vector<Box> Boxes(const std::string& bytes, size_t begin, size_t end) {
  std::vector<Box> boxes;
  while (begin + 8 <= end) {
    uint64_t size = BigEndian(bytes, begin, 4);
    size_t header = 8;
    if (size == 1 && begin + 16 <= end) {
      size = BigEndian(bytes, begin + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = end - begin;
    }
    if (size < header || begin + size > end) break;
    boxes.push_back({bytes.substr(begin + 4, 4), begin + header, size_t(begin + size)});
    begin += size;
  }
  return boxes;
}

// The duration the movie header ('mvhd' in 'moov') gives, in seconds.
double MovieHeaderSeconds(const std::string& bytes) {
  for (const Box& moov : Boxes(bytes, 0, bytes.size())) {
    if (moov.type != "moov") continue;
    for (const Box& box : Boxes(bytes, moov.begin, moov.end)) {
      if (box.type != "mvhd") continue;
      const bool wide = bytes[box.begin] == 1;  // version 1: 64-bit times
      size_t at = box.begin + 4 + (wide ? 16 : 8);
      double scale = double(BigEndian(bytes, at, 4));
      return scale > 0 ? double(BigEndian(bytes, at + 4, wide ? 8 : 4)) / scale : 0;
    }
  }
  return 0;
}

// The longest stretch of sound one Ogg page of the Vorbis stream holds, from
// the sample counts ("granule positions") that end its pages.
double LongestVorbisPage(const std::string& bytes) {
  auto little = [&](size_t at, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
  };
  uint64_t vorbisSerial = 0, previous = 0;
  double rate = 0, longest = 0;
  for (size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
    const size_t segments = uint8_t(bytes[at + 26]);
    size_t body = at + 27 + segments, size = 0;
    for (size_t i = 0; i < segments; ++i) size += uint8_t(bytes[at + 27 + i]);
    const uint64_t serial = little(at + 14, 4);
    const int64_t granule = int64_t(little(at + 6, 8));
    if ((bytes[at + 5] & 2) && bytes.compare(body, 7, "\x01vorbis") == 0) {
      vorbisSerial = serial;
      rate = double(little(body + 12, 4));
    } else if (rate > 0 && serial == vorbisSerial && granule > 0) {
      longest = std::max(longest, (granule - int64_t(previous)) / rate);
      previous = uint64_t(granule);
    }
    at = body + size;
  }
  return longest;
}

// A grabbed picture, as the grabber hands it over.
struct BgrxPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  SourcePicture View() {
    return {pixels.data(), width, height, width * 4, {0, 0, width, height}, nullptr};
  }
};

// A picture that moves, so that every frame differs from the last.
BgrxPicture TestPicture(int width, int height, int index) {
  BgrxPicture picture{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &picture.pixels[(size_t(y) * width + x) * 4];
      p[2] = uint8_t(x + index * 4);
      p[1] = uint8_t(y * 2);
      p[0] = uint8_t((x + y + index) % 200);
    }
  }
  return picture;
}

// One audio buffer of a 440 Hz tone, as the capture delivers it.
std::vector<int16_t> ToneBuffer(int frames, int64_t& phase) {
  std::vector<int16_t> samples(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i, ++phase) {
    auto v = int16_t(12000 * std::sin(2 * M_PI * 440.0 * phase / 44100.0));
    samples[2 * i] = samples[2 * i + 1] = v;
  }
  return samples;
}

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "lumivex_" + std::to_string(getpid()) + "_" + name;
}

class MovieWriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_ERROR); }

  void TearDown() override {
    for (const std::string& path : written)
      if (!getenv("LUMIVEX_KEEP_MOVIES")) std::remove(path.c_str());
  }

  EncoderSettings Settings(int width, int height, int rate = 25) {
    EncoderSettings s;
    s.sourceWidth = s.outputWidth = width;
    s.sourceHeight = s.outputHeight = height;
    s.frameRate = rate;
    s.videoBitRate = 1000000;
    return s;
  }

  // Records `ticks` buffers the way the audio clock does: a new picture on
  // every second buffer (the grabber falling behind), then one video frame and
  // the buffer's sound.
  void Record(MovieWriter& writer, const EncoderSettings& s, int ticks) {
    int bufferFrames = 44100 / s.frameRate;
    int64_t phase = 0;
    for (int t = 0; t < ticks; ++t) {
      if (t % 2 == 0) writer.ConvertFrame(TestPicture(s.sourceWidth, s.sourceHeight, t).View());
      writer.WriteVideoFrame();
      std::vector<int16_t> sound = ToneBuffer(bufferFrames, phase);
      writer.PushAudioSamples(sound.data(), bufferFrames);
    }
  }

  std::string Open(MovieWriter& writer, const EncoderSettings& s, const std::string& name) {
    std::string path = TempPath(name);
    written.push_back(path);
    writer.InitEncoder();
    writer.SetEncoderSettings(s);
    EXPECT_EQ(writer.OpenOutput(path), 0) << name << ": " << writer.LastError();
    return path;
  }

  std::vector<std::string> written;
};

struct ProfileCase {
  const char* extension;
  const char* format;  // demuxer name read back
  AVCodecID video;
  AVCodecID audio;  // AV_CODEC_ID_NONE: no sound stream
  bool skipsPictures = false;
  bool fragmented = false;
};

class EveryProfile : public MovieWriterTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(EveryProfile, WritesPlayableMovieWithMatchingDurations) {
  const ProfileCase& c = GetParam();
  const int ticks = 50;  // two seconds at 25 frames per second
  EncoderSettings s = Settings(320, 240);
  MovieWriter writer;
  std::string path = Open(writer, s, std::string("movie.") + c.extension);
  ASSERT_TRUE(writer.IsOpen());
  Record(writer, s, ticks);
  EXPECT_EQ(writer.CloseOutput(), 0);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(writer.LastError(), "");
  EXPECT_EQ(writer.DroppedTicks(), 0);
  EXPECT_EQ(writer.WrittenFrames(), ticks);
  EXPECT_EQ(writer.RepeatedFrames(), ticks / 2) << "every second tick had no new picture";

  MovieSummary m = ReadMovie(path);
  EXPECT_NE(m.format.find(c.format), std::string::npos) << m.format;
  size_t streams = c.audio == AV_CODEC_ID_NONE ? 1 : 2;
  ASSERT_EQ(m.kinds.size(), streams);
  EXPECT_EQ(std::count(m.kinds.begin(), m.kinds.end(), AVMEDIA_TYPE_VIDEO), 1);
  EXPECT_EQ(m.video.codec, c.video);
  EXPECT_EQ(m.video.width, 320);
  EXPECT_EQ(m.video.height, 240);
  double videoDuration = m.video.Duration();
  if (c.skipsPictures) {
    // Theora's rate control skips pictures when a key frame overspends its
    // budget; players hold the last coded picture. Which ones it skips
    // depends on the sequence the writer thread got (a slow writer repeats
    // a picture instead of queueing another), so only the bounds are fixed:
    // never more packets than ticks, and a stream that ends at its last
    // coded picture at the earliest (Ogg counts skipped ones only when a
    // page follows them), however many trailing ones were skipped.
    EXPECT_LE(m.video.packets, ticks);
    EXPECT_GE(m.video.packets, ticks / 3);
    EXPECT_GE(m.video.declared, m.video.end - 0.001);
    EXPECT_LE(m.video.declared, 2.0 + 0.001);
    EXPECT_GE(m.video.declared, 1.0) << "most of the movie has no picture";
    videoDuration = 2.0;  // the sound below must still cover all ticks
  } else {
    EXPECT_EQ(m.video.packets, ticks);
  }
  // AVI shifts the picture by a frame to stay in step with MP3's delay.
  EXPECT_NEAR(videoDuration, 2.0, 1.0 / 25 + 0.001);
  if (streams == 2) {
    EXPECT_EQ(m.audio.codec, c.audio);
    // Within one frame: a video frame, or one sound frame where that is
    // longer; MP4 and MOV, written in fragments (and rewritten packet for
    // packet at the close), have no edit list to hide the sound encoder's
    // priming, which adds one more sound frame.
    double frame = std::max(1.0 / 25, m.audio.longestPacket) + 0.001;
    if (c.fragmented) frame += m.audio.longestPacket;
    EXPECT_NEAR(m.audio.Duration(), videoDuration, frame);
    EXPECT_GT(m.audio.peak, 0.1) << "sound is silent";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, EveryProfile,
    ::testing::Values(ProfileCase{"avi", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3},
                      ProfileCase{"mp4", "mp4", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, false, true},
                      ProfileCase{"mkv", "matroska", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS},
                      ProfileCase{"webm", "webm", AV_CODEC_ID_VP9, AV_CODEC_ID_OPUS},
                      ProfileCase{"flv", "flv", AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3},
                      ProfileCase{"mpg", "mpeg", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2},
                      ProfileCase{"ogv", "ogg", AV_CODEC_ID_THEORA, AV_CODEC_ID_VORBIS, true},
                      ProfileCase{"gif", "gif", AV_CODEC_ID_GIF, AV_CODEC_ID_NONE},
                      ProfileCase{"mov", "mov", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, false, true},
                      ProfileCase{"wmv", "asf", AV_CODEC_ID_MSMPEG4V3, AV_CODEC_ID_WMAV2}),
    [](const testing::TestParamInfo<ProfileCase>& info) {
      return std::string(info.param.extension);
    });

TEST_F(MovieWriterTest, WithoutSoundThereIsOnlyTheVideoStream) {
  EncoderSettings s = Settings(160, 120);
  s.audioEnabled = 0;
  MovieWriter writer;
  std::string path = Open(writer, s, "mute.avi");
  Record(writer, s, 10);
  writer.CloseOutput();
  MovieSummary m = ReadMovie(path);
  ASSERT_EQ(m.kinds.size(), 1u);
  EXPECT_EQ(m.kinds[0], AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(m.video.packets, 10);
}

TEST_F(MovieWriterTest, UnknownExtensionGivesMpegAfterTheMessage) {
  EncoderSettings s = Settings(160, 120);
  MovieWriter writer;
  testing::internal::CaptureStdout();
  std::string path = Open(writer, s, "movie.unknownext");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Could not deduce output format from file extension: using MPEG.\n"),
            std::string::npos);
  Record(writer, s, 10);
  writer.CloseOutput();
  MovieSummary m = ReadMovie(path);
  EXPECT_EQ(m.format, "mpeg");
  EXPECT_EQ(m.video.codec, AV_CODEC_ID_MPEG1VIDEO);
  EXPECT_EQ(m.video.packets, 10);
}

// Other frame rates: the clock delivers 44100 / rate sample frames per buffer,
// so the picture lasts as long as the sound; MPEG-1, which knows only a few
// rates, repeats pictures to keep that.
struct RateCase {
  const char* extension;
  int rate;
};

class FrameRates : public MovieWriterTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FrameRates, VideoLastsAsLongAsSound) {
  EncoderSettings s = Settings(160, 120, GetParam().rate);
  MovieWriter writer;
  std::string path = Open(writer, s, std::string("rate.") + GetParam().extension);
  Record(writer, s, 2 * GetParam().rate);  // two seconds
  writer.CloseOutput();
  MovieSummary m = ReadMovie(path);
  double frame = 1.0 / GetParam().rate;
  EXPECT_NEAR(m.video.Duration(), 2.0, std::max(frame, 1.0 / 23.976) + 0.001);
  EXPECT_NEAR(m.audio.Duration(), 2.0, frame + 0.001);
  // What the stop tells the user: the length of the frames written, repeated
  // pictures included, however long the recording and its stop took
  // (MPEG-1's last frame may end a little after the last tick).
  EXPECT_NEAR(writer.WrittenSeconds(), 2.0, 1.0 / 23.976);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameRates,
                         ::testing::Values(RateCase{"avi", 10}, RateCase{"mp4", 15},
                                           RateCase{"mkv", 30}, RateCase{"mpg", 10},
                                           RateCase{"webm", 12}),
                         [](const testing::TestParamInfo<RateCase>& info) {
                           return std::string(info.param.extension) +
                                  std::to_string(info.param.rate);
                         });

// "Sample" and "Channels" describe the written stream; the capture stays
// 44100 Hz stereo and is converted, never relabelled.
TEST_F(MovieWriterTest, SoundIsConvertedToTheStreamFormat) {
  struct Case {
    const char* name;
    int sampleRate;
    int channels;
    int expectedRate;
    int expectedChannels;
  };
  const Case cases[] = {
      {"a.avi", 22050, 1, 22050, 1},
      {"b.mp4", 48000, 1, 48000, 1},
      {"c.webm", 44100, 2, 48000, 2},  // Opus runs at 48000 Hz only
      {"d.avi", 12345, 9, 12000, 2},   // MP3: nearest rate it takes, stereo at most
  };
  for (const Case& c : cases) {
    EncoderSettings s = Settings(160, 120);
    s.sampleRate = c.sampleRate;
    s.channels = c.channels;
    MovieWriter writer;
    std::string path = Open(writer, s, c.name);
    Record(writer, s, 50);
    writer.CloseOutput();

    AVFormatContext* ctx = nullptr;
    ASSERT_EQ(avformat_open_input(&ctx, path.c_str(), nullptr, nullptr), 0) << c.name;
    avformat_find_stream_info(ctx, nullptr);
    ASSERT_EQ(ctx->nb_streams, 2u) << c.name;
    EXPECT_EQ(ctx->streams[1]->codecpar->sample_rate, c.expectedRate) << c.name;
    EXPECT_EQ(ctx->streams[1]->codecpar->ch_layout.nb_channels, c.expectedChannels) << c.name;
    avformat_close_input(&ctx);

    // A wrong rate would be off by a large factor; AVI cannot mark MP3's
    // encoder delay, which makes its sound a few frames longer.
    MovieSummary m = ReadMovie(path);
    EXPECT_NEAR(m.audio.Duration(), 2.0, 0.15) << c.name;
    EXPECT_GT(m.audio.peak, 0.1) << c.name;
  }
}

TEST_F(MovieWriterTest, FrameSizesAreAdjustedToWhatTheCodecTakes) {
  struct Case {
    const char* name;
    int width;
    int height;
    int expectedWidth;
    int expectedHeight;
  };
  const Case cases[] = {
      {"odd.avi", 321, 241, 320, 240},  {"odd.mp4", 1, 3, 2, 2},      // "1x2x3"
      {"odd.webm", 99, 77, 98, 76},     {"odd.gif", 99, 77, 99, 77},  // no chroma subsampling
      {"size.3gp", 640, 480, 352, 288},                               // H.263 takes five sizes only
  };
  for (const Case& c : cases) {
    EncoderSettings s = Settings(c.width, c.height);
    s.audioEnabled = 0;  // 3gp's sound codec has no encoder here
    MovieWriter writer;
    std::string path = Open(writer, s, c.name);
    EXPECT_EQ(writer.OutputWidth(), c.expectedWidth) << c.name;
    EXPECT_EQ(writer.OutputHeight(), c.expectedHeight) << c.name;
    Record(writer, s, 4);
    writer.CloseOutput();
    MovieSummary m = ReadMovie(path);
    EXPECT_EQ(m.video.width, c.expectedWidth) << c.name;
    EXPECT_EQ(m.video.height, c.expectedHeight) << c.name;
    EXPECT_EQ(m.video.packets, 4) << c.name;
  }
}

TEST_F(MovieWriterTest, RefusesSizesBeyondTheLimitWithAReason) {
  EncoderSettings s = Settings(MovieWriter::kMaxFrameSide + 1, 480);
  MovieWriter writer;
  writer.SetEncoderSettings(s);
  std::string path = TempPath("huge.avi");
  EXPECT_EQ(writer.OpenOutput(path), -1);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_NE(writer.LastError().find("8193x480"), std::string::npos) << writer.LastError();
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "no file for a refused start";
  // The calls of a recording that runs on after a failed open do nothing.
  EXPECT_EQ(writer.ConvertFrame(TestPicture(64, 48, 0).View()), 0);
  EXPECT_EQ(writer.WriteVideoFrame(), 0);
  EXPECT_EQ(writer.CloseOutput(), 0);
}

// The sound card may deliver its buffers in bursts while the grabber
// converts at a steady pace: every picture converted between ticks is
// written once, in order, and a tick with none repeats the last.
TEST_F(MovieWriterTest, EachTickWritesTheNextConvertedPicture) {
  EncoderSettings s = Settings(64, 48);
  MovieWriter writer;
  Open(writer, s, "burst.mkv");
  // Pattern per step: pictures converted, then ticks.
  const struct Step {
    int pictures, ticks;
  } steps[] = {{1, 1}, {2, 2}, {0, 2}, {2, 1}, {0, 1}, {5, 3}};
  int t = 0;
  for (const Step& step : steps) {
    for (int p = 0; p < step.pictures; ++p)
      writer.ConvertFrame(TestPicture(64, 48, 10 * t + p).View());
    for (int k = 0; k < step.ticks; ++k, ++t) writer.WriteVideoFrame();
  }
  writer.CloseOutput();
  EXPECT_EQ(writer.WrittenFrames(), 10);
  // Repeats: the two ticks without a picture. The five pictures of the last
  // step keep only the newest three, which its three ticks write.
  EXPECT_EQ(writer.RepeatedFrames(), 2);
}

TEST_F(MovieWriterTest, UnwritableFolderIsReported) {
  MovieWriter writer;
  writer.SetEncoderSettings(Settings(160, 120));
  testing::internal::CaptureStderr();
  EXPECT_EQ(writer.OpenOutput("/nonexistent-folder/movie.avi"), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Could not open '/nonexistent-folder/movie.avi'\n"), std::string::npos);
  EXPECT_NE(writer.LastError().find("Could not open '/nonexistent-folder/movie.avi'"),
            std::string::npos);
  EXPECT_FALSE(writer.IsOpen());
}

// A file on a full disk (here the file size limit of a child process, which
// fails writes the same way; the writer makes its file new, so a link to a
// full device is refused): the header fits, the recording's writes fail; the
// failure is seen while the recording runs, its reason reaches LastError and
// the stop still completes.
TEST_F(MovieWriterTest, WriteFailureIsReportedAtStop) {
  std::string path = TempPath("full.avi");
  std::remove(path.c_str());
  written.push_back(path);
  EncoderSettings s = Settings(640, 480);
  s.videoBitRate = 8000000;  // enough bytes to overflow the I/O buffer
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {64 * 1024, 64 * 1024};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(9);
    MovieWriter writer;
    writer.SetEncoderSettings(s);
    testing::internal::CaptureStderr();
    if (writer.OpenOutput(path) != 0) _exit(8);
    Record(writer, s, 100);
    // Seen while the recording runs (the file is flushed every second), so
    // that the user can be told at once.
    for (int i = 0; i < 30 && !writer.HasFailed(); ++i) usleep(100000);
    const bool seen = writer.HasFailed();
    writer.CloseOutput();
    std::string err = testing::internal::GetCapturedStderr();
    if (!seen) _exit(1);
    if (writer.IsOpen()) _exit(2);
    if (err.find("Error while writing") == std::string::npos) _exit(3);
    if (writer.LastError().find("File too large") == std::string::npos) _exit(4);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: not seen while recording, 2: still open after the stop, 3: nothing on stderr, 4: "
         "no reason in LastError, 8: did not open";
}

// A write that fails mid-take is told at once by the writer itself, from the
// thread that met it: nobody has to call the writer again (the clock may be
// stopping or stalled) and nobody has to wait for the stop. Here the file
// size limit of a child process fails the writes as a full disk does; after
// the take's ticks no call is made until the handler has been called, once,
// with the reason already in LastError.
TEST_F(MovieWriterTest, WriteFailureIsToldTheMomentItHappens) {
  std::string path = TempPath("told.avi");
  std::remove(path.c_str());
  written.push_back(path);
  EncoderSettings s = Settings(640, 480);
  s.videoBitRate = 8000000;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {96 * 1024, 96 * 1024};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(9);
    MovieWriter writer;
    writer.SetEncoderSettings(s);
    std::atomic<int> told{0};
    std::atomic<bool> reasonKnown{false};
    writer.SetFailureHandler([&] {
      reasonKnown = writer.LastError().find("File too large") != std::string::npos;
      ++told;
    });
    if (writer.OpenOutput(path) != 0) _exit(8);
    Record(writer, s, 50);
    for (int i = 0; i < 100 && told == 0; ++i) usleep(50000);
    const int toldBeforeTheStop = told;
    writer.CloseOutput();
    if (toldBeforeTheStop == 0) _exit(1);
    if (told != 1) _exit(2);
    if (!reasonKnown) _exit(3);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: not told until the stop, 2: told more than once, 3: told without the reason, 8: did "
         "not open";
}

TEST_F(MovieWriterTest, SecondRecordingAtAnotherSize) {
  MovieWriter writer;
  for (int width : {320, 176}) {
    EncoderSettings s = Settings(width, width * 3 / 4);
    std::string path = Open(writer, s, "again" + std::to_string(width) + ".avi");
    Record(writer, s, 6);
    writer.CloseOutput();
    MovieSummary m = ReadMovie(path);
    EXPECT_EQ(m.video.width, width);
    EXPECT_EQ(m.video.packets, 6);
  }
}

// One writer records every delivered profile after every other, with the sound
// format changing between them (rate, channels, sample format): nothing of
// one recording's converters or buffers may leak into the next.
TEST_F(MovieWriterTest, EveryProfileAfterEveryOtherInOneWriter) {
  const char* extensions[] = {"avi", "mp4", "mkv", "webm", "flv", "mpg", "ogv", "gif"};
  MovieWriter writer;
  int index = 0;
  for (const char* first : extensions) {
    for (const char* second : extensions) {
      int channels = 1;
      for (const char* ext : {first, second}) {
        EncoderSettings s = Settings(96, 64);
        s.channels = channels;
        s.sampleRate = channels == 1 ? 22050 : 44100;
        channels = 3 - channels;
        std::string name = "seq" + std::to_string(index++) + "." + ext;
        std::string path = Open(writer, s, name);
        ASSERT_TRUE(writer.IsOpen()) << first << " then " << second;
        Record(writer, s, 8);
        writer.CloseOutput();
        ASSERT_EQ(writer.LastError(), "") << first << " then " << second;
        MovieSummary m = ReadMovie(path);
        EXPECT_GE(m.video.packets, 4) << name << " (" << first << " then " << second << ")";
        if (std::string(ext) != "gif") {
          EXPECT_GT(m.audio.peak, 0.1) << name << ": no sound";
        }
        std::remove(path.c_str());
      }
    }
  }
}

// A recording cut short (the program killed, the power gone) leaves what was
// already written: a copy of the file taken after some seconds of recording,
// without any close, decodes up to at most two seconds before the copy.
class CrashSafeOutput : public MovieWriterTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(CrashSafeOutput, FileWrittenSoFarPlaysWithoutClose) {
  const char* ext = GetParam();
  EncoderSettings s = Settings(160, 120);
  MovieWriter writer;
  std::string path = Open(writer, s, std::string("cut.") + ext);
  std::string copy = TempPath(std::string("cut-copy.") + ext);
  written.push_back(copy);
  // Six seconds of ticks at their real pace would make a slow test; the
  // writer flushes by elapsed time, so they are spread over two seconds.
  const int ticks = 150;
  int bufferFrames = 44100 / s.frameRate;
  int64_t phase = 0;
  for (int t = 0; t < ticks; ++t) {
    writer.ConvertFrame(TestPicture(s.sourceWidth, s.sourceHeight, t).View());
    writer.WriteVideoFrame();
    std::vector<int16_t> sound = ToneBuffer(bufferFrames, phase);
    writer.PushAudioSamples(sound.data(), bufferFrames);
    usleep(2000000 / ticks);
  }
  // Give the writer thread its time to catch up, as a running clock would.
  usleep(1200000);
  // A copy of the file as it stands, as a kill would leave it.
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  writer.CloseOutput();
  MovieSummary m = ReadMovie(copy);
  ASSERT_FALSE(m.kinds.empty()) << ext << ": the unfinished file does not open";
  // The ticks stand for 6 s of recording (150 at 25 per second).
  EXPECT_GE(m.video.packets, ticks - 2 * 25) << ext << ": too little of the picture was on disk";
  if (std::string(ext) != "gif") {
    EXPECT_GE(m.audio.Duration(), 6.0 - 2.0) << ext << ": too little of the sound was on disk";
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, CrashSafeOutput,
                         ::testing::Values("avi", "mp4", "mkv", "webm", "flv", "mpg", "ogv", "gif",
                                           "mov"));

// Records in a forked child at the pace of a real recording, until it is
// killed or, with `untilFailure`, until writing fails; then it closes the
// file and exits with 0 when the failure was the file size limit's.
[[noreturn]] void RecordInChild(const EncoderSettings& s, const std::string& path,
                                bool untilFailure) {
  MovieWriter writer;
  writer.SetEncoderSettings(s);
  if (writer.OpenOutput(path) != 0) _exit(2);
  const int bufferFrames = 44100 / s.frameRate;
  int64_t phase = 0;
  auto next = std::chrono::steady_clock::now();
  for (int t = 0; t < 30 * s.frameRate && !(untilFailure && writer.HasFailed()); ++t) {
    writer.ConvertFrame(TestPicture(s.sourceWidth, s.sourceHeight, t).View());
    writer.WriteVideoFrame();
    std::vector<int16_t> sound = ToneBuffer(bufferFrames, phase);
    writer.PushAudioSamples(sound.data(), bufferFrames);
    next += std::chrono::milliseconds(1000 / s.frameRate);
    std::this_thread::sleep_until(next);
  }
  writer.CloseOutput();
  _exit(writer.LastError().find("File too large") != std::string::npos ? 0 : 3);
}

// A recording cut short by a kill (nothing of the program runs afterwards)
// keeps all but at most two seconds before the kill, and its file ends on a
// whole packet: a strict player reads it to its end.
class KilledRecording : public MovieWriterTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(KilledRecording, EndsOnAWholePacket) {
  const std::string ext = GetParam();
  EncoderSettings s = Settings(160, 120);
  std::string path = TempPath("killed." + ext);
  written.push_back(path);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) RecordInChild(s, path, false);
  const double killedAfter = 3.5;
  std::this_thread::sleep_for(std::chrono::duration<double>(killedAfter));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << ext << ": the recording ended before the kill";

  EXPECT_EQ(StrictDecodeProblem(path), "") << ext;
  MovieSummary m = ReadMovie(path);
  EXPECT_GE(m.video.Duration(), killedAfter - 2.0) << ext << ": too little picture was on disk";
  if (ext != "gif") {
    EXPECT_GE(m.audio.Duration(), killedAfter - 2.0) << ext << ": too little sound was on disk";
  }
  // The stamps run on without a jump (an MPEG file is a chain of program
  // streams, and each must go on where the last ended). Not exact: a kill
  // may leave a picture without the B-pictures shown before it, and Theora
  // may skip pictures.
  if (ext != "ogv") {
    EXPECT_NEAR(m.video.Duration(), m.video.packets / 25.0, 4.0 / 25) << ext;
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, KilledRecording,
                         ::testing::Values("avi", "mp4", "mkv", "webm", "flv", "mpg", "ogv", "gif",
                                           "mov"));

// A write that fails (a full disk; here the file size limit of a child
// process, which fails writes the same way) ends the writing, and the file is
// cut back to its last whole packet; nothing written afterwards (a header
// patched at the close) may make it claim more. A strict player reads what
// was recorded until then.
class FullDisk : public MovieWriterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FullDisk, FileIsCutBackToItsLastWholePacket) {
  const std::string ext = GetParam();
  EncoderSettings s = Settings(320, 240);
  std::string path = TempPath("full." + ext);
  written.push_back(path);
  constexpr rlim_t kLimit = 150 * 1024;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {kLimit, kLimit};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
    RecordInChild(s, path, true);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << ext << ": writing did not fail at the size limit (" << status << ")";
  EXPECT_LE(std::filesystem::file_size(path), kLimit);
  EXPECT_EQ(StrictDecodeProblem(path), "") << ext;
  EXPECT_GE(ReadMovie(path).video.packets, 10) << ext;
}

INSTANTIATE_TEST_SUITE_P(Containers, FullDisk, ::testing::Values("avi", "mp4", "mkv", "mpg"));

// When a movie first shows a bright picture and first sounds loud, as a
// player presents them: the decoded frames' stamps, with the container's
// edit lists and the codec's skipped priming applied.
struct FlashAndBeep {
  double flash = -1;
  double beep = -1;
};

double FrameSeconds(const AVFrame* frame, const AVStream* stream) {
  int64_t ts = frame->best_effort_timestamp;
  if (ts == AV_NOPTS_VALUE) ts = frame->pts;
  return ts == AV_NOPTS_VALUE ? -1 : ts * av_q2d(stream->time_base);
}

void LookAtFrame(const AVFrame* frame, const AVStream* stream, FlashAndBeep& found) {
  const double at = FrameSeconds(frame, stream);
  if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (found.flash >= 0 || !desc || (desc->flags & AV_PIX_FMT_FLAG_RGB)) return;
    int64_t sum = 0;
    for (int y = 0; y < frame->height; ++y)
      for (int x = 0; x < frame->width; ++x) sum += frame->data[0][y * frame->linesize[0] + x];
    if (sum > int64_t(128) * frame->width * frame->height) found.flash = at;
    return;
  }
  if (found.beep >= 0) return;
  AVSampleFormat packed = av_get_packed_sample_fmt(AVSampleFormat(frame->format));
  const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
  const int step = planar ? 1 : frame->ch_layout.nb_channels;
  for (int i = 0; i < frame->nb_samples; ++i) {
    double v = 0;
    if (packed == AV_SAMPLE_FMT_FLT)
      v = reinterpret_cast<const float*>(frame->extended_data[0])[i * step];
    else if (packed == AV_SAMPLE_FMT_S16)
      v = reinterpret_cast<const int16_t*>(frame->extended_data[0])[i * step] / 32768.0;
    else if (packed == AV_SAMPLE_FMT_S32)
      v = reinterpret_cast<const int32_t*>(frame->extended_data[0])[i * step] / 2147483648.0;
    if (std::fabs(v) > 0.25) {
      found.beep = at + double(i) / frame->sample_rate;
      return;
    }
  }
}

FlashAndBeep FindFlashAndBeep(const std::string& path) {
  FlashAndBeep found;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return found;
  InputContextPtr ctx(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return found;
  std::vector<CodecContextPtr> decoders;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVCodecParameters* par = raw->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    decoders.emplace_back(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoders.back().get(), par);
    decoders.back()->pkt_timebase = raw->streams[i]->time_base;
    if (avcodec_open2(decoders.back().get(), codec, nullptr) < 0) return found;
  }
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  auto receive = [&](unsigned index) {
    while (avcodec_receive_frame(decoders[index].get(), frame.get()) >= 0) {
      LookAtFrame(frame.get(), raw->streams[index], found);
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(raw, packet.get()) >= 0) {
    const unsigned index = unsigned(packet->stream_index);
    avcodec_send_packet(decoders[index].get(), packet.get());
    av_packet_unref(packet.get());
    receive(index);
  }
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    avcodec_send_packet(decoders[i].get(), nullptr);
    receive(i);
  }
  return found;
}

// A flash and a beep at the same tick reach the viewer together, in every
// container: within 20 ms, whatever each codec delays or primes its stream
// by (B-pictures, an MP3 or AAC encoder's delay, Opus's pre-skip).
class FlashAndBeepSync : public MovieWriterTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(FlashAndBeepSync, PictureAndSoundStartTogether) {
  const std::string ext = GetParam();
  EncoderSettings s = Settings(320, 240);
  MovieWriter writer;
  std::string path = Open(writer, s, "sync." + ext);
  const int bufferFrames = 44100 / s.frameRate;
  const int flashTick = 10, flashTicks = 5;
  BgrxPicture black{320, 240, std::vector<uint8_t>(320 * 240 * 4, 0)};
  BgrxPicture white{320, 240, std::vector<uint8_t>(320 * 240 * 4, 255)};
  int64_t phase = 0;
  for (int t = 0; t < 30; ++t) {
    const bool flashing = t >= flashTick && t < flashTick + flashTicks;
    writer.ConvertFrame(flashing ? white.View() : black.View());
    writer.WriteVideoFrame();
    std::vector<int16_t> sound(size_t(bufferFrames) * 2, 0);
    if (flashing) {
      for (int i = 0; i < bufferFrames; ++i, ++phase)
        sound[2 * i] = sound[2 * i + 1] =
            int16_t(16000 * std::sin(2 * M_PI * 1000.0 * phase / 44100));
    }
    writer.PushAudioSamples(sound.data(), bufferFrames);
    // The encoder keeps up, as behind a real clock: a picture that waited
    // behind too many others would be replaced by a repeat of the last.
    for (int wait = 0; wait < 1000 && writer.WrittenSeconds() < (t + 1) / 25.0 - 1e-6; ++wait)
      usleep(2000);
  }
  writer.CloseOutput();
  ASSERT_EQ(writer.LastError(), "") << ext;
  FlashAndBeep found = FindFlashAndBeep(path);
  ASSERT_GE(found.flash, 0) << ext << ": no flash seen";
  ASSERT_GE(found.beep, 0) << ext << ": no beep heard";
  EXPECT_NEAR(found.beep - found.flash, 0.0, 0.020)
      << ext << ": flash at " << found.flash << " s, beep at " << found.beep << " s";
}

INSTANTIATE_TEST_SUITE_P(Containers, FlashAndBeepSync,
                         ::testing::Values("mp4", "mkv", "avi", "webm", "mov", "flv", "mpg", "ogv",
                                           "wmv"));

// Ogg keeps a page in memory until it is full or closed: its pages span at
// most half a second, like MP4 fragments and Matroska clusters, with either
// of its muxers (".ogv" picks one of its own).
TEST_F(MovieWriterTest, OggPagesSpanAtMostHalfASecond) {
  for (const char* name : {"pages.ogv", "pages.ogg"}) {
    EncoderSettings s = Settings(160, 120);
    MovieWriter writer;
    std::string path = Open(writer, s, name);
    Record(writer, s, 100);
    writer.CloseOutput();
    double longest = LongestVorbisPage(FileBytes(path));
    EXPECT_GT(longest, 0) << name << ": no sound pages found";
    EXPECT_LE(longest, 0.5 + 2048 / 44100.0) << name;  // one Vorbis block more at most
  }
}

// A cleanly stopped MP4 or MOV is an ordinary one: fragments only while it is
// recorded (a kill then leaves a playable file), then one index and the
// movie's duration in its header, which some players need to show the length.
TEST_F(MovieWriterTest, StoppedMp4HasItsDurationInTheMovieHeader) {
  for (const char* name : {"whole.mp4", "whole.mov"}) {
    EncoderSettings s = Settings(160, 120);
    MovieWriter writer;
    std::string path = Open(writer, s, name);
    Record(writer, s, 50);
    writer.CloseOutput();
    EXPECT_EQ(writer.LastError(), "") << name;
    std::string bytes = FileBytes(path);
    for (const Box& box : Boxes(bytes, 0, bytes.size()))
      EXPECT_NE(box.type, "moof") << name << " is still fragmented";
    EXPECT_NEAR(MovieHeaderSeconds(bytes), 2.0, 0.1) << name;
    EXPECT_EQ(StrictDecodeProblem(path), "") << name;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << "the rewrite's copy was left behind";
  }
}

// Names planted in the movie folder: a link (leading out of the folder, to
// nothing) or a FIFO at the movie's next name, and at the name of the stop's
// rewrite ("<movie>.tmp"). The movie is made in its folder under the next
// free name, a regular file, rewritten whole; nothing is made where a link
// leads; nothing waits for a FIFO; what was planted stays as it was.
enum class Plant { Nothing, Link, Fifo };

struct PlantedNamesCase {
  const char* name;
  const char* extension;
  Plant atMovie;
  Plant atRewrite;
};

void PrintTo(const PlantedNamesCase& c, std::ostream* os) { *os << c.name; }

class PlantedNames : public MovieWriterTest,
                     public ::testing::WithParamInterface<PlantedNamesCase> {};

mode_t TypeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

TEST_P(PlantedNames, MovieLandsInItsFolderUnderTheNextFreeName) {
  namespace fs = std::filesystem;
  const PlantedNamesCase& c = GetParam();
  const fs::path folder = fs::path(TempPath(std::string("planted-") + c.name));
  const fs::path outside = fs::path(TempPath(std::string("outside-") + c.name));
  fs::remove_all(folder);
  fs::remove_all(outside);
  fs::create_directories(folder);
  fs::create_directories(outside);
  const wxString stamp = "20240102 030405";
  const std::string first =
      (folder / ("Movie 20240102 030405." + std::string(c.extension))).string();
  const std::string second =
      (folder / ("Movie 20240102 030405 (2)." + std::string(c.extension))).string();
  auto plant = [&](Plant what, const std::string& at, const char* target) {
    if (what == Plant::Link) fs::create_symlink(outside / target, at);
    if (what == Plant::Fifo) {
      ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
    }
  };
  plant(c.atMovie, first, "movie");
  plant(c.atRewrite, second + ".tmp", "rewrite");
  const mode_t movieType = TypeOf(first), rewriteType = TypeOf(second + ".tmp");
  // Nothing is in the way of the FIFOs' writers once the test is over.
  auto release = [&] {
    for (const std::string& fifo : {first, second + ".tmp"})
      if (TypeOf(fifo) == S_IFIFO) close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  };

  EncoderSettings s = Settings(160, 120);
  MovieWriter writer;
  writer.SetEncoderSettings(s);
  auto nextName = [&] {
    return std::string(BuildMoviePath(folder.string(), stamp, c.extension).utf8_str());
  };
  // Both the open and the stop run aside: one that waited for a FIFO's
  // reader would never return.
  auto opened = std::async(std::launch::async, [&] { return writer.OpenOutput(nextName); });
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << c.name << ": the open waits for a FIFO";
    release();
  }
  ASSERT_EQ(opened.get(), 0) << writer.LastError();
  Record(writer, s, 25);
  auto closed = std::async(std::launch::async, [&] { return writer.CloseOutput(); });
  if (closed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << c.name << ": the stop waits for a FIFO";
    release();
  }
  closed.get();
  written.push_back(writer.Path());

  EXPECT_EQ(writer.LastError(), "") << c.name;
  EXPECT_EQ(writer.Path(), c.atMovie == Plant::Nothing ? first : second) << c.name;
  EXPECT_EQ(TypeOf(writer.Path()), S_IFREG) << c.name << ": the movie is not a regular file";
  EXPECT_EQ(StrictDecodeProblem(writer.Path()), "") << c.name;
  EXPECT_EQ(ReadMovie(writer.Path()).video.packets, 25) << c.name;
  const std::string bytes = FileBytes(writer.Path());
  for (const Box& box : Boxes(bytes, 0, bytes.size()))
    EXPECT_NE(box.type, "moof") << c.name << ": the movie was not rewritten";
  EXPECT_TRUE(fs::is_empty(outside)) << c.name << ": a file was made where a link leads";
  EXPECT_EQ(TypeOf(first), movieType) << c.name << ": the planted movie name was changed";
  EXPECT_EQ(TypeOf(second + ".tmp"), rewriteType)
      << c.name << ": the planted rewrite name was changed";
  // Only the movie and what was planted are left.
  size_t names = 0;
  for (const auto& entry : fs::directory_iterator(folder)) (void)entry, ++names;
  EXPECT_EQ(names, 1u + (c.atMovie != Plant::Nothing) + (c.atRewrite != Plant::Nothing)) << c.name;
  release();
  fs::remove_all(folder);
  fs::remove_all(outside);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedNames,
    ::testing::Values(PlantedNamesCase{"LinkThenFifo", "mp4", Plant::Link, Plant::Fifo},
                      PlantedNamesCase{"FifoThenLink", "mp4", Plant::Fifo, Plant::Link},
                      PlantedNamesCase{"FifoAtAvi", "avi", Plant::Fifo, Plant::Nothing},
                      PlantedNamesCase{"LinkAtMkv", "mkv", Plant::Link, Plant::Nothing}),
    [](const testing::TestParamInfo<PlantedNamesCase>& info) {
      return std::string(info.param.name);
    });

// How long one 1920x1080 picture takes to convert and encode, and whether the
// audio callback's calls stay cheap while the writer thread encodes. Slow and
// sensitive to the machine's load: run by hand with
// --gtest_also_run_disabled_tests --gtest_filter=*FullHdTiming*
TEST_F(MovieWriterTest, DISABLED_FullHdTiming) {
  using Clock = std::chrono::steady_clock;
  for (const char* ext : {"avi", "mp4", "webm", "mkv", "ogv", "flv", "mpg", "gif"}) {
    EncoderSettings s = Settings(1920, 1080);
    s.videoBitRate = 8000000;
    MovieWriter writer;
    std::string path = Open(writer, s, std::string("hd.") + ext);
    const int ticks = 50;
    std::vector<BgrxPicture> pictures;
    for (int i = 0; i < 4; ++i) pictures.push_back(TestPicture(1920, 1080, i * 7));
    double convert = 0, callbackWorst = 0;
    int64_t phase = 0;
    auto start = Clock::now();
    std::clock_t cpuStart = std::clock();
    for (int t = 0; t < ticks; ++t) {
      auto a = Clock::now();
      writer.ConvertFrame(pictures[t % 4].View());
      auto b = Clock::now();
      writer.WriteVideoFrame();
      std::vector<int16_t> sound = ToneBuffer(1764, phase);
      writer.PushAudioSamples(sound.data(), 1764);
      auto c = Clock::now();
      convert += std::chrono::duration<double, std::milli>(b - a).count();
      callbackWorst =
          std::max(callbackWorst, std::chrono::duration<double, std::milli>(c - b).count());
    }
    writer.CloseOutput();
    double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    double cpu = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    EXPECT_EQ(writer.DroppedTicks(), 0);
    EXPECT_LT(callbackWorst, 40.0) << ext;  // one buffer period
    printf(
        "[timing] %-4s convert %.1f ms/frame; convert+encode %.1f ms/frame wall, %.1f ms/frame "
        "CPU; "
        "worst WriteVideoFrame+PushAudioSamples %.2f ms\n",
        ext, convert / ticks, total / ticks, cpu / ticks, callbackWorst);
  }
}

}  // namespace
