/*
 * Checks pixel row conversion, area copying, crop and scale arithmetic, and the choice of source
 * type and cursor mode, all on plain values without a portal or a compositor. The pixel tests fill
 * their target with a marker byte first, so that a byte wrongly left alone or written in excess
 * shows up. The area copies read from a small generated picture whose pixels hold their own
 * position; the remaining tests are tables of inputs and expected results.
 */
#include "platform/wayland/screen_cast_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace {

using platform::Rect;
using platform::cast::PixelOrder;

TEST(ScreenCastPixels, ConvertsEveryOrderToBgrx) {
  // Two pixels, (R, G, B, X) = (11, 22, 33, 44) and (A1, B2, C3, D4), as
  // each order lays them out in memory.
  struct Case {
    PixelOrder order;
    std::array<uint8_t, 8> source;
  };
  const Case cases[] = {
      {PixelOrder::BGRx, {0x33, 0x22, 0x11, 0x44, 0xC3, 0xB2, 0xA1, 0xD4}},
      {PixelOrder::BGRA, {0x33, 0x22, 0x11, 0x44, 0xC3, 0xB2, 0xA1, 0xD4}},
      {PixelOrder::RGBx, {0x11, 0x22, 0x33, 0x44, 0xA1, 0xB2, 0xC3, 0xD4}},
      {PixelOrder::RGBA, {0x11, 0x22, 0x33, 0x44, 0xA1, 0xB2, 0xC3, 0xD4}},
      {PixelOrder::xRGB, {0x44, 0x11, 0x22, 0x33, 0xD4, 0xA1, 0xB2, 0xC3}},
      {PixelOrder::xBGR, {0x44, 0x33, 0x22, 0x11, 0xD4, 0xC3, 0xB2, 0xA1}},
  };
  // The fourth byte is carried over as it is (0x44, 0xD4) and not forced to 0xFF, also from the
  // two orders that store it first.
  const std::array<uint8_t, 8> expected = {0x33, 0x22, 0x11, 0x44, 0xC3, 0xB2, 0xA1, 0xD4};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    // Two pixels fill 8 bytes; the last 4 must keep 0xEE, which shows that the conversion stops at
    // the width it is given.
    std::array<uint8_t, 12> target;
    target.fill(0xEE);
    platform::cast::ConvertRow(c.order, c.source.data(), target.data(), 2);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(target[i], expected[i]) << "byte " << i;
    for (size_t i = expected.size(); i < target.size(); ++i) EXPECT_EQ(target[i], 0xEE);
  }
}

// A 5x3 picture with padded rows whose pixel (x, y) is B = x, G = y, R = 0x80,
// X = 0xFF, so that every copied pixel tells where it came from.
struct Source {
  // A row takes 32 bytes, 20 of pixels and 12 of padding, so a copy that stepped by width * 4
  // would go wrong from the second row on.
  static constexpr int kWidth = 5, kHeight = 3, kStride = kWidth * 4 + 12;
  // The padding value 0x77 cannot pass for a pixel's blue or green, which stay below 5 and 3.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kStride * kHeight, 0x77);
  Source() {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &pixels[y * kStride + x * 4];
        p[0] = x, p[1] = y, p[2] = 0x80, p[3] = 0xFF;
      }
  }
  // Points into the vector, so the Source must outlive every use of the reference.
  platform::cast::PictureRef Ref() const { return {pixels.data(), kWidth, kHeight, kStride}; }
};

TEST(ScreenCastPixels, CopiesAreaClippedWithBlackOutside) {
  // Areas are in picture coordinates and may start below zero. For {-2, -1, 4, 3} the target's
  // first row and first two columns are black, and its pixel (2, 1) shows the picture's (0, 0).
  // The areas that only touch an edge catch a bound that is off by one.
  const Rect areas[] = {
      {0, 0, 5, 3},    // the whole picture
      {1, 1, 2, 2},    // inside
      {4, 2, 1, 1},    // the last pixel
      {-2, -1, 4, 3},  // over the left and top edges
      {3, 1, 4, 4},    // over the right and bottom edges
      {-1, -1, 7, 5},  // around the whole picture
      {5, 0, 2, 2},    // just right of it
      {0, 3, 2, 2},    // just below it
      {-3, -3, 3, 3},  // just above and left of it
      {20, 20, 2, 2},  // far away
  };
  Source source;
  for (const Rect& area : areas) {
    SCOPED_TRACE(testing::Message()
                 << area.left << "," << area.top << " " << area.width << "x" << area.height);
    // The 8 spare bytes per row must keep 0xAB: blackening what lies outside the picture covers
    // the area's width, not the whole stride.
    const int stride = area.width * 4 + 8;
    std::vector<uint8_t> target(stride * area.height, 0xAB);
    platform::cast::CopyArea(source.Ref(), area, target.data(), stride);
    for (int y = 0; y < area.height; ++y) {
      for (int x = 0; x < area.width; ++x) {
        int sx = area.left + x, sy = area.top + y;
        bool inside = sx >= 0 && sy >= 0 && sx < Source::kWidth && sy < Source::kHeight;
        // Outside the picture all four bytes are zero, the X byte too, while copied pixels keep
        // their 0xFF.
        std::array<int, 4> want = {0, 0, 0, 0};
        if (inside) want = {sx, sy, 0x80, 0xFF};
        const uint8_t* p = &target[y * stride + x * 4];
        ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), want) << "at " << x << "," << y;
      }
      for (int i = area.width * 4; i < stride; ++i)
        ASSERT_EQ(target[y * stride + i], 0xAB) << "row padding written, row " << y;
    }
  }
}

TEST(ScreenCastPixels, CopyWithoutPictureIsBlack) {
  // No spare bytes here: the stride is exactly 3 * 4, so every byte of both rows has to turn from
  // 0xAB to 0.
  std::vector<uint8_t> target(3 * 4 * 2, 0xAB);
  platform::cast::CopyArea({}, {0, 0, 3, 2}, target.data(), 3 * 4);
  for (uint8_t byte : target) EXPECT_EQ(byte, 0);
}

TEST(ScreenCastPixels, CropIsClippedToTheBuffer) {
  struct Case {
    std::optional<Rect> crop;
    Rect expected;
  };
  // The edges are clipped, not the size alone. {90, 40, 30, 20} ends at (120, 60), is cut at (100,
  // 50) and leaves 10x10; {-10, -5, 30, 20} keeps its end at (20, 15) and so becomes 20x15 from
  // the origin.
  const Case cases[] = {
      {std::nullopt, {0, 0, 100, 50}},          {Rect{10, 5, 30, 20}, {10, 5, 30, 20}},
      {Rect{90, 40, 30, 20}, {90, 40, 10, 10}}, {Rect{-10, -5, 30, 20}, {0, 0, 20, 15}},
      {Rect{100, 0, 10, 10}, {0, 0, 100, 50}},  // nothing left: the whole buffer
      {Rect{10, 10, 0, 0}, {0, 0, 100, 50}},
  };
  for (const Case& c : cases) {
    Rect got = platform::cast::CropWithin(c.crop, 100, 50);
    EXPECT_EQ(got, c.expected) << got.left << "," << got.top << " " << got.width << "x"
                               << got.height;
  }
}

TEST(ScreenCastPixels, ScalesDesktopAreasToAScaledMonitorsPixels) {
  struct Case {
    Rect area;
    int fromW, fromH, toW, toH;
    Rect expected;
  };
  // Left and top round down, right and bottom round up, so no touched pixel is lost. At 1.5 the
  // area {1, 1, 3, 3} runs from 1.5 to 6, which gives 1 to 6 and a size of 5. With a desktop size
  // of zero there is no factor, and the area comes back unchanged.
  const Case cases[] = {
      {{10, 20, 30, 40}, 1280, 720, 1280, 720, {10, 20, 30, 40}},      // scale 1
      {{10, 20, 30, 40}, 1280, 720, 2560, 1440, {20, 40, 60, 80}},     // scale 2
      {{1, 1, 3, 3}, 1280, 720, 1920, 1080, {1, 1, 5, 5}},             // 1.5: edges outward
      {{-4, 0, 8, 2}, 100, 100, 200, 200, {-8, 0, 16, 4}},             // partly off the left
      {{0, 0, 1280, 720}, 1280, 720, 2560, 1440, {0, 0, 2560, 1440}},  // the whole screen
      {{10, 20, 30, 40}, 0, 0, 2560, 1440, {10, 20, 30, 40}},          // desktop size unknown
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::cast::ScaleArea(c.area, c.fromW, c.fromH, c.toW, c.toH), c.expected)
        << c.area.left << "," << c.area.top << " " << c.area.width << "x" << c.area.height
        << " from " << c.fromW << "x" << c.fromH << " to " << c.toW << "x" << c.toH;
  }
}

TEST(ScreenCastPortal, ChoosesSourceTypeFromWhatIsOffered) {
  using namespace platform::cast;
  struct Case {
    bool window;
    uint32_t available;
    uint32_t expected;
  };
  // A window is chosen only when it is both wanted and offered; otherwise the answer is the
  // monitor, even if that was not offered, as in the last row.
  const Case cases[] = {
      {false, kSourceMonitor | kSourceWindow, kSourceMonitor},
      {true, kSourceMonitor | kSourceWindow, kSourceWindow},
      {true, kSourceMonitor, kSourceMonitor},
      {true, kSourceMonitor | 4, kSourceMonitor},  // virtual outputs are no window
      {true, 0, kSourceMonitor},                   // nothing known: a monitor
      {false, kSourceWindow, kSourceMonitor},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseSourceType(c.window, c.available), c.expected)
        << c.window << " " << c.available;
}

TEST(ScreenCastPortal, ChoosesCursorModeOnlyWhenOffered) {
  using namespace platform::cast;
  struct Case {
    bool visible;
    uint32_t available;
    std::optional<uint32_t> expected;
  };
  // There is no fallback to another mode: a visible cursor needs the embedded mode and a hidden
  // one the hidden mode, and without it the result is empty.
  const Case cases[] = {
      {true, kCursorHidden | kCursorEmbedded | kCursorMetadata, kCursorEmbedded},
      {false, kCursorHidden | kCursorEmbedded | kCursorMetadata, kCursorHidden},
      {true, kCursorHidden | kCursorEmbedded, kCursorEmbedded},
      {true, kCursorHidden, std::nullopt},
      {true, kCursorMetadata, std::nullopt},
      {false, kCursorEmbedded, std::nullopt},
      {false, 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseCursorMode(c.visible, c.available), c.expected)
        << c.visible << " " << c.available;
}

}  // namespace
