// The animation output cut short (killed, a full disk) in forked recorders,
// and animated WebP read back with libwebp's own decoder (FFmpeg 5.1 has
// none for animations).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/animation_writer.h"
#include "engine/gif_file.h"
#include "tests/support/animation_decode.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_scene.h"
#include "tests/support/webp_decode.h"
#include "tests/unit/engine/animation_test_helpers.h"

namespace {

using animtest::PushTicks;
using animtest::SceneSettings;
using testsupport::CompareTicks;
using testsupport::Decoded;
using testsupport::UiScene;

Decoded Decode(const std::string& path, AnimationFormat format) {
  return format == AnimationFormat::Gif ? testsupport::DecodeGif(path)
                                        : testsupport::DecodeWebp(path);
}

class AnimationOutput : public ::testing::TestWithParam<AnimationFormat> {
 protected:
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_ERROR); }
  std::string Path(const std::string& stem) {
    return (dir.path() / (stem + (GetParam() == AnimationFormat::Gif ? ".gif" : ".webp"))).string();
  }
  testsupport::TempDir dir{"lumivex_animation"};
};

std::string FormatName(const testing::TestParamInfo<AnimationFormat>& info) {
  return info.param == AnimationFormat::Gif ? "gif" : "webp";
}

}  // namespace

void PrintTo(AnimationFormat format, std::ostream* out) {
  *out << (format == AnimationFormat::Gif ? "GIF" : "WebP");
}

namespace {

// Records the scene in a forked child at the pace of a real recording (one
// picture a tick) until it is killed, or until writing fails with
// `untilFailure`; then finishes and exits with 0 when the failure was the
// file size limit's.
[[noreturn]] void RecordInChild(const std::string& path, AnimationFormat format, int rate,
                                bool untilFailure) {
  UiScene scene(320, 240);
  AnimationWriter writer;
  if (!writer.Open(path, SceneSettings(scene, rate, format))) _exit(2);
  std::vector<uint8_t> picture;
  auto next = std::chrono::steady_clock::now();
  int t = 0;
  for (; t < 60 * rate; ++t) {
    scene.Draw(t, picture);
    if (!writer.Push(picture.data(), scene.Stride(), t)) break;
    if (!untilFailure) {
      next += std::chrono::milliseconds(1000 / rate);
      std::this_thread::sleep_until(next);
    }
  }
  writer.Finish(t);
  _exit(writer.LastError().find("File too large") != std::string::npos ? 0 : 3);
}

// A take killed mid-way (nothing of the program runs afterwards) is an
// animation that opens and shows all but at most two seconds before the
// kill, every shown picture the one of its time.
TEST_P(AnimationOutput, KilledTakeOpensWithAllButItsLastSeconds) {
  const int rate = 10;
  const std::string path = Path("killed");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) RecordInChild(path, GetParam(), rate, false);
  const double killedAfter = 3.5;
  std::this_thread::sleep_for(std::chrono::duration<double>(killedAfter));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the take ended before the kill";

  Decoded d = Decode(path, GetParam());
  EXPECT_EQ(d.problem, "");
  EXPECT_GE(double(d.frames.size()), (killedAfter - 2.0) * rate);
  EXPECT_GE(d.end, killedAfter - 2.0);
  UiScene scene(320, 240);
  EXPECT_GE(CompareTicks(d, scene, rate, 0, int(d.frames.size())).mean, 0.90);
  if (GetParam() == AnimationFormat::Gif) {
    EXPECT_NE(testsupport::ReadFile(path).back(), char(kGifTrailer)) << "the kill came too late";
  }
}

// A disk that fills up (here the file size limit of a child, which fails
// writes the same way) ends the writing with a reason, and the file is cut
// back to its last whole frame.
TEST_P(AnimationOutput, FullDiskLeavesTheFramesBeforeIt) {
  const std::string path = Path("full");
  // Within the first segment (a kill there keeps nothing, a full disk
  // keeps the frames before it).
  const rlim_t kLimit = (GetParam() == AnimationFormat::Gif ? 60 : 30) * 1024;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {kLimit, kLimit};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
    RecordInChild(path, GetParam(), 10, true);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "writing did not fail at the size limit (" << status << ")";
  EXPECT_LE(std::filesystem::file_size(path), kLimit);
  Decoded d = Decode(path, GetParam());
  EXPECT_EQ(d.problem, "");
  EXPECT_GE(d.frames.size(), 3u);
}

// The scrolling gradient scene and a still one with a blinking cursor: the
// look kept, a frame only for a change, the take's length kept.
TEST_P(AnimationOutput, SceneReadBackByTheFormatsOwnDecoder) {
  const int rate = 10, ticks = 40;
  for (int scroll : {3, 0}) {
    UiScene scene(320, 240, scroll);
    AnimationWriter writer;
    const std::string path = Path("scene" + std::to_string(scroll));
    ASSERT_TRUE(writer.Open(path, SceneSettings(scene, rate, GetParam()))) << writer.LastError();
    PushTicks(writer, scene, 0, ticks);
    ASSERT_TRUE(writer.Finish(ticks)) << writer.LastError();
    EXPECT_EQ(writer.FileBytes(), int64_t(std::filesystem::file_size(path)));

    Decoded d = Decode(path, GetParam());
    ASSERT_EQ(d.problem, "") << "scroll " << scroll;
    EXPECT_NEAR(d.end, double(ticks) / rate, 0.011) << "scroll " << scroll;
    testsupport::Similarity s = CompareTicks(d, scene, rate, 0, ticks);
    EXPECT_GE(s.mean, 0.90) << "scroll " << scroll;
    if (GetParam() == AnimationFormat::Gif) {
      EXPECT_GE(s.psnr, 34.0) << "scroll " << scroll;
    }
    if (scroll == 0) {
      EXPECT_LE(d.frames.size(), size_t(ticks / 5)) << "still pictures repeated";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimationOutput,
                         ::testing::Values(AnimationFormat::Gif, AnimationFormat::WebP),
                         FormatName);

}  // namespace
