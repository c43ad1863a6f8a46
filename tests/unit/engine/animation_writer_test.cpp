#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/animation_writer.h"
#include "engine/gif_file.h"
#include "engine/webp_file.h"
#include "tests/support/animation_decode.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_scene.h"
#include "tests/unit/engine/animation_test_helpers.h"

namespace {

using animtest::PushTicks;
using animtest::SceneSettings;
using testsupport::CompareTicks;
using testsupport::Decoded;
using testsupport::DecodeGif;
using testsupport::UiScene;

class AnimationWriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_ERROR); }
  std::string Path(const std::string& name) { return (dir.path() / name).string(); }
  // A GIF `name` opened for the scene at `rate`, with ticks [0, ticks) in it.
  std::string Record(AnimationWriter& writer, const std::string& name, const UiScene& scene,
                     int rate, int ticks) {
    const std::string path = Path(name);
    EXPECT_TRUE(writer.Open(path, SceneSettings(scene, rate))) << writer.LastError();
    PushTicks(writer, scene, 0, ticks);
    return path;
  }
  testsupport::TempDir dir{"lumivex_animation"};
};

// A strict reader of GIF image data (minimum code size byte, sub-blocks):
// the indices it holds, or a problem: a code out of place, a missing end code
// right after the last pixel, anything after it. FFmpeg's decoder stops at
// the last pixel and would not notice.
std::string StrictLzwDecode(const std::vector<uint8_t>& data, size_t pixels,
                            std::vector<uint8_t>& out) {
  if (data.empty()) return "no data";
  const int minCodeSize = data[0];
  std::vector<uint8_t> bytes;
  size_t at = 1;
  for (;;) {
    if (at >= data.size()) return "sub-blocks run past the end";
    const size_t size = data[at++];
    if (size == 0) break;
    if (at + size > data.size()) return "a sub-block runs past the end";
    bytes.insert(bytes.end(), data.begin() + at, data.begin() + at + size);
    at += size;
  }
  if (at != data.size()) return "bytes after the image data";
  size_t bit = 0;
  auto read = [&](int width) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) {
      if (bit / 8 >= bytes.size()) return -1;
      code |= (bytes[bit / 8] >> (bit % 8) & 1) << i;
    }
    return code;
  };
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<std::vector<uint8_t>> table(4096);
  for (int i = 0; i < clear; ++i) table[i] = {uint8_t(i)};
  int width = minCodeSize + 1, next = clear + 2, previous = -1;
  for (;;) {
    const int code = read(width);
    if (code < 0) return "the data ends without an end code";
    if (code == clear) {
      width = minCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (out.size() >= pixels) return "no end code right after the last pixel";
    std::vector<uint8_t> string;
    if (previous < 0) {
      if (code >= clear) return "a first code that is no index";
      string = table[code];
    } else {
      if (code < next) {
        string = table[code];
      } else if (code == next) {
        string = table[previous];
        string.push_back(table[previous][0]);
      } else {
        return "a code beyond the table";
      }
      if (next < 4096) {
        table[next] = table[previous];
        table[next].push_back(string[0]);
        ++next;
        if (next == (1 << width) && width < 12) ++width;
      }
    }
    out.insert(out.end(), string.begin(), string.end());
    previous = code;
  }
  if (out.size() != pixels) return "another number of pixels";
  if ((bit + 7) / 8 != bytes.size()) return "bytes after the end code";
  return "";
}

// The compressor against a strict reader and against FFmpeg's decoder (whole
// files): indices of every table size, runs long enough to fill the string
// table (and start it afresh) many times, single pixels and long runs.
enum class Pattern { Random, Runs, Ramp };

struct LzwCase {
  const char* name;
  int width, height, colors;
  Pattern pattern;
};

void PrintTo(const LzwCase& c, std::ostream* out) { *out << c.name; }

class GifImageData : public AnimationWriterTest, public ::testing::WithParamInterface<LzwCase> {};

TEST_P(GifImageData, DecodesToTheSameIndices) {
  const LzwCase& c = GetParam();
  std::mt19937 random(c.width * 31 + c.colors);
  std::vector<uint8_t> indices(size_t(c.width) * c.height);
  for (size_t i = 0; i < indices.size(); ++i) {
    // Runs of a few values make strings grow long; a ramp makes every pair
    // new, so that the code count (and with it the width of the end code)
    // is known.
    indices[i] = uint8_t(c.pattern == Pattern::Random ? random() % c.colors
                         : c.pattern == Pattern::Runs ? (i / 37 + i / 1000) % c.colors
                                                      : i % c.colors);
  }
  GifColors colors;
  for (int i = 0; i < c.colors; ++i) colors.push_back(uint32_t(i * 0x010305 + 0x102030) & 0xFFFFFF);
  std::vector<uint8_t> bytes;
  AppendGifHeader(c.width, c.height, colors, bytes);
  GifFrame frame;
  frame.width = c.width;
  frame.height = c.height;
  frame.indices = indices.data();
  frame.stride = c.width;
  frame.delay = 10;
  frame.tableSize = c.colors;
  AppendGifFrame(frame, bytes);
  bytes.push_back(kGifTrailer);
  const std::string path = Path(std::string(c.name) + ".gif");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  std::vector<uint8_t> data, decoded;
  AppendGifImageData(indices.data(), c.width, c.height, c.width,
                     std::max(2, GifTableBits(c.colors)), data);
  EXPECT_EQ(StrictLzwDecode(data, indices.size(), decoded), "");
  EXPECT_TRUE(decoded == indices) << "the image data holds other indices";

  Decoded d = DecodeGif(path);
  ASSERT_EQ(d.problem, "");
  ASSERT_EQ(d.frames.size(), 1u);
  const std::vector<uint8_t>& px = d.frames[0].pixels;
  ASSERT_EQ(px.size(), indices.size() * 4);
  size_t wrong = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint32_t want = colors[indices[i]];
    const uint32_t got = uint32_t(px[4 * i + 2]) << 16 | uint32_t(px[4 * i + 1]) << 8 | px[4 * i];
    wrong += got != want;
  }
  EXPECT_EQ(wrong, 0u) << "pixels decoded to another colour";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, GifImageData,
    ::testing::Values(LzwCase{"one_pixel", 1, 1, 2, Pattern::Random},
                      LzwCase{"two_colours", 97, 31, 2, Pattern::Random},
                      LzwCase{"four_colours_runs", 640, 480, 4, Pattern::Runs},
                      LzwCase{"sixteen_random", 300, 200, 16, Pattern::Random},
                      LzwCase{"full_table_random", 512, 384, 256, Pattern::Random},
                      LzwCase{"full_table_runs", 1024, 600, 256, Pattern::Runs},
                      LzwCase{"odd_table", 333, 77, 100, Pattern::Random},
                      // The decoder's table reaches 2^width with the last
                      // code, so the end code is one bit wider, and it ends
                      // on a byte: a narrower one would leave the reader a
                      // bit short.
                      LzwCase{"end_code_wider", 19, 1, 4, Pattern::Ramp}),
    [](const testing::TestParamInfo<LzwCase>& info) { return std::string(info.param.name); });

// The gradient scene of a recorded user interface, scrolling on every tick:
// what is shown at each tick looks like that tick's source picture (the
// palette fits, the frames come at their time), and each tick is a frame.
TEST_F(AnimationWriterTest, ScrollingGradientSceneKeepsItsLook) {
  const int rate = 10, ticks = 50;
  UiScene scene(480, 320);
  AnimationWriter writer;
  const std::string path = Record(writer, "scroll.gif", scene, rate, ticks);
  ASSERT_TRUE(writer.Finish(ticks)) << writer.LastError();
  EXPECT_GE(writer.WrittenSegments(), 4);

  Decoded d = DecodeGif(path);
  ASSERT_EQ(d.problem, "");
  EXPECT_EQ(d.frames.size(), size_t(ticks));
  EXPECT_NEAR(d.end, double(ticks) / rate, 0.011);
  testsupport::Similarity s = CompareTicks(d, scene, rate, 0, ticks);
  EXPECT_GE(s.mean, 0.90);
  EXPECT_GE(s.lowest, 0.85);
  // SSIM forgives a fixed palette's bands in smooth areas (3-3-2 through
  // paletteuse scores 0.94 here); the colours' error does not (25 dB).
  EXPECT_GE(s.psnr, 34.0);
}

// Colours that change completely half way: the second half gets a palette of
// its own (local colour tables), not the first half's.
TEST_F(AnimationWriterTest, EachSegmentHasItsOwnColours) {
  const int rate = 10;
  UiScene scene(320, 240);
  AnimationWriter writer;
  const std::string path = Record(writer, "hues.gif", scene, rate, 20);
  PushTicks(writer, scene, 20, 40, 180);
  ASSERT_TRUE(writer.Finish(40)) << writer.LastError();

  Decoded d = DecodeGif(path);
  ASSERT_EQ(d.problem, "");
  // With the first half's palette the second shows at 29 dB, with its own
  // at 42.
  for (int hue : {0, 180}) {
    testsupport::Similarity s = CompareTicks(d, scene, rate, hue ? 20 : 0, hue ? 40 : 20, hue);
    EXPECT_GE(s.mean, 0.90) << "hue " << hue;
    EXPECT_GE(s.psnr, 36.0) << "hue " << hue;
  }
}

// A still screen with a blinking cursor: a frame only where the picture
// changes, each lasting until the next change, the whole as long as the take.
TEST_F(AnimationWriterTest, StillPicturesAreNotRepeated) {
  const int rate = 10, ticks = 100;
  UiScene scene(320, 240, 0);
  AnimationWriter writer;
  const std::string path = Record(writer, "still.gif", scene, rate, ticks);
  ASSERT_TRUE(writer.Finish(ticks)) << writer.LastError();
  EXPECT_EQ(writer.PushedPictures(), ticks);
  EXPECT_EQ(writer.WrittenFrames(), ticks / 5) << "the cursor changes every fifth tick";

  Decoded d = DecodeGif(path);
  ASSERT_EQ(d.problem, "");
  ASSERT_EQ(d.frames.size(), size_t(ticks / 5));
  for (size_t i = 0; i < d.frames.size(); ++i) EXPECT_NEAR(d.frames[i].start, i * 0.5, 0.006) << i;
  EXPECT_NEAR(d.end, 10.0, 0.006);
  EXPECT_GE(CompareTicks(d, scene, rate, 0, ticks).lowest, 0.95);
}

// What is on disk while recording, as a kill would leave it: frames up to the
// last whole segment, no trailer yet, the last frame lasting until about
// then; the finished file ends with the trailer.
TEST_F(AnimationWriterTest, FileOnDiskMidTakeIsAWholeGif) {
  const int rate = 10, ticks = 35;
  UiScene scene(320, 240);
  AnimationWriter writer;
  const std::string path = Record(writer, "cut.gif", scene, rate, ticks);
  const std::string copy = Path("cut-copy.gif");
  std::filesystem::copy_file(path, copy);
  ASSERT_TRUE(writer.Finish(ticks)) << writer.LastError();

  const std::string cut = testsupport::ReadFile(copy);
  ASSERT_FALSE(cut.empty());
  EXPECT_NE(cut.back(), char(kGifTrailer));
  Decoded d = DecodeGif(copy);
  EXPECT_EQ(d.problem, "");
  EXPECT_GE(int(d.frames.size()), ticks - 2 * rate);
  EXPECT_GE(d.end, double(ticks) / rate - 1.0);
  EXPECT_GE(CompareTicks(d, scene, rate, 0, int(d.frames.size())).mean, 0.90);
  EXPECT_EQ(testsupport::ReadFile(path).back(), char(kGifTrailer));
}

// A pause (no pictures come for a while) writes what was gathered at once;
// the take goes on where it stopped.
TEST_F(AnimationWriterTest, FlushWritesWhatIsGatheredAndTheTakeGoesOn) {
  const int rate = 10;
  UiScene scene(160, 120);
  AnimationWriter writer;
  const std::string path = Record(writer, "pause.gif", scene, rate, 5);
  ASSERT_TRUE(writer.Flush()) << writer.LastError();
  const std::string copy = Path("pause-copy.gif");
  std::filesystem::copy_file(path, copy);
  PushTicks(writer, scene, 5, 10);
  ASSERT_TRUE(writer.Finish(10)) << writer.LastError();

  Decoded paused = DecodeGif(copy);
  ASSERT_EQ(paused.problem, "");
  EXPECT_EQ(paused.frames.size(), 5u);
  EXPECT_NEAR(paused.end, 0.5, 0.006);
  Decoded d = DecodeGif(path);
  ASSERT_EQ(d.problem, "");
  ASSERT_EQ(d.frames.size(), 10u);
  EXPECT_NEAR(d.frames[5].start, 0.5, 0.006);
  EXPECT_NEAR(d.end, 1.0, 0.006);
  EXPECT_GE(CompareTicks(d, scene, rate, 0, 10).mean, 0.90);
}

// A screen that stands still writes no frames, but the file on disk still
// lasts about as long as the take so far: the last frame's duration is
// brought up to date every second.
TEST_F(AnimationWriterTest, StillScreenOnDiskLastsAsLongAsTheTake) {
  UiScene scene(160, 120, 0);
  AnimationWriter writer;
  const std::string path = Path("still-cut.gif");
  ASSERT_TRUE(writer.Open(path, SceneSettings(scene, 10))) << writer.LastError();
  std::vector<uint8_t> picture;
  scene.Draw(0, picture);
  for (int t = 0; t < 50; ++t) ASSERT_TRUE(writer.Push(picture.data(), scene.Stride(), t));
  const std::string copy = Path("still-cut-copy.gif");
  std::filesystem::copy_file(path, copy);
  ASSERT_TRUE(writer.Finish(50)) << writer.LastError();

  Decoded d = DecodeGif(copy);
  ASSERT_EQ(d.problem, "");
  EXPECT_EQ(d.frames.size(), 1u);
  EXPECT_GE(d.end, 4.0);
  EXPECT_NEAR(DecodeGif(path).end, 5.0, 0.006);
}

// A frame lasts at most 655.35 s in a GIF: a picture shown longer goes on
// with frames of one transparent pixel, and the next change comes on time.
TEST_F(AnimationWriterTest, PictureStillForLongerThanAFrameCanLast) {
  UiScene scene(64, 48, 0);
  AnimationWriter writer;
  const std::string path = Path("long.gif");
  ASSERT_TRUE(writer.Open(path, SceneSettings(scene, 10))) << writer.LastError();
  std::vector<uint8_t> picture;
  scene.Draw(0, picture);
  ASSERT_TRUE(writer.Push(picture.data(), scene.Stride(), 0));
  ASSERT_TRUE(writer.Push(picture.data(), scene.Stride(), 3000));  // 300 s, unchanged
  scene.Draw(5, picture);                                          // the cursor goes off
  ASSERT_TRUE(writer.Push(picture.data(), scene.Stride(), 15000));
  ASSERT_TRUE(writer.Finish(15010)) << writer.LastError();

  Decoded d = DecodeGif(path);
  ASSERT_EQ(d.problem, "");
  ASSERT_GE(d.frames.size(), 3u);
  EXPECT_NEAR(d.frames.back().start, 1500.0, 0.011);
  EXPECT_NEAR(d.end, 1501.0, 0.011);
  EXPECT_NEAR(d.frames[1].start, 655.35, 0.011);
  EXPECT_EQ(d.frames[1].pixels, d.frames[0].pixels) << "the hold frame changes the picture";
}

// The WebP file, mid-take and finished, as a RIFF reader sees it: the
// header, then one ANMF chunk per written frame, the RIFF size that of the
// file, the frames' durations adding up to the take so far. (The pictures
// are read back with libwebp's decoder in the POSIX tests.)
TEST_F(AnimationWriterTest, WebpIsAWholeRiffFileAtEveryStep) {
  const int rate = 10, ticks = 25;
  UiScene scene(160, 120);
  AnimationWriter writer;
  const std::string path = Path("take.webp");
  ASSERT_TRUE(writer.Open(path, SceneSettings(scene, rate, AnimationFormat::WebP)))
      << writer.LastError();
  PushTicks(writer, scene, 0, ticks);
  const std::string cut = testsupport::ReadFile(path);
  ASSERT_TRUE(writer.Finish(ticks)) << writer.LastError();
  const std::string whole = testsupport::ReadFile(path);

  for (const std::string* bytes : {&cut, &whole}) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
    std::vector<WebpChunk> chunks = ParseWebpChunks(data, bytes->size());
    ASSERT_GE(chunks.size(), 3u) << "no frames";
    EXPECT_EQ(chunks[0].fourcc, "VP8X");
    EXPECT_EQ(chunks[1].fourcc, "ANIM");
    const uint32_t riff = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                          uint32_t(data[7]) << 24;
    EXPECT_EQ(riff, bytes->size() - 8);
    int total = 0;
    for (size_t i = 2; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].fourcc, "ANMF");
      total += ReadLe24(data + chunks[i].begin + kAnmfDurationOffset);
    }
    if (bytes == &whole) {
      EXPECT_EQ(int64_t(chunks.size() - 2), writer.WrittenFrames());
      EXPECT_EQ(total, 1000 * ticks / rate);
    } else {
      EXPECT_GE(total, 1000 * ticks / rate - 1000) << "the take so far";
    }
  }
}

TEST_F(AnimationWriterTest, RefusesWhatItCannotWriteWithAReason) {
  AnimationWriter writer;
  AnimationSettings s;
  s.width = 0;
  s.height = 10;
  EXPECT_FALSE(writer.Open(Path("none.gif"), s));
  EXPECT_NE(writer.LastError().find("Frame size 0x10"), std::string::npos) << writer.LastError();
  s.width = 70000;
  EXPECT_FALSE(writer.Open(Path("wide.gif"), s));
  EXPECT_NE(writer.LastError().find("at most 65535x65535"), std::string::npos);
  s.width = 16;
  EXPECT_FALSE(writer.Open(Path("missing-folder/a.gif"), s));
  EXPECT_NE(writer.LastError().find("Could not open"), std::string::npos) << writer.LastError();

  ASSERT_TRUE(writer.Open(Path("ok.gif"), s)) << writer.LastError();
  FramePtr wrong(av_frame_alloc());
  wrong->format = AV_PIX_FMT_BGR0;
  wrong->width = 8;
  wrong->height = 10;
  ASSERT_GE(av_frame_get_buffer(wrong.get(), 0), 0);
  EXPECT_FALSE(writer.Push(wrong.get(), 0));
  EXPECT_TRUE(writer.HasFailed());
  EXPECT_NE(writer.LastError().find("another size"), std::string::npos) << writer.LastError();
  EXPECT_FALSE(writer.Finish(1));
}

TEST(AnimationFormatOf, ByExtensionInAnyCase) {
  EXPECT_EQ(AnimationFormatOf("/v/Movie 1.gif"), AnimationFormat::Gif);
  EXPECT_EQ(AnimationFormatOf("C:\\v\\take.GIF"), AnimationFormat::Gif);
  EXPECT_EQ(AnimationFormatOf("take.WebP"), AnimationFormat::WebP);
  EXPECT_EQ(AnimationFormatOf("take.mp4"), std::nullopt);
  EXPECT_EQ(AnimationFormatOf("gif"), std::nullopt);
  EXPECT_EQ(AnimationFormatOf("/a.gif/take"), std::nullopt);
}

}  // namespace
