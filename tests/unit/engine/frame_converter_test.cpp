// From a grabbed picture to the encoder's picture: where the picture sits in
// the frame, where the cursor lands and how it is blended, and the colours
// that come out in both the 4:2:0 and the general path.
#include "engine/frame_converter.h"

#include "engine/ffmpeg_ptr.h"

#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

struct Rgb {
  int r, g, b;
};

bool Near(Rgb a, Rgb b, int tolerance = 10) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::ostream& operator<<(std::ostream& out, Rgb c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A grabbed picture filled by a function of the position.
struct Grabbed {
  int width, height;
  std::vector<uint8_t> pixels;
  template <typename F>
  Grabbed(int w, int h, F colourAt) : width(w), height(h), pixels(size_t(w) * h * 4) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Rgb c = colourAt(x, y);
        uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
        p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r), p[3] = 0;
      }
  }
  SourcePicture View(const platform::CursorImage* cursor = nullptr) {
    return {pixels.data(), width, height, width * 4, {0, 0, width, height}, cursor};
  }
};

FramePtr NewFrame(AVPixelFormat format, int w, int h) {
  FramePtr frame(av_frame_alloc());
  frame->format = format;
  frame->width = w;
  frame->height = h;
  EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  return frame;
}

// The frame back as packed RGB, to compare colours whatever its format.
std::vector<uint8_t> ToRgb(const AVFrame* frame) {
  SwsPtr back(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                             nullptr, nullptr));
  std::vector<uint8_t> rgb(size_t(frame->width) * frame->height * 3);
  uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {frame->width * 3, 0, 0, 0};
  sws_scale(back.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  return rgb;
}

Rgb At(const std::vector<uint8_t>& rgb, int width, int x, int y) {
  const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

const Rgb kRed{220, 30, 30}, kBlue{30, 40, 210}, kBlack{0, 0, 0}, kWhite{255, 255, 255};

TEST(FitInside, KeepsProportionsWithEvenCentredBars) {
  struct Case {
    int sw, sh, fw, fh;
    platform::Rect inner;
  } cases[] = {
      {800, 500, 640, 480, {0, 40, 640, 400}},     // wider than the frame: bars above and below
      {1080, 1920, 640, 480, {184, 0, 270, 480}},  // taller: bars left and right, even offset
      {1920, 1080, 1280, 720, {0, 0, 1280, 720}},  // same proportions: the whole frame
      {801, 500, 640, 400, {0, 0, 640, 400}},      // within a pixel: no one-pixel bar
      {100, 100, 641, 480, {80, 0, 480, 480}},     // odd frame width: the picture keeps its size
      {0, 100, 640, 480, {0, 0, 640, 480}},        // nothing to fit: the whole frame
      {1, 1000, 640, 480, {318, 0, 2, 480}},       // a sliver stays at least two pixels wide
  };
  for (const Case& c : cases) {
    platform::Rect got = FitInside(c.sw, c.sh, c.fw, c.fh);
    EXPECT_EQ(got, c.inner) << c.sw << "x" << c.sh << " in " << c.fw << "x" << c.fh << ": got "
                            << got.left << "," << got.top << " " << got.width << "x" << got.height;
  }
}

TEST(MapCursorToFrame, ScalesTheOffsetFromTheSourceOrigin) {
  struct Case {
    int cornerX, cornerY;
    platform::Rect source;
    int fw, fh;
    int x, y;
  } cases[] = {
      {100, 50, {0, 0, 1920, 1080}, 1920, 1080, 100, 50},   // one to one
      {300, 200, {100, 100, 400, 200}, 200, 100, 100, 50},  // source twice the frame: offsets
                                                            // halved
      {96, 96, {100, 100, 400, 200}, 200, 100, -2, -2},     // hot spot on the origin: corner
                                                            // above-left
      {-5, 7, {0, 0, 10, 10}, 3, 3, -1, 2},                 // truncated toward zero
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    MapCursorToFrame(c.cornerX, c.cornerY, c.source, c.fw, c.fh, &x, &y);
    EXPECT_EQ(x, c.x) << c.cornerX;
    EXPECT_EQ(y, c.y) << c.cornerY;
  }
}

TEST(DrawCursor, BlendsPremultipliedAlphaAndClipsToThePicture) {
  const int w = 4, h = 3, stride = w * 4 + 8;  // rows padded, as shared memory may be
  std::vector<uint8_t> picture(stride * h, 100);
  platform::CursorImage cursor;
  cursor.width = 2;
  cursor.height = 2;
  cursor.argb = {0xffff0000, 0x00000000,  // opaque red, fully transparent
                 0x80808080,
                 0xff00ff00};  // half white (premultiplied, as X gives it), opaque green
  auto px = [&](int x, int y) { return &picture[y * stride + x * 4]; };  // B, G, R, X
  DrawCursor(cursor, 3, 2, picture.data(), w, h, stride);  // only the top-left pixel fits
  EXPECT_EQ(px(3, 2)[2], 255);
  EXPECT_EQ(px(3, 2)[0], 0);
  EXPECT_EQ(px(2, 2)[2], 100);
  EXPECT_EQ(picture[2 * stride + w * 4], 100) << "drawn into the row padding";

  std::fill(picture.begin(), picture.end(), 100);
  DrawCursor(cursor, 0, 0, picture.data(), w, h, stride);
  EXPECT_EQ(px(1, 0)[2], 100) << "a transparent pixel changed the picture";
  // Premultiplied: the colour is added as it is, over what the alpha leaves
  // of the picture (blending it as straight alpha gives dark fringes).
  EXPECT_NEAR(px(0, 1)[2], 128 + 100 * 127 / 255, 1);
  EXPECT_EQ(px(1, 1)[1], 255);
  EXPECT_EQ(px(1, 1)[2], 0);
}

// A Windows mask cursor's inverting pixels (the text I-beam) show the
// picture's opposite, not a colour of their own.
TEST(DrawCursor, InvertingPixelsShowThePicturesOpposite) {
  const int w = 2, h = 1, stride = w * 4;
  std::vector<uint8_t> picture = {10, 200, 30, 0, 10, 200, 30, 0};
  platform::CursorImage cursor;
  cursor.width = 2;
  cursor.height = 1;
  cursor.argb = {0, 0};
  cursor.inverts = {1, 0};
  DrawCursor(cursor, 0, 0, picture.data(), w, h, stride);
  EXPECT_EQ(picture, (std::vector<uint8_t>{245, 55, 225, 0, 10, 200, 30, 0}));
}

// Both paths: 4:2:0 through libyuv, any other format through swscale.
class ConvertInto : public ::testing::TestWithParam<AVPixelFormat> {};

TEST_P(ConvertInto, FitsThePictureWithBlackBarsAndKeepsColours) {
  // 800x500 into 640x480: the picture is 640x400 from row 40, its left half
  // red, its right half blue.
  Grabbed source(800, 500, [](int x, int) { return x < 400 ? kRed : kBlue; });
  FramePtr frame = NewFrame(GetParam(), 640, 480);
  FrameConverter converter;
  ASSERT_TRUE(converter.Convert(source.View(), frame.get()));
  std::vector<uint8_t> rgb = ToRgb(frame.get());
  struct Probe {
    int x, y;
    Rgb colour;
  } probes[] = {
      {100, 10, kBlack}, {500, 470, kBlack},  // the bars
      {100, 44, kRed},   {100, 240, kRed},   {300, 435, kRed},
      {340, 44, kBlue},  {600, 240, kBlue},  {340, 435, kBlue},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(At(rgb, 640, p.x, p.y), p.colour, 24))
        << "at " << p.x << "," << p.y << ": " << At(rgb, 640, p.x, p.y);
  // Converting again into the same frame gives the same picture (no state
  // left over from the first conversion).
  ASSERT_TRUE(converter.Convert(source.View(), frame.get()));
  EXPECT_EQ(ToRgb(frame.get()), rgb);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertInto,
                         ::testing::Values(AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P,
                                           AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV422P));

// An odd region recorded at its own size, in a codec that takes even sizes
// only (the writer rounds the frame down), or a frame a pixel larger than the
// picture: the picture keeps its pixels where they are, cut by the missing
// column and row or with a black one added, never scaled by a pixel.
TEST_P(ConvertInto, APictureWithinAPixelOfTheFrameKeepsEveryPixelInPlace) {
  // Grey 2x2 cells, aligned with the 4:2:0 chroma: any shift or scaling
  // mixes neighbouring cells.
  auto cell = [](int x, int y) {
    const int v = ((x / 2 + y / 2) % 2) ? 230 : 20;
    return Rgb{v, v, v};
  };
  struct Case {
    int sw, sh, fw, fh;
  } cases[] = {{33, 19, 32, 18}, {31, 17, 32, 18}, {33, 18, 32, 18}};
  for (const Case& c : cases) {
    Grabbed source(c.sw, c.sh, cell);
    platform::CursorImage cursor;
    cursor.x = 20, cursor.y = 10, cursor.width = cursor.height = 2;
    cursor.argb.assign(4, 0xffff0000);  // opaque red, on a cell corner
    FramePtr frame = NewFrame(GetParam(), c.fw, c.fh);
    FrameConverter converter;
    ASSERT_TRUE(converter.Convert(source.View(&cursor), frame.get()));
    const std::vector<uint8_t> rgb = ToRgb(frame.get());
    int wrong = 0;
    for (int y = 0; y < c.fh; ++y)
      for (int x = 0; x < c.fw; ++x) {
        if (x >= 20 && x < 22 && y >= 10 && y < 12) continue;  // the cursor
        const Rgb want = x < c.sw && y < c.sh ? cell(x, y) : kBlack;
        if (Near(At(rgb, c.fw, x, y), want, 12)) continue;
        if (wrong++ < 3) {
          ADD_FAILURE() << c.sw << "x" << c.sh << " in " << c.fw << "x" << c.fh << " at " << x
                        << "," << y << ": " << At(rgb, c.fw, x, y) << ", the picture has " << want;
        }
      }
    EXPECT_EQ(wrong, 0) << c.sw << "x" << c.sh << " in " << c.fw << "x" << c.fh;
    if (GetParam() == AV_PIX_FMT_RGB24) {
      EXPECT_TRUE(Near(At(rgb, c.fw, 20, 10), Rgb{255, 0, 0})) << "the cursor moved";
    }
  }
}

TEST(FrameConverter, CursorKeepsItsNaturalSizeWhenThePictureShrinks) {
  Grabbed source(400, 400, [](int, int) { return kWhite; });
  platform::CursorImage cursor;
  cursor.x = 100;
  cursor.y = 100;
  cursor.width = cursor.height = 10;
  cursor.argb.assign(100, 0xff000000);  // opaque black
  FramePtr frame = NewFrame(AV_PIX_FMT_RGB24, 200, 200);
  FrameConverter converter;
  ASSERT_TRUE(converter.Convert(source.View(&cursor), frame.get()));
  std::vector<uint8_t> rgb = ToRgb(frame.get());
  // Half size picture: the cursor's corner at (50, 50), the cursor 10 pixels wide.
  EXPECT_TRUE(Near(At(rgb, 200, 51, 51), kBlack));
  EXPECT_TRUE(Near(At(rgb, 200, 58, 58), kBlack)) << "the cursor was scaled with the picture";
  EXPECT_TRUE(Near(At(rgb, 200, 62, 62), kWhite));
  EXPECT_TRUE(Near(At(rgb, 200, 48, 48), kWhite));
}

TEST(FrameConverter, RefusesAnEmptyPicture) {
  FramePtr frame = NewFrame(AV_PIX_FMT_YUV420P, 64, 48);
  FrameConverter converter;
  SourcePicture empty;
  EXPECT_FALSE(converter.Convert(empty, frame.get()));
}

}  // namespace
