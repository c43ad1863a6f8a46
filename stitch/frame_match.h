// How one grabbed frame relates to the one before it: how far its content
// moved along the rows, which rows at the top and bottom stayed put (fixed
// headers, footers, toolbars), and where content changed by itself.
#pragma once

#include "platform/screen.h"
#include "stitch/frame_view.h"
#include "stitch/row_compare.h"

namespace stitch {

struct FrameMatch {
  enum class Kind {
    Same,     // nothing moved (content may have changed by itself: changesByItself)
    Moved,    // the content between the still bands moved by `shift` rows
    NoMatch,  // no shift explains the frame: a jump past the frame, or it all changed
  };
  Kind kind = Kind::NoMatch;
  // After's row y shows what before's row y + shift showed: > 0 when the
  // content moved up (scrolled towards the end).
  int shift = 0;
  // Rows at the top and the bottom that stayed put (but for a caret's worth
  // of pixels): a fixed header and footer, or blank paper alike in both.
  int header = 0, footer = 0;
  // Apart from the moved or still content, an area larger than a caret
  // differs: an animation or a video. In after's coordinates.
  bool changesByItself = false;
  platform::Rect changingArea;
};

// At most this many differing tiles are a caret, a blinking dot or a few
// pixels of noise above the level: they neither hide a match nor are told.
constexpr int kSmallChangeTiles = 6;

// `before` and `after` have the same size; `noise` is the largest channel
// difference that still counts as the same colour.
FrameMatch MatchFrames(const Rows& before, const RowHashes& beforeHashes, const Rows& after,
                       const RowHashes& afterHashes, int noise);

}  // namespace stitch
