// The scrolling capture's stitcher: fed one grab of the picked area after
// another while the content scrolls, it keeps one tall picture of everything
// that went past.
//
// - Rows that stay put at the top and the bottom of the area (a fixed header,
//   a footer, a toolbar) are kept once: at the top and the bottom of the tall
//   picture.
// - The content between them is matched row by row: rows that match exactly
//   vote by their hashes for a shift, rows' brightness profiles propose
//   shifts where nothing matches exactly, and every shift is confirmed over
//   the rows in common in tiles. A blinking caret (a small area that
//   differs), a frame caught half way through a smooth scroll, one that
//   shows nothing new, and anti-aliasing that changes slightly from grab to
//   grab do not break the match.
// - Content that changes by itself (an animation, a video) is told, not
//   stitched in again and again; a frame that matches nowhere (a jump
//   larger than the area) is told and left out.
// - Every pixel of the tall picture comes from the first frame that showed
//   it between the still bands; the header from the top-most frame, the
//   footer from the bottom-most one.
//
// The automatic mode (scroll a step, wait for SameContent, Add, stop once a
// frame no longer moved) and the manual mode (Add every grab at the screen's
// rate) feed it alike. Not thread-safe: one thread at a time, the caller's
// lock around Add() and the picture calls when they run on different threads.
#pragma once

#include "platform/screen.h"
#include "stitch/frame_view.h"

#include <memory>

namespace stitch {

enum class Axis {
  Vertical,
  Horizontal,
  Either,  // the first frame that moves decides
};

struct StitchOptions {
  Axis axis = Axis::Vertical;
  // The tall picture's longest side along the axis, in pixels.
  int lengthLimit = 30000;
  // A colour channel differing by this much or less counts as the same
  // (anti-aliasing and dithering that change between grabs).
  int noise = 16;
};

enum class FrameOutcome {
  Started,          // the first frame: the tall picture begins with it
  Added,            // the content moved by `shift`; what came into view was added
  Unchanged,        // the content did not move: nothing to add (the end of the page
                    // once scrolling no longer moves it)
  ChangesByItself,  // part of the content changes by itself (an animation, a
                    // video) at `changingArea`; stitched when `moved`
  NoMatch,          // the frame shares no content with the last one stitched
                    // (a jump larger than the area): left out
  SizeChanged,      // the frame is not the first frame's size: left out
  LimitReached,     // the tall picture reached the length limit: it ends here
};

struct FrameReport {
  FrameOutcome outcome = FrameOutcome::NoMatch;
  // The content moved and the frame was stitched in.
  bool moved = false;
  // Pixels the content moved along the axis since the last frame stitched:
  // > 0 towards the end (scrolled down or right), < 0 back.
  int shift = 0;
  // The tall picture's height (width when horizontal) so far; the frame's
  // height while the axis is Either.
  int length = 0;
  // The axis stitched along; Either until a frame has moved.
  Axis axis = Axis::Either;
  // Where the content changed by itself, in the frame's coordinates.
  platform::Rect changingArea;
};

class Stitcher {
 public:
  explicit Stitcher(const StitchOptions& options = {});
  ~Stitcher();
  Stitcher(Stitcher&&) noexcept;
  Stitcher& operator=(Stitcher&&) noexcept;

  // Stitches the next grab. The frame's pixels are copied when kept.
  FrameReport Add(const FrameView& frame);

  // The tall picture so far: its size, the whole of it, or a part (clipped
  // to it), for the progress display.
  int Width() const;
  int Height() const;
  platform::Picture Picture() const;
  platform::Picture Crop(const platform::Rect& area) const;

  Axis StitchAxis() const;
  // The length limit was reached: later frames are left out.
  bool Finished() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl;
};

// The two grabs show the same content but for a caret-sized area and noise:
// the picture has settled after a scroll step. False when their sizes differ.
bool SameContent(const FrameView& a, const FrameView& b, int noise = 16);

}  // namespace stitch
