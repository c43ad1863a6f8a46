// Window-free parts of the grabber: where the cursor lands in the frame and
// how it is blended.
#include "engine/capturer.h"

#include <gtest/gtest.h>

namespace {

TEST(MapCursorToFrame, ScalesTheOffsetFromTheSourceOrigin) {
  struct Case {
    int cornerX, cornerY;
    platform::Rect source;
    int fw, fh;
    int x, y;
  } cases[] = {
      {100, 50, {0, 0, 1920, 1080}, 1920, 1080, 100, 50},   // one to one
      {300, 200, {100, 100, 400, 200}, 200, 100, 100, 50},  // source twice the frame: offsets halved
      {96, 96, {100, 100, 400, 200}, 200, 100, -2, -2},     // hot spot on the origin: corner above-left
      {-5, 7, {0, 0, 10, 10}, 3, 3, -1, 2},                 // truncated toward zero
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    MapCursorToFrame(c.cornerX, c.cornerY, c.source, c.fw, c.fh, &x, &y);
    EXPECT_EQ(x, c.x) << c.cornerX;
    EXPECT_EQ(y, c.y) << c.cornerY;
  }
}

TEST(DrawCursor, BlendsByAlphaAtNaturalSizeAndClipsToTheFrame) {
  const int w = 4, h = 3;
  std::vector<uint8_t> frame(w * h * 3, 100);
  platform::CursorImage cursor;
  cursor.width = 2;
  cursor.height = 2;
  cursor.argb = {0xffff0000, 0x00000000,   // opaque red, fully transparent
                 0x80808080, 0xff00ff00};  // half white (premultiplied, as X gives it), opaque green
  DrawCursor(cursor, 3, 2, frame.data(), w, h);  // only the top-left pixel fits
  auto px = [&](int x, int y) { return &frame[(y * w + x) * 3]; };
  EXPECT_EQ(px(3, 2)[0], 255);
  EXPECT_EQ(px(3, 2)[1], 0);
  EXPECT_EQ(px(2, 2)[0], 100);

  std::fill(frame.begin(), frame.end(), 100);
  DrawCursor(cursor, 0, 0, frame.data(), w, h);
  EXPECT_EQ(px(1, 0)[0], 100) << "a transparent pixel changed the frame";
  // Premultiplied: the colour is added as it is, over what the alpha leaves
  // of the frame (blending it as straight alpha gives dark fringes).
  EXPECT_NEAR(px(0, 1)[0], 128 + 100 * 127 / 255, 1);
  EXPECT_EQ(px(1, 1)[1], 255);
  EXPECT_EQ(px(1, 1)[0], 0);
}

TEST(FrameScaler, KeepsColoursAndHandlesOddWidths) {
  platform::Picture in;
  in.width = 643;
  in.height = 3;
  in.stride = in.width * 4;
  in.pixels.assign(in.stride * in.height, 0);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      uint8_t* p = in.Row(y) + x * 4;
      p[0] = 30, p[1] = 20, p[2] = 10;  // B, G, R
      if (x >= 321) p[2] = 200;
    }
  std::vector<uint8_t> out(643 * 3 * 3);
  FrameScaler scaler;
  ASSERT_TRUE(scaler.Scale(in, out.data(), 643, 3));
  for (int y = 0; y < 3; ++y) {
    const uint8_t* row = &out[y * 643 * 3];
    EXPECT_EQ(row[320 * 3], 10) << "row " << y;
    EXPECT_EQ(row[321 * 3], 200) << "row " << y;
    EXPECT_EQ(row[321 * 3 + 1], 20);
    EXPECT_EQ(row[321 * 3 + 2], 30);
  }
}

}  // namespace
