#include "stitch/frame_match.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace stitch {
namespace {

// A stripe hash found more often than this in the frame before is blank or
// repeated (a margin, an empty line): it says nothing about the shift.
constexpr int kMaxRepeats = 4;
// Shifts tried from the hashes' votes, and from the brightness profiles when
// no hashed row matched well.
constexpr int kHashCandidates = 3;
constexpr int kProfileCandidates = 3;
// A shift found by so many exactly matching stripes is trusted without
// asking whether the matching part holds anything but one colour.
constexpr int kTrustedVotes = 4;
// Tiles of more than one colour that must match for a shift no hash
// vouched for, and, doubled, where content changed by itself.
constexpr int kInformative = 4;

// A row differing from its old self in no more pixels than this still
// counts as still: a caret or a small clock in a toolbar.
int RowTolerance(int width) { return std::max(2, width / 32); }

// Fewer rows than this in common say too little to stitch by.
int MinOverlap(int height) { return std::max(8, height / 16); }

struct Candidate {
  int shift = 0;
  int votes = 0;
  int header = 0, footer = 0;  // the still bands it was compared between
  // Compared in tiles: the rows that moved in both frames.
  TileComparison cmp;
  // Rows in common at the shift: those compared, and those beside a still
  // band that match (rows of a band itself, or of blank paper beyond the
  // end of a document that looks alike in both frames).
  int commonRows = 0;
};

enum class Verdict { Rejected, WithChange, Clean };

class Matcher {
 public:
  Matcher(const Rows& before, const RowHashes& beforeHashes, const Rows& after, const RowHashes& afterHashes,
          int noise)
      : before(before),
        beforeHashes(beforeHashes),
        after(after),
        afterHashes(afterHashes),
        noise(noise),
        height(after.height) {}

  FrameMatch Match();

 private:
  bool RowsAlike(int afterY, int beforeY) const {
    return afterHashes.SameRow(afterY, beforeHashes, beforeY) ||
           DifferingPixels(after.Row(afterY), before.Row(beforeY), after.width, noise) <= RowTolerance(after.width);
  }
  int FindStillBands(int tolerance, bool identicalOnly);
  std::vector<std::pair<int, int>> HashVotes() const;
  std::vector<int> ProfileShifts() const;
  Candidate Evaluate(int shift, int votes, int giveUpAbove) const;
  int MatchedTexturedTiles(const TileComparison& cmp) const;
  Verdict Judge(const Candidate& c) const;
  bool Better(const Candidate& a, Verdict va, const Candidate& b, Verdict vb) const;

  const Rows& before;
  const RowHashes& beforeHashes;
  const Rows& after;
  const RowHashes& afterHashes;
  const int noise;
  const int height;
  int top = 0, end = 0;  // the rows between the still bands
};

// The rows at the top and the bottom that did not change, but for up to
// `tolerance` pixels each and a caret's worth of tiles in all (or, with
// `identicalOnly`, not at all); returns the tiles in which they differ.
int Matcher::FindStillBands(int tolerance, bool identicalOnly) {
  const int tilesAcross = (after.width + kTile - 1) / kTile;
  std::vector<uint8_t> tiles(static_cast<size_t>(tilesAcross) * ((height + kTile - 1) / kTile), 0);
  std::vector<int> marked;
  int differing = 0;
  auto still = [&](int y) {
    if (afterHashes.SameRow(y, beforeHashes, y)) return true;
    if (identicalOnly) return false;
    const uint32_t* a = after.Row(y);
    const uint32_t* b = before.Row(y);
    if (DifferingPixels(a, b, after.width, noise) > tolerance) return false;
    marked.clear();
    for (int x = 0; x < after.width; ++x) {
      const size_t tile = static_cast<size_t>(y / kTile) * tilesAcross + x / kTile;
      if (!tiles[tile] && DifferingPixels(a + x, b + x, 1, noise)) {
        tiles[tile] = 1;
        marked.push_back(static_cast<int>(tile));
      }
    }
    if (differing + static_cast<int>(marked.size()) > kSmallChangeTiles) {
      for (int tile : marked) tiles[static_cast<size_t>(tile)] = 0;
      return false;
    }
    differing += static_cast<int>(marked.size());
    return true;
  };
  top = 0;
  while (top < height && still(top)) ++top;
  end = height;
  while (end > top && still(end - 1)) --end;
  return differing;
}

// Shifts and their votes, most votes first: every stripe of after whose hash
// is found a few times at most in before votes for the shifts that would
// bring those rows together. Rows of still bands vote for no shift at all.
std::vector<std::pair<int, int>> Matcher::HashVotes() const {
  const int minOverlap = MinOverlap(height);
  const int stripes = afterHashes.Stripes();
  struct Entry {
    uint64_t hash;
    int stripe, row;
    bool operator<(const Entry& o) const { return stripe != o.stripe ? stripe < o.stripe : hash < o.hash; }
  };
  std::vector<Entry> entries;
  entries.reserve(static_cast<size_t>(height) * stripes);
  for (int y = 0; y < height; ++y)
    for (int s = 0; s < stripes; ++s) entries.push_back({beforeHashes.At(y, s), s, y});
  std::sort(entries.begin(), entries.end());
  std::vector<int> votes(static_cast<size_t>(2 * height + 1), 0);
  for (int y = 0; y < height; ++y) {
    for (int s = 0; s < stripes; ++s) {
      const Entry key{afterHashes.At(y, s), s, 0};
      auto range = std::equal_range(entries.begin(), entries.end(), key);
      if (range.first == range.second || range.second - range.first > kMaxRepeats) continue;
      for (auto e = range.first; e != range.second; ++e) {
        const int shift = e->row - y;
        if (shift != 0 && std::abs(shift) <= height - minOverlap) ++votes[shift + height];
      }
    }
  }
  std::vector<std::pair<int, int>> best;
  for (int i = 0; i < static_cast<int>(votes.size()); ++i)
    if (votes[i] >= 2) best.emplace_back(i - height, votes[i]);
  std::sort(best.begin(), best.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : std::abs(a.first) < std::abs(b.first);
  });
  if (best.size() > kHashCandidates) best.resize(kHashCandidates);
  return best;
}

// For content no row of which matches exactly: the shifts at which the rows'
// brightness, summed in blocks across, differs least (local minima, best
// first), with at least an eighth of the rows between the still bands
// overlapping.
std::vector<int> Matcher::ProfileShifts() const {
  const int length = end - top;
  const int minOverlap = std::max(8, length / 8);
  if (length <= minOverlap) return {};
  const int blocks = std::clamp(after.width / 64, 1, 16);
  const std::vector<int32_t> a = RowProfiles(after, top, end, blocks);
  const std::vector<int32_t> b = RowProfiles(before, top, end, blocks);
  const int step = length > 256 ? 2 : 1;
  const int range = length - minOverlap;
  std::vector<double> cost(static_cast<size_t>(2 * range + 1));
  for (int shift = -range; shift <= range; ++shift) {
    const int y0 = std::max(0, -shift), y1 = length - std::max(0, shift);
    int64_t sum = 0;
    int rows = 0;
    for (int y = y0; y < y1; y += step, ++rows) {
      const int32_t* pa = &a[static_cast<size_t>(y) * blocks];
      const int32_t* pb = &b[static_cast<size_t>(y + shift) * blocks];
      int32_t rowSum = 0;
      for (int k = 0; k < blocks; ++k) rowSum += std::abs(pa[k] - pb[k]);
      sum += rowSum;
    }
    cost[shift + range] = static_cast<double>(sum) / std::max(1, rows);
  }
  std::vector<int> minima;
  for (int i = 0; i < static_cast<int>(cost.size()); ++i) {
    const bool left = i == 0 || cost[i] <= cost[i - 1];
    const bool right = i + 1 == static_cast<int>(cost.size()) || cost[i] < cost[i + 1];
    if (left && right && i != range) minima.push_back(i);
  }
  std::sort(minima.begin(), minima.end(), [&](int x, int y) { return cost[x] < cost[y]; });
  // Each with the shifts a row either side: the sums blur by a row or so.
  std::vector<int> shifts;
  for (size_t i = 0; i < minima.size() && i < kProfileCandidates; ++i)
    for (int near : {0, -1, 1}) {
      const int shift = minima[i] - range + near;
      if (shift != 0 && std::abs(shift) <= range && std::find(shifts.begin(), shifts.end(), shift) == shifts.end())
        shifts.push_back(shift);
    }
  return shifts;
}

// The still frame is compared whole: its still rows count as matching
// content. A moved one is compared in tiles where both frames' rows moved;
// where one of the two rows lies in a still band (a fixed header or footer
// does not move with the content), a row that matches counts as common
// content and one that does not is passed over.
Candidate Matcher::Evaluate(int shift, int votes, int giveUpAbove) const {
  Candidate c;
  c.shift = shift;
  c.votes = votes;
  c.header = top;
  c.footer = height - end;
  if (shift == 0) {
    c.cmp = CompareShifted(before, after, 0, 0, height, noise, giveUpAbove);
    c.commonRows = height;
    return c;
  }
  c.cmp = CompareShifted(before, after, shift, top, end, noise, giveUpAbove);
  c.commonRows = c.cmp.Rows();
  for (int y = std::max(0, -shift); y < std::min(height, height - shift); ++y) {
    if (y >= c.cmp.firstRow && y < c.cmp.endRow) continue;
    c.commonRows += RowsAlike(y, y + shift);
  }
  return c;
}

int Matcher::MatchedTexturedTiles(const TileComparison& cmp) const {
  const std::vector<uint8_t> textured = TexturedTiles(after, cmp.firstRow, cmp.endRow, noise);
  int matched = 0;
  for (size_t i = 0; i < textured.size(); ++i) matched += textured[i] && !cmp.differing[i];
  return matched;
}

Verdict Matcher::Judge(const Candidate& c) const {
  const TileComparison& cmp = c.cmp;
  if (cmp.gaveUp) return Verdict::Rejected;
  if (c.shift == 0) {
    // Still: a caret blinked, even on an empty page.
    if (cmp.differingTiles <= kSmallChangeTiles) return Verdict::Clean;
  } else {
    if (c.commonRows < MinOverlap(height)) return Verdict::Rejected;
    if (cmp.differingTiles <= kSmallChangeTiles) {
      // A caret among plenty of content that agrees; a match over nothing
      // but one colour (or only beside the bands) could be any shift.
      if (cmp.Rows() == 0) return Verdict::Rejected;
      if (cmp.differingTiles == 0 && c.votes >= kTrustedVotes) return Verdict::Clean;
      const int matched = MatchedTexturedTiles(cmp);
      return matched >= std::max(kInformative, 4 * cmp.differingTiles) ? Verdict::Clean : Verdict::Rejected;
    }
  }
  // Content changed by itself only when it is one part of the frame and more
  // of the rest matches than differs; a wrong shift differs all over.
  if (cmp.BoxTiles() * 2 > cmp.Tiles()) return Verdict::Rejected;
  const int matched = MatchedTexturedTiles(cmp);
  return matched >= std::max(2 * kInformative, cmp.differingTiles) ? Verdict::WithChange : Verdict::Rejected;
}

// Clean before changed; among clean ones the smaller mean difference (noise
// and gradients match one row off too), then more votes, then the shorter
// shift; among changed ones the smaller part that differs.
bool Matcher::Better(const Candidate& a, Verdict va, const Candidate& b, Verdict vb) const {
  if (va != vb) return va > vb;
  if (va == Verdict::Clean) {
    auto mean = [&](const Candidate& c) {
      return c.cmp.Rows() ? static_cast<double>(c.cmp.differenceSum) / (static_cast<double>(c.cmp.Rows()) * after.width)
                          : 0.0;
    };
    const double ma = mean(a), mb = mean(b);
    if (ma != mb) return ma < mb;
    if (a.votes != b.votes) return a.votes > b.votes;
    return std::abs(a.shift) < std::abs(b.shift);
  }
  return static_cast<double>(a.cmp.differingTiles) / a.cmp.Tiles() <
         static_cast<double>(b.cmp.differingTiles) / b.cmp.Tiles();
}

FrameMatch Matcher::Match() {
  FrameMatch match;
  bool identical = true;
  for (int y = 0; y < height && identical; ++y) identical = afterHashes.SameRow(y, beforeHashes, y);
  if (identical) {
    match.kind = FrameMatch::Kind::Same;
    match.header = height;
    return match;
  }
  // The rows that did not move. Rows that differ a little each still count
  // as still, as long as the differences add up to a caret's worth (a
  // caret in a toolbar). That may take in content that moved but that the
  // noise level hides (a smooth picture moved by a row) or that is sparse
  // (the ends of a few lines): unless a shift explains the frame cleanly with
  // those bands, the shifts are tried again with only identical rows still.
  FindStillBands(RowTolerance(after.width), false);
  if (top == height) FindStillBands(0, true);
  const std::vector<std::pair<int, int>> votes = HashVotes();

  bool found = false;
  Candidate best;
  Verdict bestVerdict = Verdict::Rejected;
  auto consider = [&](Candidate c) {
    const Verdict v = Judge(c);
    if (v != Verdict::Rejected && (!found || Better(c, v, best, bestVerdict))) {
      best = std::move(c);
      bestVerdict = v;
      found = true;
    }
  };
  // Exact over a good part of the frame: no other shift can do better.
  auto exact = [&] {
    return found && best.cmp.differingTiles == 0 && best.cmp.differenceSum == 0 &&
           best.cmp.Rows() >= MinOverlap(height);
  };
  // Once a clean match is in hand the others can only win by being clean too.
  const int tilesAcross = (after.width + kTile - 1) / kTile;
  auto giveUpAbove = [&](int rows) {
    return bestVerdict == Verdict::Clean ? kSmallChangeTiles : tilesAcross * ((rows + kTile - 1) / kTile + 1) / 2;
  };
  auto tryShifts = [&] {
    std::vector<int> tried;
    for (const auto& [shift, count] : votes) {
      tried.push_back(shift);
      consider(Evaluate(shift, count, giveUpAbove(height - std::abs(shift))));
      if (exact()) return;
    }
    if (bestVerdict == Verdict::Clean) return;
    for (int shift : ProfileShifts())
      if (std::find(tried.begin(), tried.end(), shift) == tried.end())
        consider(Evaluate(shift, 0, giveUpAbove(height - std::abs(shift))));
  };

  tryShifts();
  // Standing still is compared over the whole frame, whatever the bands.
  if (!exact()) consider(Evaluate(0, 0, giveUpAbove(height)));
  if (bestVerdict != Verdict::Clean || best.shift == 0) {
    const int tolerantTop = top, tolerantEnd = end;
    FindStillBands(0, true);
    if (top != tolerantTop || end != tolerantEnd) tryShifts();
  }
  match.header = top;
  match.footer = height - end;
  if (!found) return match;

  match.kind = best.shift == 0 ? FrameMatch::Kind::Same : FrameMatch::Kind::Moved;
  match.shift = best.shift;
  match.header = best.header;
  match.footer = best.footer;
  if (bestVerdict == Verdict::WithChange) {
    match.changesByItself = true;
    const int left = best.cmp.boxLeft * kTile, topPx = best.cmp.boxTop * kTile;
    match.changingArea = {left, topPx, std::min(after.width, best.cmp.boxRight * kTile) - left,
                          std::min(height, best.cmp.boxBottom * kTile) - topPx};
  }
  return match;
}

}  // namespace

FrameMatch MatchFrames(const Rows& before, const RowHashes& beforeHashes, const Rows& after,
                       const RowHashes& afterHashes, int noise) {
  return Matcher(before, beforeHashes, after, afterHashes, noise).Match();
}

}  // namespace stitch
