/*
 * Checks how stored preferences, mostly text, become the numbers of an EncoderSettings. Each test
 * fills a RecordingPrefs, passes it to ParseRecordingSettings and compares the fields that come
 * back; text that cannot be used yields a default, not an error. Two tables cover the resolution
 * and the number fields, and the plain tests after them cover untouched preferences, further
 * fields and a resolution that follows the source's size.
 */
#include <gtest/gtest.h>

#include "engine/recording_settings.h"

namespace {

struct ResolutionCase {
  const char* text;
  int width;
  int height;
};

class ResolutionParsing : public ::testing::TestWithParam<ResolutionCase> {};

// No source size is passed here, so the size comes from the text alone, and source and output must
// agree: nothing is scaled.
TEST_P(ResolutionParsing, GivesFrameSize) {
  RecordingPrefs prefs;
  prefs.resolution = GetParam().text;
  EncoderSettings s = ParseRecordingSettings(prefs);
  EXPECT_EQ(s.sourceWidth, GetParam().width);
  EXPECT_EQ(s.sourceHeight, GetParam().height);
  EXPECT_EQ(s.outputWidth, GetParam().width);
  EXPECT_EQ(s.outputHeight, GetParam().height);
}

// One unusable side discards both: "800x0" gives 640x480, not 800x480. Blanks around either number
// are accepted here, unlike in the frame rate table below.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolutionParsing,
    ::testing::Values(ResolutionCase{"800x600", 800, 600},
                      ResolutionCase{"800*600", 640, 480},  // no "x"
                      ResolutionCase{"0x480", 640, 480}, ResolutionCase{"800x0", 640, 480},
                      ResolutionCase{"1x2x3", 1, 3},  // first and last "x"
                      ResolutionCase{"-800x600", 640, 480},
                      ResolutionCase{" 1920 x 1080", 1920, 1080},
                      ResolutionCase{"99999999999x480", 2147483647, 480},  // saturates, never wraps
                      ResolutionCase{"", 640, 480}));

struct NumberCase {
  const char* text;
  int framerate;  // "Framerate" read with default 25
  int channels;   // the same text as "Channels" (first character only)
};

class NumberParsing : public ::testing::TestWithParam<NumberCase> {};

// One text feeds two fields with different rules. The frame rate needs the whole text to be a
// positive number and is capped at 60, while channels looks at a single digit: "30fps" gives the
// default 25 but 3 channels, and "1000" gives 60 and 1.
TEST_P(NumberParsing, FallsBackUnlessPositiveNumber) {
  RecordingPrefs prefs;
  prefs.framerate = GetParam().text;
  prefs.channels = GetParam().text;
  EncoderSettings s = ParseRecordingSettings(prefs);
  EXPECT_EQ(s.frameRate, GetParam().framerate);
  EXPECT_EQ(s.channels, GetParam().channels);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberParsing,
    ::testing::Values(NumberCase{"", 25, 2}, NumberCase{"abc", 25, 2}, NumberCase{"-5", 25, 2},
                      NumberCase{"0", 25, 2}, NumberCase{"12", 12, 1}, NumberCase{"Stereo", 25, 2},
                      NumberCase{"+30", 30,
                                 2},  // "+" alone as first character is a number reading 0
                      NumberCase{"30fps", 25, 3}, NumberCase{" 30", 25, 2}, NumberCase{"60", 60, 6},
                      NumberCase{"61", 60, 6},  // above 60 the grabber drops frames
                      NumberCase{"1000", 60, 1}, NumberCase{"99999999999", 60, 9}));

TEST(RecordingSettings, DefaultsAndOtherFields) {
  EncoderSettings s = ParseRecordingSettings(RecordingPrefs());
  EXPECT_EQ(s.videoEnabled, 1);
  EXPECT_EQ(s.sourceWidth, 640);
  EXPECT_EQ(s.sourceHeight, 480);
  EXPECT_EQ(s.frameRate, 25);
  EXPECT_EQ(s.timeBaseNum, 1);
  EXPECT_EQ(s.videoBitRate, 200000);
  EXPECT_EQ(s.audioEnabled, 1);
  EXPECT_EQ(s.audioBitRate, 64000);
  EXPECT_EQ(s.sampleRate, 44100);
  EXPECT_EQ(s.channels, 2);

  // Each text field falls back on its own: the unreadable audio bit rate becomes 64000 while the
  // values set beside it are kept.
  RecordingPrefs prefs;
  prefs.bitrate = "4000000";
  prefs.audioOutput = 0;
  prefs.audioBitrate = "x";
  prefs.sample = "48000";
  EncoderSettings t = ParseRecordingSettings(prefs);
  EXPECT_EQ(t.videoBitRate, 4000000);
  EXPECT_EQ(t.audioEnabled, 0);
  EXPECT_EQ(t.audioBitRate, 64000);
  EXPECT_EQ(t.sampleRate, 48000);
}

TEST(RecordingSettings, SourceResolutionTakesTheSourceSize) {
  struct Case {
    const char* resolution;
    FrameSize source;
    int width, height;
  } cases[] = {
      {"Source", {800, 500}, 800, 500},
      {" source ", {1920, 1080}, 1920, 1080},  // any case, blanks around it
      {"Source", {0, 0}, 640, 480},            // no source known: the default size
      {"Sources", {800, 500}, 640, 480},       // not the word: read as a size, which it is not
      {"1280x720", {800, 500}, 1280, 720},     // a size stays a size
      {nullptr, {853, 479}, 853, 479},         // none stored: the source's own size
  };
  for (const Case& c : cases) {
    RecordingPrefs prefs;
    // A null case leaves the preference as constructed. That untouched value follows the source
    // when its size is known, here 853x479 with the odd numbers kept, and gives 640x480 when no
    // source is passed, as the defaults test above expects.
    if (c.resolution) prefs.resolution = c.resolution;
    const char* name = c.resolution ? c.resolution : "(none stored)";
    EncoderSettings s = ParseRecordingSettings(prefs, c.source);
    EXPECT_EQ(s.sourceWidth, c.width) << name;
    EXPECT_EQ(s.sourceHeight, c.height) << name;
    EXPECT_EQ(s.outputWidth, c.width) << name;
  }
}

}  // namespace
