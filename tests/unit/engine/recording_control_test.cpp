// Movie naming and the steady clock that stands in for a missing sound input.
#include "engine/recording_control.h"
#include "engine/audio_clock.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Each expected name is created on disk before the next call, so the same stamp has to move on to
// a new suffix. The first duplicate gets (2), not (1), and the next gets (3).
TEST(BuildMoviePath, NeverNamesAnExistingFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the expected paths are written with /";
#endif
  // CreateTempFileName picks a unique name by creating a file there, so that file must go before
  // wxMkdir can make a folder of the same name.
  wxString folder = wxFileName::CreateTempFileName("lumivex");
  wxRemoveFile(folder);
  ASSERT_TRUE(wxMkdir(folder));
  const wxString stamp = "20090305 140709";
  EXPECT_EQ(BuildMoviePath(folder, stamp, "avi"), folder + "/Movie 20090305 140709.avi");
  wxFFile(folder + "/Movie 20090305 140709.avi", "w").Close();
  EXPECT_EQ(BuildMoviePath(folder, stamp, "avi"), folder + "/Movie 20090305 140709 (2).avi");
  wxFFile(folder + "/Movie 20090305 140709 (2).avi", "w").Close();
  EXPECT_EQ(BuildMoviePath(folder, stamp, "avi"), folder + "/Movie 20090305 140709 (3).avi");
  // Another extension is another name.
  EXPECT_EQ(BuildMoviePath(folder, stamp, "mp4"), folder + "/Movie 20090305 140709.mp4");
  wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(AudioClock, TicksSteadilyWithoutAnInput) {
  // No sound server to reach: the clock falls back to its timer.
  testsupport::ScopedEnv env;
  env.Set("PULSE_SERVER", "unix:/nonexistent/lumivex-test");
  AudioClock clock;
  std::string why;
  // 44100 / 25 = 1764 frames, or 40 ms of sound, so the one-second sleep below should see about 25
  // ticks.
  const int framesPerBuffer = 44100 / 25;
  if (clock.OpenAudioInput(framesPerBuffer, &why)) GTEST_SKIP() << "an audio input exists here";
  EXPECT_FALSE(why.empty());
  // Atomics, because the callback runs on another thread while this one sleeps.
  std::atomic<int> ticks{0};
  std::atomic<int> frames{0};
  std::atomic<bool> silent{true};
  clock.StartAudioInput([&](const int16_t* samples, int count) {
    ++ticks;
    frames = count;
    // count is in frames and each holds two samples, so 1764 frames mean 3528 values to check.
    for (int i = 0; i < count * 2; ++i)
      if (samples[i] != 0) silent = false;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  clock.CloseAudioInput();
  // Taken once the clock is closed. The 100 ms wait that follows has room for two more 40 ms
  // ticks, so a timer still running would change the count.
  int afterClose = ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NEAR(ticks, 25, 3) << "25 ticks a second at 25 frames per second";
  EXPECT_EQ(ticks, afterClose) << "a tick ran after CloseAudioInput";
  EXPECT_EQ(frames, framesPerBuffer);
  EXPECT_TRUE(silent);
  EXPECT_TRUE(clock.SwitchedToTimer());
}

TEST(SourceFrameSize, IsTheRegionTheWindowOrTheScreen) {
  RecordingSource region;
  region.captureMode = RecordRegion;
  // The odd width must come back as 801, neither rounded to an even number nor replaced by the
  // 1920 of the screen.
  region.rect = {10, 20, 801, 500};
  EXPECT_EQ(SourceFrameSize(region, 1920, 1080, nullptr).width, 801);
  EXPECT_EQ(SourceFrameSize(region, 1920, 1080, nullptr).height, 500);

  RecordingSource window;
  window.captureMode = RecordWindow;
  window.window = 7;
  const platform::Rect frame{5, 5, 300, 200};
  EXPECT_EQ(SourceFrameSize(window, 1920, 1080, &frame).width, 300);
  // A window already gone at the start: the screen's size.
  EXPECT_EQ(SourceFrameSize(window, 1920, 1080, nullptr).width, 1920);

  RecordingSource screen;
  screen.captureMode = RecordScreen;
  EXPECT_EQ(SourceFrameSize(screen, 1280, 1024, nullptr).height, 1024);
  // The screen of several monitors is the one it was started on.
  screen.rect = {1920, 0, 2560, 1440};
  // 4480 is both monitors side by side, 1920 + 2560. The source's own rect wins over that total,
  // while the screen above, with no rect set, took the size passed in.
  EXPECT_EQ(SourceFrameSize(screen, 4480, 1440, nullptr).width, 2560);
  EXPECT_EQ(SourceFrameSize(screen, 4480, 1440, nullptr).height, 1440);
}

}  // namespace
