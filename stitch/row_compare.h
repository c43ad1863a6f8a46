// Comparing the rows of two frames: hashes to find rows that match exactly,
// per-pixel differences that allow for a noise level, tiles that say where
// two frames differ, and brightness profiles for content that never matches
// exactly (anti-aliasing re-rendered between grabs).
#pragma once

#include "stitch/frame_view.h"

#include <cstdint>
#include <vector>

namespace stitch {

// The colour channels (B, G, R) of a pixel; the X byte is never compared.
constexpr uint32_t kColourMask = 0x00ffffff;

// Each row hashed in a few stripes across its width. A row matches another
// by stripes: one whose stripe changed (a caret in it, a fixed panel beside
// the scrolled part) still matches by its other stripes.
class RowHashes {
 public:
  RowHashes() = default;
  explicit RowHashes(const Rows& rows);

  int Height() const { return height; }
  int Stripes() const { return stripes; }
  uint64_t At(int y, int stripe) const { return values[static_cast<size_t>(y) * stripes + stripe]; }
  // Every stripe of row `y` equals the other's row `otherY`.
  bool SameRow(int y, const RowHashes& other, int otherY) const;

 private:
  int height = 0, stripes = 0;
  std::vector<uint64_t> values;
};

// Width of the stripes of a row `width` pixels wide: at most eight stripes,
// none narrower than 32 pixels.
int StripeWidth(int width);

// The channel differences of `n` pixels, summed.
uint64_t RowDifference(const uint32_t* a, const uint32_t* b, int n);

// How many of `n` pixels differ by more than `noise` in some colour channel.
int DifferingPixels(const uint32_t* a, const uint32_t* b, int n, int noise);

// Square tiles in which two frames are compared.
constexpr int kTile = 16;

// `after` compared with `before` at a shift: after's row y against before's
// row y + shift, for the rows y of [firstRow, endRow) whose partner lies in
// the same range. Tiles are after's, kTile pixels square, counted from its
// top-left corner; a tile differs when one of its pixels differs by more than
// the noise level.
struct TileComparison {
  int firstRow = 0, endRow = 0;  // after's rows compared
  int tilesAcross = 0;
  int firstTileRow = 0, tileRows = 0;
  std::vector<uint8_t> differing;  // per tile of the rows compared, 1: differs
  int differingTiles = 0;
  // The differing tiles' bounding box, in tiles (empty when none differ).
  int boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
  uint64_t differenceSum = 0;  // channel differences summed over the rows compared
  bool gaveUp = false;         // stopped early: more tiles differed than asked for

  int Rows() const { return endRow - firstRow; }
  int Tiles() const { return tilesAcross * tileRows; }
  int BoxTiles() const { return (boxRight - boxLeft) * (boxBottom - boxTop); }
};

// Stops as soon as more than `giveUpAbove` tiles differ.
TileComparison CompareShifted(const Rows& before, const Rows& after, int shift, int firstRow, int endRow,
                              int noise, int giveUpAbove);

// Per tile of `rows` in the tile rows that [firstRow, endRow) touches (kTile
// square from the top-left corner, row by row): 1 when its pixels in those
// rows have more than one colour, so that a match there says something.
std::vector<uint8_t> TexturedTiles(const Rows& rows, int firstRow, int endRow, int noise);

// Per row of [firstRow, endRow), the brightness summed over `blocks` blocks
// across the width: blocks values per row.
std::vector<int32_t> RowProfiles(const Rows& rows, int firstRow, int endRow, int blocks);

}  // namespace stitch
