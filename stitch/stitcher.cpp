#include "stitch/stitcher.h"

#include "stitch/frame_match.h"
#include "stitch/row_compare.h"
#include "stitch/row_store.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace stitch {
namespace {

struct StoredFrame {
  OwnedRows rows;
  RowHashes hashes;
};

// A frame looked at but not yet stitched in.
struct Examined {
  bool first = false;
  bool sizeChanged = false;
  RowHashes hashes;
  FrameMatch match;
};

// Stitches along the rows of the frames it is given (the horizontal axis is
// fed transposed frames). Positions are rows of the scrolled content, the
// first frame's top row being 0.
class AxisStitcher {
 public:
  AxisStitcher(int lengthLimit, int noise) : lengthLimit(lengthLimit), noise(noise) {}

  bool Finished() const { return finished; }
  int Length() const { return viewEnd - viewTop; }
  int Width() const { return width; }

  Examined Examine(const Rows& frame) const {
    Examined e;
    if (!ref) {
      e.first = true;
      return e;
    }
    if (frame.width != width || frame.height != height) {
      e.sizeChanged = true;
      return e;
    }
    if (finished) return e;
    e.hashes = RowHashes(frame);
    e.match = MatchFrames(ref->rows.View(), ref->hashes, frame, e.hashes, noise);
    return e;
  }

  // `owned`: the frame's rows when the caller made them (taken over if kept).
  FrameReport Apply(const Rows& frame, OwnedRows* owned, Examined&& e) {
    FrameReport report;
    if (e.first) {
      Begin(Keep(frame, owned, RowHashes(frame)));
      report.outcome = FrameOutcome::Started;
    } else if (e.sizeChanged) {
      report.outcome = FrameOutcome::SizeChanged;
    } else if (finished) {
      report.outcome = FrameOutcome::LimitReached;
    } else if (e.match.kind == FrameMatch::Kind::NoMatch) {
      report.outcome = FrameOutcome::NoMatch;
    } else if (e.match.kind == FrameMatch::Kind::Same) {
      report.outcome = e.match.changesByItself ? FrameOutcome::ChangesByItself : FrameOutcome::Unchanged;
    } else {
      report.moved = true;
      report.shift = e.match.shift;
      Advance(Keep(frame, owned, std::move(e.hashes)), e.match);
      report.outcome = finished                   ? FrameOutcome::LimitReached
                       : e.match.changesByItself ? FrameOutcome::ChangesByItself
                                                 : FrameOutcome::Added;
    }
    if (e.match.changesByItself) report.changingArea = e.match.changingArea;
    report.length = Length();
    return report;
  }

  // Row i of the tall picture so far: the header from the top-most frame,
  // the footer from the bottom-most one, the stitched rows between, and where
  // none were stitched (bands that stopped being still) the extreme frames'.
  const uint32_t* ResultRow(int i) const {
    const int length = Length();
    if (i < header) return topFrame->rows.View().Row(i);
    if (i >= length - footer) return bottomFrame->rows.View().Row(height - (length - i));
    const int r = viewTop + i;
    if (!canvas.Empty() && r >= canvas.Top() && r < canvas.End()) return canvas.Row(r);
    if (canvas.Empty() || r < canvas.Top()) return topFrame->rows.View().Row(std::clamp(r - topPos, 0, height - 1));
    return bottomFrame->rows.View().Row(std::clamp(r - bottomPos, 0, height - 1));
  }

 private:
  static std::shared_ptr<const StoredFrame> Keep(const Rows& frame, OwnedRows* owned, RowHashes hashes) {
    auto stored = std::make_shared<StoredFrame>();
    stored->rows = owned ? std::move(*owned) : CopyRows(frame);
    stored->hashes = std::move(hashes);
    return stored;
  }

  void Begin(std::shared_ptr<const StoredFrame> frame) {
    width = frame->rows.width;
    height = frame->rows.height;
    ref = topFrame = bottomFrame = std::move(frame);
    refPos = topPos = bottomPos = 0;
    viewTop = 0;
    viewEnd = std::min(height, lengthLimit);
    header = footer = 0;
    canvas = RowStore(width);
    finished = height >= lengthLimit;
  }

  void Advance(std::shared_ptr<const StoredFrame> frame, const FrameMatch& match) {
    const int pos = refPos + match.shift;
    StitchRows(*frame, pos, match.header, match.footer);
    header = match.header;
    footer = match.footer;
    int newTop = std::min(viewTop, pos), newEnd = std::max(viewEnd, pos + height);
    if (newEnd - newTop > lengthLimit) {
      if (match.shift > 0)
        newEnd = newTop + lengthLimit;
      else
        newTop = newEnd - lengthLimit;
      finished = true;
    }
    viewTop = newTop;
    viewEnd = newEnd;
    if (pos < topPos) {
      topFrame = frame;
      topPos = pos;
    }
    if (pos > bottomPos) {
      bottomFrame = frame;
      bottomPos = pos;
    }
    ref = std::move(frame);
    refPos = pos;
  }

  // Adds the rows between the still bands (`newHeader`, `newFooter`) of the
  // last frame and of `frame` at `pos` that are not stitched yet. Rows the
  // tall picture already shows keep their pixels (they came from the top- or
  // bottom-most frame while they lay in a band); of the others, the last
  // frame's go first, so that every row is as the first frame to show it
  // between the bands showed it.
  void StitchRows(const StoredFrame& frame, int pos, int newHeader, int newFooter) {
    const Rows last = ref->rows.View(), next = frame.rows.View();
    const Rows top = topFrame->rows.View(), bottom = bottomFrame->rows.View();
    // Shown (rows above the stitched ones from the top-most frame, as header
    // or content, and below them from the bottom-most), and between the bands
    // as now known (the first frame's header and footer were shown as
    // content before anything moved).
    auto keep = [&](int r, int framePos) {
      return r >= viewTop && r < viewEnd && r - framePos >= newHeader && r - framePos < height - newFooter;
    };
    auto fresh = [&](int r) {
      if (r >= refPos + newHeader && r < refPos + height - newFooter) return last.Row(r - refPos);
      if (r >= pos + newHeader && r < pos + height - newFooter) return next.Row(r - pos);
      if (r >= refPos && r < refPos + height) return last.Row(r - refPos);
      return next.Row(std::clamp(r - pos, 0, height - 1));
    };
    const int from = std::min(refPos, pos) + newHeader;
    const int to = std::max(refPos, pos) + height - newFooter;
    if (canvas.Empty()) canvas.Start(from);
    for (int r = canvas.End(); r < to; ++r) canvas.Append(keep(r, bottomPos) ? bottom.Row(r - bottomPos) : fresh(r));
    for (int r = canvas.Top() - 1; r >= from; --r) canvas.Prepend(keep(r, topPos) ? top.Row(r - topPos) : fresh(r));
  }

  const int lengthLimit;
  const int noise;
  int width = 0, height = 0;
  std::shared_ptr<const StoredFrame> ref, topFrame, bottomFrame;
  int refPos = 0, topPos = 0, bottomPos = 0;
  int viewTop = 0, viewEnd = 0;  // the content rows the tall picture spans
  int header = 0, footer = 0;    // the still bands of the last move
  RowStore canvas;
  bool finished = false;
};

}  // namespace

class Stitcher::Impl {
 public:
  explicit Impl(const StitchOptions& options) : axis(options.axis) {
    if (axis != Axis::Horizontal) vertical.emplace(options.lengthLimit, options.noise);
    if (axis != Axis::Vertical) horizontal.emplace(options.lengthLimit, options.noise);
  }

  FrameReport Add(const FrameView& view) {
    OwnedRows unaligned;
    const Rows frame = AsRows(view, unaligned);
    if (view.Empty()) {
      FrameReport report;
      report.outcome = FrameOutcome::SizeChanged;
      report.length = Length();
      report.axis = axis;
      return report;
    }
    std::optional<Examined> v, h;
    OwnedRows transposed;
    if (vertical) v = vertical->Examine(frame);
    if (horizontal) {
      transposed = TransposeRows(frame);
      h = horizontal->Examine(transposed.View());
    }
    if (axis == Axis::Either) {
      // The first move decides, the vertical one when both moved cleanly.
      const bool vMoved = v->match.kind == FrameMatch::Kind::Moved;
      const bool hMoved = h->match.kind == FrameMatch::Kind::Moved;
      const bool hBetter = hMoved && (!vMoved || (v->match.changesByItself && !h->match.changesByItself));
      if (hBetter) {
        axis = Axis::Horizontal;
        vertical.reset();
      } else if (vMoved) {
        axis = Axis::Vertical;
        horizontal.reset();
      } else {
        // Undecided: both keep the frame alike (the first) or leave it.
        FrameReport report = vertical->Apply(frame, unaligned.pixels.empty() ? nullptr : &unaligned, std::move(*v));
        horizontal->Apply(transposed.View(), &transposed, std::move(*h));
        report.axis = axis;
        return report;
      }
    }
    FrameReport report;
    if (axis == Axis::Vertical) {
      report = vertical->Apply(frame, unaligned.pixels.empty() ? nullptr : &unaligned, std::move(*v));
    } else {
      report = horizontal->Apply(transposed.View(), &transposed, std::move(*h));
      report.changingArea = {report.changingArea.top, report.changingArea.left, report.changingArea.height,
                             report.changingArea.width};
    }
    report.axis = axis;
    return report;
  }

  const AxisStitcher& Active() const { return vertical ? *vertical : *horizontal; }
  int Length() const { return Active().Length(); }
  int Width() const { return axis == Axis::Horizontal ? Active().Length() : Active().Width(); }
  int Height() const { return axis == Axis::Horizontal ? Active().Width() : Active().Length(); }

  platform::Picture Crop(const platform::Rect& wanted) const {
    platform::Picture out;
    const int left = std::max(0, wanted.left), top = std::max(0, wanted.top);
    const int right = std::min(Width(), wanted.right()), bottom = std::min(Height(), wanted.bottom());
    if (right <= left || bottom <= top) return out;
    out.width = right - left;
    out.height = bottom - top;
    out.stride = out.width * 4;
    out.pixels.resize(static_cast<size_t>(out.stride) * out.height);
    const AxisStitcher& active = Active();
    if (axis != Axis::Horizontal) {
      for (int y = top; y < bottom; ++y)
        std::memcpy(out.Row(y - top), active.ResultRow(y) + left, static_cast<size_t>(out.stride));
      return out;
    }
    // The stitched rows are the picture's columns: turned in blocks of
    // columns, so that the picture's rows are written a run at a time.
    constexpr int kBlock = 32;
    const uint32_t* columns[kBlock];
    for (int x0 = left; x0 < right; x0 += kBlock) {
      const int n = std::min(kBlock, right - x0);
      for (int i = 0; i < n; ++i) columns[i] = active.ResultRow(x0 + i);
      for (int y = top; y < bottom; ++y) {
        uint8_t* row = out.Row(y - top) + static_cast<size_t>(x0 - left) * 4;
        for (int i = 0; i < n; ++i) std::memcpy(row + 4 * i, columns[i] + y, 4);
      }
    }
    return out;
  }

  Axis axis;
  std::optional<AxisStitcher> vertical, horizontal;
};

Stitcher::Stitcher(const StitchOptions& options) : impl(std::make_unique<Impl>(options)) {}
Stitcher::~Stitcher() = default;
Stitcher::Stitcher(Stitcher&&) noexcept = default;
Stitcher& Stitcher::operator=(Stitcher&&) noexcept = default;

FrameReport Stitcher::Add(const FrameView& frame) { return impl->Add(frame); }
int Stitcher::Width() const { return impl->Width(); }
int Stitcher::Height() const { return impl->Height(); }
platform::Picture Stitcher::Picture() const { return impl->Crop({0, 0, Width(), Height()}); }
platform::Picture Stitcher::Crop(const platform::Rect& area) const { return impl->Crop(area); }
Axis Stitcher::StitchAxis() const { return impl->axis; }
bool Stitcher::Finished() const { return impl->Active().Finished(); }

bool SameContent(const FrameView& a, const FrameView& b, int noise) {
  if (a.Empty() || b.Empty() || a.width != b.width || a.height != b.height) return false;
  OwnedRows storageA, storageB;
  const Rows ra = AsRows(a, storageA), rb = AsRows(b, storageB);
  const TileComparison cmp = CompareShifted(ra, rb, 0, 0, ra.height, noise, kSmallChangeTiles);
  return !cmp.gaveUp;
}

}  // namespace stitch
