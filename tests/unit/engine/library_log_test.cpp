#include "engine/library_log.h"
#include "engine/movie_writer.h"
#include "platform/log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The program's log in a private state folder, with FFmpeg's messages sent
// to it as the program does at start.
class LibraryLog : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: the log is redirected through XDG_STATE_HOME";
#endif
    env.Set("XDG_STATE_HOME", dir);
    // Other tests of this program turn FFmpeg down.
    savedLevel = av_log_get_level();
    av_log_set_level(AV_LOG_INFO);
    ASSERT_TRUE(StartProgramLog());
    ASSERT_EQ(platform::LogFilePath(), dir + "/lumivex/talvane.log");
  }
  void TearDown() override {
    av_log_set_callback(av_log_default_callback);
    av_log_set_level(savedLevel);
    platform::CloseLog();
  }
  std::string Log() const {
    std::ifstream in(dir + "/lumivex/talvane.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testsupport::TempDir temp{"lumivex-liblog"};
  const std::string dir = temp.str();
  testsupport::ScopedEnv env;
  int savedLevel = AV_LOG_INFO;
};

TEST_F(LibraryLog, FfmpegMessagesLandInTheLogAsWholeLines) {
  av_log(nullptr, AV_LOG_ERROR, "probe %d failed\n", 42);
  // A line FFmpeg sends in pieces, while another thread logs lines of its own.
  av_log(nullptr, AV_LOG_WARNING, "first piece, ");
  std::thread other([] {
    for (int i = 0; i < 50; ++i) av_log(nullptr, AV_LOG_WARNING, "other thread %d\n", i);
  });
  other.join();
  av_log(nullptr, AV_LOG_WARNING, "second piece\n");
  // Below FFmpeg's level: not shown by FFmpeg either.
  av_log(nullptr, AV_LOG_DEBUG, "debug detail\n");
  std::string log = Log();
  EXPECT_NE(log.find(" probe 42 failed\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" first piece, second piece\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" other thread 49\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("debug detail"), std::string::npos) << log;
}

// The writer's own diagnostics stay on stderr and reach the log too.
TEST_F(LibraryLog, WriterDiagnosticsReachTheLog) {
  MovieWriter writer;
  EncoderSettings settings;
  settings.sourceWidth = settings.outputWidth = 160;
  settings.sourceHeight = settings.outputHeight = 120;
  writer.SetEncoderSettings(settings);
  testing::internal::CaptureStderr();
  EXPECT_EQ(writer.OpenOutput("/nonexistent-folder/movie.avi"), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Could not open '/nonexistent-folder/movie.avi'\n"), std::string::npos);
  EXPECT_NE(Log().find(" Could not open '/nonexistent-folder/movie.avi'\n"), std::string::npos)
      << Log();
}

// An animation's segments (one a second) make the same lines every time: the
// palette's colour count, the WebP encoder's note about its colour
// conversion. They stay out of the log; the writer's own lines do not.
TEST_F(LibraryLog, AnimationSegmentsAddNoLineOfTheirOwn) {
  for (const char* name : {"take.gif", "take.webp"}) {
    MovieWriter writer;
    EncoderSettings settings;
    settings.sourceWidth = settings.outputWidth = 64;
    settings.sourceHeight = settings.outputHeight = 48;
    settings.frameRate = 10;
    writer.SetEncoderSettings(settings);
    ASSERT_EQ(writer.OpenOutput(dir + "/" + name), 0) << writer.LastError();
    std::vector<uint8_t> pixels(64 * 48 * 4);
    for (int t = 0; t < 35; ++t) {  // more than three segments
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + t * 13);
      writer.ConvertFrame({pixels.data(), 64, 48, 64 * 4, {0, 0, 64, 48}, nullptr});
      writer.WriteVideoFrame();
      for (int wait = 0; wait < 500 && writer.WrittenFrames() > 0 &&
                         writer.WrittenSeconds() < (t + 1) / 10.0 - 1e-6;
           ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    writer.CloseOutput();
    ASSERT_EQ(writer.LastError(), "") << name;
  }
  const std::string log = Log();
  EXPECT_NE(log.find("Video encoder GIF"), std::string::npos) << log;
  EXPECT_NE(log.find("Video encoder animated WebP"), std::string::npos) << log;
  EXPECT_EQ(log.find("colors generated"), std::string::npos) << log;
  EXPECT_EQ(log.find("RGB-to-YUV"), std::string::npos) << log;
}

}  // namespace
