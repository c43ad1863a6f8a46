/*
 * Checks the texts that show a recording's frame counts, file size and sound level, and the meter
 * that measures the sound. The text functions are called directly with values at their rounding
 * and silence limits. The meter keeps state between calls: ticks go in through Add, time is
 * reckoned from the frames and rate passed with them rather than from a real clock, and Reset
 * begins a new measurement.
 */
#include "engine/recording_figures.h"

#include "engine/sound_level.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FrameFiguresText, NamesRepeatedAndDroppedOnlyWhenThereAreAny) {
  EXPECT_EQ(FrameFiguresText(1500, 0, 0), "1500 frames");
  EXPECT_EQ(FrameFiguresText(1500, 12, 0), "1500 frames, 12 repeated, 0 dropped");
  EXPECT_EQ(FrameFiguresText(0, 0, 3), "0 frames, 0 repeated, 3 dropped");
}

TEST(FileSizeText, ReadsAsTheFileManagersCount) {
  // Units are decimal, with one decimal place below ten and none from there on. A value that would
  // round up to 1000 moves to the next unit, so 999960 gives "1.0 MB" and not "1000 kB".
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 bytes"},      {999, "999 bytes"},     {1000, "1.0 kB"},   {2500, "2.5 kB"},
               {9949, "9.9 kB"},    {245000, "245 kB"},     {999960, "1.0 MB"}, {3400000, "3.4 MB"},
               {12400000, "12 MB"}, {1200000000, "1.2 GB"}, {-1, "0 bytes"}};
  for (const auto& c : cases) EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
}

TEST(SoundLevelText, SilenceSaysSoAndALouderSoundFillsMoreOfTheBar) {
  EXPECT_EQ(SoundLevelText(0), "silent");
  EXPECT_EQ(SoundLevelText(kSilentPeak), "silent");
  auto filled = [](const wxString& text) { return text.Freq(wxUniChar(0x25AE)); };
  // Levels are relative to 16-bit full scale: 20 * log10(100 / 32768) is about -50.3, and 16000
  // gives about -6.2.
  const wxString quiet = SoundLevelText(100), loud = SoundLevelText(16000);
  EXPECT_TRUE(quiet.EndsWith(" -50 dB")) << quiet;
  EXPECT_TRUE(loud.EndsWith(" -6 dB")) << loud;
  EXPECT_LT(filled(quiet), filled(loud));
  EXPECT_EQ(filled(SoundLevelText(32767)), 10);
  EXPECT_EQ(filled(SoundLevelText(33)), 1) << "not silent: one cell at least";
}

// The meter reads a tick's samples on the clock's thread; what it shows and
// whether the first seconds were silent are read by others.
TEST(SoundLevelMeter, HoldsTheLastHalfSecondsPeakAndTellsASilentStart) {
  const int rate = 44100, frames = 1764;  // one 25 fps tick
  std::vector<int16_t> quiet(frames * 2, 0), loud(frames * 2, 0);
  loud[100] = -12000;  // one loud sample, negative
  SoundLevelMeter meter;
  meter.Reset();
  meter.Add(loud.data(), frames, 2, rate);
  // With the loud tick these make 13 * 0.04 = 0.52 s, so the peak must outlast 12 quiet ticks.
  for (int i = 0; i < 12; ++i) meter.Add(quiet.data(), frames, 2, rate);  // half a second
  EXPECT_EQ(meter.RecentPeak(), 12000) << "the loud tick within the half second was lost";
  // Now 25 quiet ticks, a full second, follow the loud one.
  for (int i = 0; i < 13; ++i) meter.Add(quiet.data(), frames, 2, rate);
  EXPECT_EQ(meter.RecentPeak(), 0);
  EXPECT_FALSE(meter.SilentFromStart(5)) << "it heard a sound at the start";

  meter.Reset();
  for (int i = 0; i < 124; ++i) meter.Add(quiet.data(), frames, 2, rate);  // 4.96 s
  EXPECT_FALSE(meter.SilentFromStart(5)) << "told before 5 s had passed";
  meter.Add(quiet.data(), frames, 2, rate);
  EXPECT_TRUE(meter.SilentFromStart(5));
  meter.Add(loud.data(), frames, 2, rate);  // a sound after the first 5 s changes nothing
  EXPECT_TRUE(meter.SilentFromStart(5));
  std::vector<int16_t> hiss(frames * 2, kSilentPeak);
  meter.Reset();
  for (int i = 0; i < 130; ++i) meter.Add(hiss.data(), frames, 2, rate);
  EXPECT_TRUE(meter.SilentFromStart(5)) << "a hiss at the silence level is silence";
}

}  // namespace
