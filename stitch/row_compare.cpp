/*
 * Measures how alike rows of pixels are, from exact to tolerant. RowHashes cuts each row into
 * stripes and hashes them once, so that later comparisons touch only a few words per row.
 * CompareShifted goes back to the pixels and gathers differences above the noise level into tiles
 * with a bounding box, while TexturedTiles reports on the same tile grid where a picture has
 * detail. RowProfiles reduces rows to block sums. The X byte affects none of the results.
 */
#include "stitch/row_compare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace stitch {
namespace {

inline uint64_t Rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

// Two pixels' colour channels as one word.
inline uint64_t TwoPixels(const uint32_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w & 0x00ffffff00ffffffull;
}

// Four independent lanes, so that the multiplications overlap. Every step of
// a lane is a bijection of its state, so two stripes that differ in a single
// pixel never hash alike.
uint64_t HashStripe(const uint32_t* p, int n) {
  constexpr uint64_t k = 0x9e3779b97f4a7c15ull;
  uint64_t h0 = 0x243f6a8885a308d3ull, h1 = 0x13198a2e03707344ull, h2 = 0xa4093822299f31d0ull,
           h3 = 0x082efa98ec4e6c89ull;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    h0 = Rotl((h0 ^ TwoPixels(p + i)) * k, 29);
    h1 = Rotl((h1 ^ TwoPixels(p + i + 2)) * k, 29);
    h2 = Rotl((h2 ^ TwoPixels(p + i + 4)) * k, 29);
    h3 = Rotl((h3 ^ TwoPixels(p + i + 6)) * k, 29);
  }
  // The pixels left over after the groups of eight go here: with n = 20, the lanes take 16 and the
  // tail 4. Starting from n also makes the stripe's length part of the hash.
  uint64_t tail = static_cast<uint64_t>(n);
  for (; i < n; ++i) tail = Rotl((tail ^ (p[i] & kColourMask)) * k, 29);
  // Each lane is rotated by its own amount before the xor, so that lanes in equal states do not
  // simply cancel out.
  uint64_t h = h0 ^ Rotl(h1, 16) ^ Rotl(h2, 32) ^ Rotl(h3, 48) ^ Rotl(tail * k, 7);
  // The finaliser of MurmurHash3, so that nearby states spread.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

inline int ChannelDifference(uint32_t p, uint32_t q) {
  const int d0 = std::abs(static_cast<int>(p & 255) - static_cast<int>(q & 255));
  const int d1 = std::abs(static_cast<int>((p >> 8) & 255) - static_cast<int>((q >> 8) & 255));
  const int d2 = std::abs(static_cast<int>((p >> 16) & 255) - static_cast<int>((q >> 16) & 255));
  return std::max(d0, std::max(d1, d2));
}

void ChannelDifferences(const uint32_t* a, const uint32_t* b, int n, uint8_t* out) {
  for (int x = 0; x < n; ++x) out[x] = static_cast<uint8_t>(ChannelDifference(a[x], b[x]));
}

// Green counts twice, so a pixel gives 0 to 1020.
inline int Brightness(uint32_t p) {
  return static_cast<int>(p & 255) + 2 * static_cast<int>((p >> 8) & 255) + static_cast<int>((p >> 16) & 255);
}

}  // namespace

// A width of 1000 gives eight stripes of 125 pixels; a width of 100 gives the minimum of 32, hence
// four stripes, the last only 4 pixels wide.
int StripeWidth(int width) { return std::max(32, (width + 7) / 8); }

RowHashes::RowHashes(const Rows& rows) : height(rows.height) {
  const int stripeWidth = StripeWidth(rows.width);
  // At least one stripe even for a row of no width, which is then hashed with n = 0.
  stripes = std::max(1, (rows.width + stripeWidth - 1) / stripeWidth);
  values.resize(static_cast<size_t>(height) * stripes);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = rows.Row(y);
    for (int s = 0; s < stripes; ++s) {
      const int x0 = s * stripeWidth;
      const int n = std::min(rows.width, x0 + stripeWidth) - x0;
      values[static_cast<size_t>(y) * stripes + s] = HashStripe(row + x0, std::max(0, n));
    }
  }
}

bool RowHashes::SameRow(int y, const RowHashes& other, int otherY) const {
  // Frames cut into different numbers of stripes cannot be compared stripe by stripe, so they
  // count as different. Both row numbers must be in range; they are not checked.
  if (other.stripes != stripes) return false;
  return std::equal(values.begin() + static_cast<std::ptrdiff_t>(y) * stripes,
                    values.begin() + static_cast<std::ptrdiff_t>(y + 1) * stripes,
                    other.values.begin() + static_cast<std::ptrdiff_t>(otherY) * stripes);
}

// Adds the three channels, up to 765 per pixel, where ChannelDifference takes only the largest.
uint64_t RowDifference(const uint32_t* a, const uint32_t* b, int n) {
  uint64_t sum = 0;
  for (int x = 0; x < n; ++x) {
    const uint32_t p = a[x], q = b[x];
    sum += static_cast<uint32_t>(std::abs(static_cast<int>(p & 255) - static_cast<int>(q & 255)) +
                                 std::abs(static_cast<int>((p >> 8) & 255) - static_cast<int>((q >> 8) & 255)) +
                                 std::abs(static_cast<int>((p >> 16) & 255) - static_cast<int>((q >> 16) & 255)));
  }
  return sum;
}

int DifferingPixels(const uint32_t* a, const uint32_t* b, int n, int noise) {
  int count = 0;
  for (int x = 0; x < n; ++x) count += ChannelDifference(a[x], b[x]) > noise;
  return count;
}

TileComparison CompareShifted(const Rows& before, const Rows& after, int shift, int firstRow, int endRow,
                              int noise, int giveUpAbove) {
  TileComparison cmp;
  const int width = after.width;
  // Keeps both y and y + shift inside the range. For rows [0, 100), a shift of 30 compares after's
  // 0 to 69 with before's 30 to 99, and a shift of -30 compares after's 30 to 99 with before's 0
  // to 69. A shift as long as the range leaves no rows, and the result comes back empty with
  // gaveUp false.
  cmp.firstRow = std::max(firstRow, firstRow - shift);
  cmp.endRow = std::max(cmp.firstRow, std::min(endRow, endRow - shift));
  cmp.tilesAcross = (width + kTile - 1) / kTile;
  if (cmp.Rows() == 0) return cmp;
  cmp.firstTileRow = cmp.firstRow / kTile;
  cmp.tileRows = (cmp.endRow - 1) / kTile - cmp.firstTileRow + 1;
  cmp.differing.assign(static_cast<size_t>(cmp.Tiles()), 0);
  // The box starts inside out, left and top at their far ends, so that the first differing tile
  // sets all four sides through min and max.
  cmp.boxLeft = cmp.tilesAcross;
  cmp.boxTop = cmp.firstTileRow + cmp.tileRows;
  std::vector<uint8_t> difference(static_cast<size_t>(width));
  for (int y = cmp.firstRow; y < cmp.endRow; ++y) {
    const uint32_t* a = after.Row(y);
    const uint32_t* b = before.Row(y + shift);
    // Only a shortcut: rows that differ just in their X bytes go on to the channel comparison,
    // which finds no difference.
    if (std::memcmp(a, b, static_cast<size_t>(width) * sizeof(uint32_t)) == 0) continue;
    ChannelDifferences(a, b, width, difference.data());
    const int tileRow = y / kTile;
    uint8_t* flags = &cmp.differing[static_cast<size_t>(tileRow - cmp.firstTileRow) * cmp.tilesAcross];
    for (int tx = 0; tx < cmp.tilesAcross; ++tx) {
      const int x0 = tx * kTile;
      const int x1 = std::min(width, x0 + kTile);
      uint32_t sum = 0;
      uint8_t most = 0;
      for (int x = x0; x < x1; ++x) {
        sum += difference[x];
        most = std::max(most, difference[x]);
      }
      cmp.differenceSum += sum;
      // The flag outlives the row, so a tile is counted once however many of its up to 16 rows
      // differ.
      if (most > noise && !flags[tx]) {
        flags[tx] = 1;
        ++cmp.differingTiles;
        cmp.boxLeft = std::min(cmp.boxLeft, tx);
        cmp.boxRight = std::max(cmp.boxRight, tx + 1);
        cmp.boxTop = std::min(cmp.boxTop, tileRow);
        cmp.boxBottom = std::max(cmp.boxBottom, tileRow + 1);
      }
    }
    // Tested after a whole row, so the count can pass the limit by several tiles. Once gaveUp is
    // set, the sum, flags and box cover only the rows read so far.
    if (cmp.differingTiles > giveUpAbove) {
      cmp.gaveUp = true;
      break;
    }
  }
  if (cmp.differingTiles == 0) cmp.boxLeft = cmp.boxTop = cmp.boxRight = cmp.boxBottom = 0;
  return cmp;
}

std::vector<uint8_t> TexturedTiles(const Rows& rows, int firstRow, int endRow, int noise) {
  const int across = (rows.width + kTile - 1) / kTile;
  if (endRow <= firstRow) return {};
  const int firstTileRow = firstRow / kTile;
  const int down = (endRow - 1) / kTile - firstTileRow + 1;
  std::vector<uint8_t> textured(static_cast<size_t>(across) * down, 0);
  for (int y = firstRow; y < endRow; ++y) {
    const uint32_t* row = rows.Row(y);
    // Pixels are measured against the tile's first pixel within the range: with firstRow = 20,
    // rows 20 to 31 use row 20, not row 16, which lies outside.
    const uint32_t* corner = rows.Row(std::max(firstRow, y - y % kTile));
    uint8_t* flags = &textured[static_cast<size_t>(y / kTile - firstTileRow) * across];
    for (int tx = 0; tx < across; ++tx) {
      if (flags[tx]) continue;
      const int x0 = tx * kTile;
      const int x1 = std::min(rows.width, x0 + kTile);
      const uint32_t first = corner[x0];
      int most = 0;
      for (int x = x0; x < x1; ++x) most = std::max(most, ChannelDifference(row[x], first));
      flags[tx] = most > noise;
    }
  }
  return textured;
}

std::vector<int32_t> RowProfiles(const Rows& rows, int firstRow, int endRow, int blocks) {
  std::vector<int32_t> profiles(static_cast<size_t>(std::max(0, endRow - firstRow)) * blocks, 0);
  // Rounded up so that the blocks cover the whole width; the last ones may be narrower or empty.
  // Ten pixels in 8 blocks make five blocks of 2 and three that stay 0. `blocks` must be positive.
  const int blockWidth = (rows.width + blocks - 1) / blocks;
  for (int y = firstRow; y < endRow; ++y) {
    const uint32_t* row = rows.Row(y);
    int32_t* out = &profiles[static_cast<size_t>(y - firstRow) * blocks];
    for (int b = 0; b < blocks; ++b) {
      const int x0 = b * blockWidth;
      const int x1 = std::min(rows.width, x0 + blockWidth);
      int32_t sum = 0;
      for (int x = x0; x < x1; ++x) sum += Brightness(row[x]);
      out[b] = sum;
    }
  }
  return profiles;
}

}  // namespace stitch
