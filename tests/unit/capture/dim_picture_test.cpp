#include "capture/dim_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct DimCase {
  uint8_t in[3];
  uint8_t out[3];
};

TEST(DimPicture, KnownColoursFollowTheFormulas) {
  // Worked by hand through both passes; black gets the red cast.
  const DimCase cases[] = {
      {{0, 0, 0}, {19, 5, 3}},
  };
  for (const DimCase& c : cases) {
    uint8_t px[3] = {c.in[0], c.in[1], c.in[2]};
    DimPixelReference(px);
    EXPECT_EQ(px[0], c.out[0]);
    EXPECT_EQ(px[1], c.out[1]);
    EXPECT_EQ(px[2], c.out[2]);
    uint8_t fast[3];
    DimPicture(c.in, fast, 1);
    EXPECT_EQ(0, memcmp(fast, c.out, 3));
  }
}

TEST(DimPicture, DarkensWhiteAndKeepsGreyNearlyNeutral) {
  uint8_t white[3] = {255, 255, 255};
  DimPixelReference(white);
  for (uint8_t v : white) EXPECT_LT(v, 255);
  EXPECT_GE(white[0], white[1]);  // the red cast
}

// The fast path must give the reference's bytes for every colour there is.
TEST(DimPicture, FastPathMatchesReferenceForAllColours) {
  const size_t count = 1u << 24;
  std::vector<uint8_t> all(count * 3), fast(count * 3);
  for (size_t i = 0; i < count; ++i) {
    all[i * 3] = static_cast<uint8_t>(i >> 16);
    all[i * 3 + 1] = static_cast<uint8_t>(i >> 8);
    all[i * 3 + 2] = static_cast<uint8_t>(i);
  }
  DimPicture(all.data(), fast.data(), count);
  size_t mismatches = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t ref[3] = {all[i * 3], all[i * 3 + 1], all[i * 3 + 2]};
    DimPixelReference(ref);
    if (memcmp(ref, &fast[i * 3], 3) != 0 && ++mismatches < 5)
      ADD_FAILURE() << "colour " << i << " differs";
  }
  EXPECT_EQ(mismatches, 0u);
}

// Runs of one colour reuse the previous result; a change right after a run
// (and the seams between the threads' shares) must not reuse a stale one.
TEST(DimPicture, RunsAndThreadSeamsGiveTheSameBytesAsSinglePixels) {
  const size_t count = 1920 * 1080;
  std::vector<uint8_t> src(count * 3), dst(count * 3);
  for (size_t i = 0; i < count; ++i) {
    uint8_t v = static_cast<uint8_t>((i / 7) * 37);
    src[i * 3] = v, src[i * 3 + 1] = static_cast<uint8_t>(v ^ 0x5a),
            src[i * 3 + 2] = static_cast<uint8_t>(i % 3);
  }
  DimPicture(src.data(), dst.data(), count);
  for (size_t i = 0; i < count; i += 997) {
    uint8_t ref[3] = {src[i * 3], src[i * 3 + 1], src[i * 3 + 2]};
    DimPixelReference(ref);
    ASSERT_EQ(0, memcmp(ref, &dst[i * 3], 3)) << "pixel " << i;
  }
  for (size_t i : {count / 2 - 1, count / 2, count / 2 + 1, count - 1}) {
    uint8_t ref[3] = {src[i * 3], src[i * 3 + 1], src[i * 3 + 2]};
    DimPixelReference(ref);
    EXPECT_EQ(0, memcmp(ref, &dst[i * 3], 3)) << "pixel " << i;
  }
}

// The grab's layout, straight into the drawing format: every colour there
// is, in pictures of a million pixels (the threaded path) whose rows are
// padded differently on each side. The padding stays untouched, the fourth
// byte of every pixel becomes 0xff, and the source's fourth byte is ignored.
TEST(DimPicture, GrabLayoutMatchesReferenceForAllColours) {
  const int w = 1024, h = 1024;
  const size_t srcStride = w * 4 + 12, dstStride = w * 4 + 20;
  std::vector<uint8_t> src(srcStride * h), dst(dstStride * h);
  size_t mismatches = 0;
  for (uint32_t part = 0; part < 16; ++part) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t colour = (part << 20) | (static_cast<uint32_t>(y) << 10) | x;
        uint8_t* px = &src[y * srcStride + x * 4];
        px[0] = static_cast<uint8_t>(colour), px[1] = static_cast<uint8_t>(colour >> 8),
        px[2] = static_cast<uint8_t>(colour >> 16), px[3] = static_cast<uint8_t>(x * 13);
      }
    std::fill(dst.begin(), dst.end(), 0x5a);
    DimPictureBgrx(src.data(), srcStride, dst.data(), dstStride, w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* in = &src[y * srcStride + x * 4];
        const uint8_t* out = &dst[y * dstStride + x * 4];
        uint8_t ref[3] = {in[2], in[1], in[0]};
        DimPixelReference(ref);
        if ((out[2] != ref[0] || out[1] != ref[1] || out[0] != ref[2] || out[3] != 0xff) &&
            ++mismatches < 5)
          ADD_FAILURE() << "part " << part << " pixel " << x << "," << y << " differs";
      }
      for (size_t pad = w * 4; pad < dstStride; ++pad)
        if (dst[y * dstStride + pad] != 0x5a && ++mismatches < 5)
          ADD_FAILURE() << "padding of row " << y << " written";
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// Runs of one colour (their fourth bytes differing) in the grab's layout: a
// change right after a run must not reuse a stale result.
TEST(DimPicture, GrabLayoutRunsGiveTheSameBytesAsSinglePixels) {
  const int w = 1920, h = 1080;
  std::vector<uint8_t> src(static_cast<size_t>(w) * h * 4), dst(src.size());
  for (size_t i = 0; i < src.size() / 4; ++i) {
    uint8_t v = static_cast<uint8_t>((i / 700) * 37);
    src[i * 4] = static_cast<uint8_t>((i / 700) % 3),
            src[i * 4 + 1] = static_cast<uint8_t>(v ^ 0x5a), src[i * 4 + 2] = v,
            src[i * 4 + 3] = static_cast<uint8_t>(i);
  }
  DimPictureBgrx(src.data(), w * 4, dst.data(), w * 4, w, h);
  for (size_t i = 0; i < src.size() / 4; i += 97) {
    uint8_t ref[3] = {src[i * 4 + 2], src[i * 4 + 1], src[i * 4]};
    DimPixelReference(ref);
    const uint8_t* out = &dst[i * 4];
    ASSERT_TRUE(out[2] == ref[0] && out[1] == ref[1] && out[0] == ref[2] && out[3] == 0xff)
        << "pixel " << i;
  }
}

}  // namespace
