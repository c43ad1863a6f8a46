/*
 * Checks how cursor drawings become premultiplied ARGB pixels, with a separate mark for pixels
 * that invert the screen. One route works a pixel back from its drawings over black and over
 * white; the other decodes a whole shape buffer of one of three kinds. Inverting pixels are 0 in
 * the picture, so only the mark tells them from transparent ones.
 */
#include "platform/win32/cursor_pixel.h"

#include <gtest/gtest.h>

namespace {

TEST(CursorPixel, FromTheDrawingsOverBlackAndWhite) {
  const struct {
    // Alpha is 255 less the difference between the two drawings: 0x80 over white against 0 over
    // black leaves 0x7f. The drawing over black already is the premultiplied colour.
    uint32_t overBlack, overWhite, argb;
    const char* what;
  } cases[] = {
      {0x000000, 0xffffff, 0x00000000, "background both times: transparent"},
      {0x000000, 0x000000, 0xff000000, "black both times: opaque black"},
      {0xffffff, 0xffffff, 0xffffffff, "white both times: opaque white"},
      {0x3366cc, 0x3366cc, 0xff3366cc, "a colour both times: opaque"},
      {0x000000, 0x808080, 0x7f000000, "half the background shows: half transparent shadow"},
      {0x402010, 0xbf9f8f, 0x80402010, "half transparent colour, premultiplied"},
      {0xffffff, 0x000000, 0x00000000, "inverting: no colour of its own"},
      {0x00ff00, 0xff00ff, 0x00000000, "inverting in one channel: no colour of its own"},
  };
  for (const auto& c : cases) {
    // Starts true so that a call that leaves it unwritten fails on the plain rows.
    bool inverts = true;
    EXPECT_EQ(platform::win32::CursorPixel(c.overBlack, c.overWhite, &inverts), c.argb) << c.what;
    EXPECT_EQ(inverts, c.overBlack != 0 && c.overWhite != 0xffffff && c.argb == 0) << c.what;
  }
}

using platform::win32::PointerShapeKind;

// The desktop duplication's shapes, one row of four pixels each.
TEST(PointerShape, MonochromeMasks) {
  // AND 0011, XOR 0101: black, white, transparent, inverting.
  const uint8_t buffer[] = {0x30, 0x50};
  // The AND row comes first and the XOR row after it, the leftmost pixel in the highest bit.
  const auto picture = platform::win32::PointerShapePicture(PointerShapeKind::Monochrome, 4, 1, 1,
                                                            buffer, sizeof buffer);
  ASSERT_EQ(picture.width, 4);
  ASSERT_EQ(picture.height, 1);
  EXPECT_EQ(picture.argb, (std::vector<uint32_t>{0xff000000, 0xffffffff, 0, 0}));
  EXPECT_EQ(picture.inverts, (std::vector<uint8_t>{0, 0, 0, 1}));
}

TEST(PointerShape, ColourIsPremultipliedAndMaskedColourInverts) {
  // Bytes run blue, green, red, alpha. The first pixel's red 0x80 at alpha 0x80 becomes 128 * 128
  // / 255 = 64, or 0x40.
  const uint8_t colour[] = {0x20, 0x40, 0x80, 0x80,  0x10, 0x20, 0x30, 0xff,
                            0xff, 0xff, 0xff, 0x00,  0x00, 0x00, 0x00, 0x00};
  auto picture = platform::win32::PointerShapePicture(PointerShapeKind::Color, 4, 1, 16, colour,
                                                      sizeof colour);
  EXPECT_EQ(picture.argb, (std::vector<uint32_t>{0x80402010, 0xff302010, 0, 0}));
  EXPECT_TRUE(picture.inverts.empty());
  // Masked: alpha 0 is the colour itself; alpha 0xff XORs it with the
  // screen (white: inverts; black: nothing).
  const uint8_t masked[] = {0x10, 0x20, 0x30, 0x00,  0xff, 0xff, 0xff, 0xff,
                            0x00, 0x00, 0x00, 0xff,  0x00, 0x00, 0x00, 0x00};
  picture = platform::win32::PointerShapePicture(PointerShapeKind::MaskedColor, 4, 1, 16, masked,
                                                 sizeof masked);
  EXPECT_EQ(picture.argb, (std::vector<uint32_t>{0xff302010, 0, 0, 0xff000000}));
  EXPECT_EQ(picture.inverts, (std::vector<uint8_t>{0, 1, 0, 0}));
}

TEST(PointerShape, ABufferTooShortGivesNothing) {
  // One byte holds the AND row but leaves none for the XOR row.
  const uint8_t buffer[] = {0x30};
  EXPECT_EQ(platform::win32::PointerShapePicture(PointerShapeKind::Monochrome, 4, 1, 1, buffer,
                                                 sizeof buffer)
                .width,
            0);
  // Two rows of 16 bytes need 32, and only 20 are announced.
  EXPECT_EQ(platform::win32::PointerShapePicture(PointerShapeKind::Color, 4, 2, 16, buffer, 20)
                .width,
            0);
}

}  // namespace
