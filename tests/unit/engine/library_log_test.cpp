#include "engine/library_log.h"
#include "engine/movie_writer.h"
#include "platform/log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

}  // namespace
