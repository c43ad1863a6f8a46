/*
 * Checks how a cursor pixel's alpha is recovered from drawing it over black and over white.
 */
#include "platform/win32/cursor_pixel.h"

#include <gtest/gtest.h>

namespace {

TEST(CursorPixel, FromTheDrawingsOverBlackAndWhite) {
  // Alpha is 255 less the difference between the drawings: 0xbf - 0x40 = 0x7f gives 0x80. The
  // colour over black is already premultiplied. Where white comes out darker than black, no alpha
  // fits, and the pixel becomes opaque black.
  const struct {
    uint32_t overBlack, overWhite, argb;
    const char* what;
  } cases[] = {
      {0x000000, 0xffffff, 0x00000000, "background both times: transparent"},
      {0x000000, 0x000000, 0xff000000, "black both times: opaque black"},
      {0xffffff, 0xffffff, 0xffffffff, "white both times: opaque white"},
      {0x3366cc, 0x3366cc, 0xff3366cc, "a colour both times: opaque"},
      {0x000000, 0x808080, 0x7f000000, "half the background shows: half transparent shadow"},
      {0x402010, 0xbf9f8f, 0x80402010, "half transparent colour, premultiplied"},
      {0xffffff, 0x000000, 0xff000000, "inverting: black"},
      {0x00ff00, 0xff00ff, 0xff000000, "inverting in one channel: black"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::win32::CursorPixel(c.overBlack, c.overWhite), c.argb) << c.what;
}

}  // namespace
