#include "platform/win32/desktop_duplication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using platform::Rect;
using platform::win32::OutputPicture;

// Two monitors side by side, the right one lower: an area across both takes
// each one's part, and black where neither lies.
TEST(DesktopDuplication, AnAreaAcrossMonitorsTakesEachOnesPart) {
  std::vector<uint8_t> left(4 * 2 * 4, 0x11), right(4 * 2 * 4, 0x22);
  const std::vector<OutputPicture> monitors = {{Rect{-4, 0, 4, 2}, left.data(), 16},
                                               {Rect{0, 1, 4, 2}, right.data(), 16}};
  const Rect area{-2, 0, 4, 3};
  std::vector<uint8_t> out(area.width * 4 * area.height, 0x77);
  platform::win32::CopyFromOutputs(area, monitors, out.data(), area.width * 4);
  auto at = [&](int x, int y) { return out[(y * area.width + x) * 4]; };
  const uint8_t expected[3][4] = {{0x11, 0x11, 0x00, 0x00},
                                  {0x11, 0x11, 0x22, 0x22},
                                  {0x00, 0x00, 0x22, 0x22}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, y), expected[y][x]) << x << "," << y;
}

// Where it cannot be had (Wine, a remote session, an old driver) it says
// why, and the screen is grabbed through GDI; where it can, every monitor
// of the desktop is in it.
TEST(DesktopDuplication, OpensOrSaysWhy) {
  std::string why;
  auto duplication = platform::win32::DesktopDuplication::Open(why);
  if (!duplication) {
    EXPECT_FALSE(why.empty());
    std::printf("no desktop duplication here: %s\n", why.c_str());
    return;
  }
  EXPECT_GE(duplication->OutputCount(), 1u);
  EXPECT_TRUE(duplication->Update(why)) << why;
}

}  // namespace
