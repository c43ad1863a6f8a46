// The preparation the engine's input gets: grey levels, which way round the
// theme is (from the picture alone), twice the size, a margin of ground.
#include "recognize/picture_preparation.h"

#include <gtest/gtest.h>

#include "rendered_text.h"

namespace {

using recognize::GreyPicture;
using testsupport::Filled;

// The pixels go row by row without padding. Nothing checks that there are width * height of them,
// so the caller must pass the right number.
GreyPicture Grey(int width, int height, std::vector<uint8_t> pixels) {
  GreyPicture g;
  g.width = width, g.height = height, g.pixels = std::move(pixels);
  return g;
}

TEST(PicturePreparation, GreyLevelsWeighColoursAsTheEyeDoes) {
  platform::Picture p = Filled(4, 1, {0, 0, 0});
  const testsupport::Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int x = 0; x < 4; ++x) {
    // Bytes lie as B, G, R and one unused. Filled leaves the fourth at 0; setting it to 0xff here
    // would shift the levels if it were counted.
    uint8_t* px = p.Row(0) + 4 * x;
    px[0] = colours[x].b, px[1] = colours[x].g, px[2] = colours[x].r, px[3] = 0xff;
  }
  const GreyPicture g = recognize::ToGrey(p);
  ASSERT_EQ(g.pixels.size(), 4u);
  EXPECT_EQ(g.pixels[0], 77);   // red
  EXPECT_EQ(g.pixels[1], 149);  // green
  EXPECT_EQ(g.pixels[2], 29);   // blue
  EXPECT_EQ(g.pixels[3], 255);  // white, the unused fourth byte ignored
  // Rows are read by the picture's stride, not its width.
  platform::Picture padded = Filled(2, 2, {0, 0, 0});
  // Two pixels take 8 bytes, so a stride of 12 leaves 4 bytes of padding per row. Row 1 then
  // starts at byte 12; taken as 8 bytes a row, that byte would belong to pixel (1, 1). The three
  // channels are equal, so the level is 200 whatever their weights.
  padded.stride = 12;
  padded.pixels.assign(24, 0);
  padded.pixels[12] = padded.pixels[13] = padded.pixels[14] = 200;  // (0, 1)
  EXPECT_EQ(recognize::ToGrey(padded).At(0, 1), 200);
}

TEST(PicturePreparation, ThemeComesFromThePicturesOwnHistogram) {
  auto picture = [](uint8_t ground, uint8_t ink, int inkPercent) {
    std::vector<uint8_t> px(100, ground);
    // 3 and 100 share no factor, so the index hits a different pixel for each i below 100: 20
    // percent gives exactly 20 ink pixels.
    for (int i = 0; i < inkPercent; ++i) px[i * 3 % 100] = ink;
    return Grey(10, 10, px);
  };
  // A ground of 200 with ink of 230 differs by 30 and counts as blank, while 120 against 255
  // differs by 135 and is text. A blank picture is expected not to be light on dark, even when its
  // faint ink is the brighter part.
  struct Case {
    const char* name;
    GreyPicture grey;
    bool blank, lightOnDark;
    int background;
  } cases[] = {
      {"black text on white", picture(250, 20, 20), false, false, 250},
      {"white text on black", picture(20, 250, 20), false, true, 20},
      {"white text on a mid-grey bar", picture(120, 255, 25), false, true, 120},
      {"black text on a mid-grey bar", picture(140, 0, 25), false, false, 140},
      {"blank", picture(200, 200, 0), true, false, 200},
      {"too faint to be text", picture(200, 230, 30), true, false, 200},
  };
  for (const Case& c : cases) {
    const recognize::InkAnalysis ink = recognize::AnalyseInk(c.grey);
    EXPECT_EQ(ink.Blank(), c.blank) << c.name;
    EXPECT_EQ(ink.LightOnDark(), c.lightOnDark) << c.name;
    EXPECT_EQ(ink.background, c.background) << c.name;
  }
}

TEST(PicturePreparation, ScalingDoublesSizeKeepsLevelsAndEdges) {
  const GreyPicture g = Grey(3, 2, {0, 100, 200, 0, 100, 200});
  const GreyPicture s = recognize::ScaleUp(g, 2);
  ASSERT_EQ(s.width, 6);
  ASSERT_EQ(s.height, 4);
  // Bilinear between the source pixels' centres; the border pixels repeat.
  const std::vector<uint8_t> row = {0, 25, 75, 125, 175, 200};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(s.At(x, y), row[x]) << x << "," << y;
  EXPECT_EQ(recognize::ScaleUp(g, 1).pixels, g.pixels);
  EXPECT_EQ(recognize::UpscaleFactor(1920, 1080), 2);
  EXPECT_EQ(recognize::UpscaleFactor(3840, 2160), 2);
  EXPECT_EQ(recognize::UpscaleFactor(7680, 4320), 1);
}

TEST(PicturePreparation, DarkThemeTextComesOutDarkOnLightScaledAndPadded) {
  std::string error;
  const platform::Picture dark =
      testsupport::RenderText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13,
                              testsupport::kDarkTheme, "Dark theme", error);
  ASSERT_TRUE(error.empty()) << error;
  const recognize::PreparedPicture p = recognize::PrepareForRecognition(dark);
  EXPECT_FALSE(p.blank);
  EXPECT_TRUE(p.inverted);
  EXPECT_EQ(p.scale, 2);
  // The padding is added after scaling, so it is not doubled itself.
  EXPECT_EQ(p.grey.width, dark.width * 2 + 2 * recognize::kPadding);
  EXPECT_EQ(p.grey.height, dark.height * 2 + 2 * recognize::kPadding);
  const recognize::InkAnalysis after = recognize::AnalyseInk(p.grey);
  EXPECT_FALSE(after.LightOnDark());
  // The dark ground has 0x35 in all three channels, so its grey level is 53 and inverting gives
  // 202.
  EXPECT_EQ(after.background, 255 - 0x35);
  EXPECT_EQ(p.grey.At(0, 0), 255 - 0x35);  // the margin is ground

  const platform::Picture light =
      testsupport::RenderText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13,
                              testsupport::kLightTheme, "Light theme", error);
  EXPECT_FALSE(recognize::PrepareForRecognition(light).inverted);
  // An even picture is blank however dark it is, as there is no ink to tell from the ground.
  EXPECT_TRUE(recognize::PrepareForRecognition(Filled(50, 20, {9, 9, 9})).blank);
  EXPECT_TRUE(recognize::PrepareForRecognition(platform::Picture{}).blank);
}

}  // namespace
