#include "engine/recording_figures.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameFiguresText, NamesRepeatedAndDroppedOnlyWhenThereAreAny) {
  EXPECT_EQ(FrameFiguresText(1500, 0, 0), "1500 frames");
  EXPECT_EQ(FrameFiguresText(1500, 12, 0), "1500 frames, 12 repeated, 0 dropped");
  EXPECT_EQ(FrameFiguresText(0, 0, 3), "0 frames, 0 repeated, 3 dropped");
}

}  // namespace
