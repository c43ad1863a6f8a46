#include "engine/recording_figures.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameFiguresText, NamesRepeatedAndDroppedOnlyWhenThereAreAny) {
  EXPECT_EQ(FrameFiguresText(1500, 0, 0), "1500 frames");
  EXPECT_EQ(FrameFiguresText(1500, 12, 0), "1500 frames, 12 repeated, 0 dropped");
  EXPECT_EQ(FrameFiguresText(0, 0, 3), "0 frames, 0 repeated, 3 dropped");
}

// Warned once a few per cent of the frames so far repeat the one before or
// were dropped, after the take's first seconds.
TEST(FallsBehind, BeyondAFewPerCentOfTheFrames) {
  const struct {
    int64_t frames;
    int repeated, dropped;
    bool behind;
  } cases[] = {
      {1000, 30, 0, false}, {1000, 31, 0, true}, {1000, 0, 31, true}, {1000, 20, 12, true},
      {100, 50, 0, false},  // the first seconds do not count
      {125, 4, 0, true},    {0, 0, 0, false},
  };
  for (const auto& c : cases) {
    RecordingFigures f;
    f.frames = c.frames;
    f.repeated = c.repeated;
    f.dropped = c.dropped;
    EXPECT_EQ(FallsBehind(f), c.behind) << c.frames << " " << c.repeated << " " << c.dropped;
  }
  RecordingFigures f;
  f.frames = 470;
  f.repeated = 169;
  f.dropped = 26;
  EXPECT_EQ(FallingBehindText(f),
            "The computer cannot keep up: 195 of 496 frames so far repeat the picture before them "
            "or were dropped. A smaller frame size, a lower frame rate or a faster profile helps.");
}

}  // namespace
