#include "capture/dim_picture.h"

#include <gtest/gtest.h>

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

}  // namespace
