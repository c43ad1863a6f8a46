// The stitcher against known pages: frames are cut out of a tall picture at
// random offsets (fixed seeds), with still bands and a blinking caret drawn
// over them as a window would, and the tall picture must come back.
#include "stitch/stitcher.h"

#include "picture_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace stitch_test;
using stitch::Axis;
using stitch::FrameOutcome;
using stitch::FrameReport;
using stitch::Stitcher;

enum class Steps {
  Tens,       // tens of rows at a time, now and then a frame that did not move
  Smooth,     // a wheel step of 40 rows caught in three frames, then a repeat
  UpAndDown,  // from the middle up to the top, then down to the end
  Crawl,      // one to six rows at a time
};

// Offsets of the page's first visible row, 0 .. last.
std::vector<int> MakeOffsets(Steps steps, int last, int body, std::mt19937& rng) {
  std::vector<int> offsets;
  auto tens = [&](int from, int to) {
    const int direction = to >= from ? 1 : -1;
    const int least = std::max(1, body / 10), most = std::max(least + 1, body * 2 / 3);
    for (int off = from; off != to;) {
      if (rng() % 5 == 0) offsets.push_back(off);
      const int step = least + static_cast<int>(rng() % static_cast<unsigned>(most - least));
      off = direction > 0 ? std::min(to, off + step) : std::max(to, off - step);
      offsets.push_back(off);
    }
  };
  switch (steps) {
    case Steps::Tens:
      offsets.push_back(0);
      tens(0, last);
      break;
    case Steps::Smooth: {
      const int pattern[] = {7, 13, 20, 0};
      offsets.push_back(0);
      for (int off = 0, i = 0; off < last; ++i) {
        off = std::min(last, off + pattern[i % 4]);
        offsets.push_back(off);
      }
      break;
    }
    case Steps::Crawl:
      offsets.push_back(0);
      for (int off = 0; off < last;) {
        off = std::min(last, off + 1 + static_cast<int>(rng() % 6));
        offsets.push_back(off);
      }
      break;
    case Steps::UpAndDown:
      offsets.push_back(last / 2);
      tens(last / 2, 0);
      tens(0, last);
      break;
  }
  return offsets;
}

struct Scene {
  const char* name;
  Content content;
  Axis scrolled;  // the page scrolls along this axis
  Axis option;    // the stitcher is told this one
  int across;     // frame width (height when horizontal)
  int body;       // page rows (columns) shown between the bands
  int length;     // the page's length along the axis
  int header, footer;
  bool caret;  // blinking in the header band and in the text
  Steps steps;
  int noise;        // anti-aliasing drawn again in every frame, up to this much
  int padding = 32;  // bytes at the end of each frame row
  int blankEnd = 0;  // rows (columns) at the page's end with nothing on them
  int blankTop = 0;  // and at its start
};

// The frames as the stitcher gets them and the picture it must make.
struct Film {
  std::vector<Picture> frames;
  std::vector<int> offsets;
  Picture expected;
};

constexpr uint32_t kCaret = 0xff101010;

// Made along the rows ("tall"): a horizontal scene is the transposed page,
// its frames and the expected picture transposed back.
Film Shoot(const Scene& s, uint32_t seed) {
  const bool horizontal = s.scrolled == Axis::Horizontal;
  std::mt19937 rng(seed);
  const Picture page = MakePage(s.content, horizontal ? s.length : s.across, horizontal ? s.across : s.length, seed);
  Picture tall = horizontal ? Transposed(page) : page;
  FillRect(tall, 0, s.length - s.blankEnd, s.across, s.blankEnd, 0xffffffff);
  FillRect(tall, 0, 0, s.across, s.blankTop, 0xffffffff);
  const Picture head = MakeBand(s.across, std::max(1, s.header), seed + 1);
  const Picture foot = MakeBand(s.across, std::max(1, s.footer), seed + 2);
  Film film;
  film.offsets = MakeOffsets(s.steps, s.length - s.body, s.body, rng);
  const int caretRow = film.offsets[0] + 30;  // in the text the first frame shows
  for (size_t k = 0; k < film.offsets.size(); ++k) {
    const int off = film.offsets[k];
    Picture f = MakePicture(s.across, s.header + s.body + s.footer, 0xff000000, horizontal ? 0 : s.padding);
    CopyRows(head, 0, f, 0, s.header);
    CopyRows(tall, off, f, s.header, s.body);
    CopyRows(foot, 0, f, s.header + s.body, s.footer);
    if (s.caret && k % 2 == 1) {
      FillRect(f, 40, 4, 2, std::min(12, s.header - 4), kCaret);
      const int y = s.header + caretRow - off;
      if (y >= s.header && y + 12 <= s.header + s.body) FillRect(f, 61, y, 2, 12, kCaret);
    }
    if (s.noise) AddEdgeNoise(f, s.noise, rng);
    film.frames.push_back(horizontal ? Transposed(f) : std::move(f));
  }
  const auto [low, high] = std::minmax_element(film.offsets.begin(), film.offsets.end());
  Picture e = MakePicture(s.across, s.header + (*high - *low + s.body) + s.footer);
  CopyRows(head, 0, e, 0, s.header);
  CopyRows(tall, *low, e, s.header, *high - *low + s.body);
  CopyRows(foot, 0, e, e.height - s.footer, s.footer);
  film.expected = horizontal ? Transposed(e) : std::move(e);
  return film;
}

// Every frame moves by what the film says and the picture comes back: the
// kinds of content a scrolling capture meets, each exact but where the
// frames' own pixels wobble.
TEST(Stitcher, RebuildsScrolledPages) {
  const Axis V = Axis::Vertical, H = Axis::Horizontal, E = Axis::Either;
  const Scene scenes[] = {
      {"text", Content::Text, V, V, 320, 240, 2000, 0, 0, false, Steps::Tens, 0},
      {"gradient", Content::Gradient, V, V, 320, 240, 2000, 0, 0, false, Steps::Tens, 0},
      {"photo", Content::Photo, V, V, 320, 240, 2000, 0, 0, false, Steps::Tens, 0},
      {"text and photos, header and footer", Content::Mixed, V, V, 320, 200, 2400, 24, 18, false, Steps::Tens, 0},
      {"blinking caret", Content::Text, V, V, 320, 200, 2000, 24, 18, true, Steps::Tens, 0},
      {"smooth scrolling", Content::Text, V, V, 320, 200, 1200, 24, 18, true, Steps::Smooth, 0},
      // The caret blinks in a blank margin that looks still under the header
      // at first: its rows keep the first frame's pixels once they move.
      {"caret in a blank margin, smooth", Content::Text, V, V, 320, 200, 1200, 24, 18, true, Steps::Smooth, 0, 32,
       0, 50},
      {"smooth scrolling, photo", Content::Photo, V, V, 320, 240, 1200, 0, 0, false, Steps::Smooth, 0},
      // A smooth picture moved by a row or two differs from its old self by
      // less than the noise level.
      {"photo crawling", Content::Photo, V, V, 200, 160, 500, 16, 10, false, Steps::Crawl, 0},
      {"text and photos crawling", Content::Mixed, V, V, 320, 200, 700, 24, 18, false, Steps::Crawl, 0},
      {"scrolled up, then down", Content::Mixed, V, V, 320, 200, 2000, 24, 18, false, Steps::UpAndDown, 0},
      {"horizontal, gutter and scroll bar", Content::Text, H, H, 240, 280, 2400, 30, 12, true, Steps::Tens, 0},
      {"either axis, moved across", Content::Mixed, H, E, 240, 320, 2400, 0, 12, false, Steps::Tens, 0},
      {"either axis, moved down", Content::Text, V, E, 320, 200, 2000, 24, 18, true, Steps::Tens, 0},
      {"rows not 4-byte aligned", Content::Photo, V, V, 200, 160, 900, 16, 10, false, Steps::Tens, 0, 3},
      {"1920x1080", Content::Mixed, V, V, 1920, 1000, 4000, 56, 24, true, Steps::Tens, 0},
      // The last lines of a document (40 rows of them in the last frame) and
      // blank paper below: too few rows moved in both frames to go by, the
      // blank ones below them match too.
      {"a document's end", Content::Text, V, V, 320, 600, 2400, 24, 0, false, Steps::Tens, 0, 32, 560},
      {"a document's end, footer", Content::Text, V, V, 320, 600, 2400, 24, 18, false, Steps::Tens, 0, 32, 560},
      {"a wide page's end", Content::Text, H, H, 240, 600, 3000, 30, 12, false, Steps::Tens, 0, 0, 560},
      {"anti-aliasing drawn again", Content::Text, V, V, 320, 200, 2000, 24, 18, false, Steps::Tens, 6},
      {"anti-aliasing drawn again, smooth", Content::Mixed, V, V, 320, 200, 1200, 24, 18, false, Steps::Smooth,
       6},
  };
  uint32_t seed = 1;
  for (const Scene& s : scenes) {
    SCOPED_TRACE(s.name);
    const Film film = Shoot(s, seed++);
    Stitcher stitcher({s.option});
    const int frameLength = s.header + s.body + s.footer;
    int low = film.offsets[0], high = film.offsets[0];
    for (size_t k = 0; k < film.frames.size(); ++k) {
      SCOPED_TRACE("frame " + std::to_string(k) + " at " + std::to_string(film.offsets[k]));
      const FrameReport report = stitcher.Add(film.frames[k]);
      const int shift = k ? film.offsets[k] - film.offsets[k - 1] : 0;
      low = std::min(low, film.offsets[k]);
      high = std::max(high, film.offsets[k]);
      const FrameOutcome wanted = k == 0       ? FrameOutcome::Started
                                  : shift == 0 ? FrameOutcome::Unchanged
                                               : FrameOutcome::Added;
      ASSERT_EQ(report.outcome, wanted);
      EXPECT_EQ(report.moved, shift != 0);
      EXPECT_EQ(report.shift, shift);
      // Along the axis; while the axis is still open, the frame's height.
      EXPECT_EQ(report.length, report.axis == Axis::Either ? film.frames[k].height : high - low + frameLength);
    }
    EXPECT_EQ(stitcher.StitchAxis(), s.scrolled);
    const Picture result = stitcher.Picture();
    ASSERT_EQ(result.width, film.expected.width);
    ASSERT_EQ(result.height, film.expected.height);
    if (s.noise)
      EXPECT_LE(LargestDifference(result, film.expected), s.noise);
    else
      EXPECT_EQ(DifferingPixels(result, film.expected), 0);
    // A part of it, as the progress display asks for, clipped at the end.
    const platform::Rect part{result.width / 3, result.height / 2, result.width, result.height};
    const Picture crop = stitcher.Crop(part);
    ASSERT_EQ(crop.width, result.width - part.left);
    ASSERT_EQ(crop.height, result.height - part.top);
    long differing = 0;
    for (int y = 0; y < crop.height; ++y)
      for (int x = 0; x < crop.width; ++x)
        differing += Pixel(crop, x, y) != Pixel(result, part.left + x, part.top + y);
    EXPECT_EQ(differing, 0);
  }
}

// An animation or a video is told, with where it is, and the tall picture
// keeps it once, as the first frame showed it, instead of a new copy with
// every frame.
TEST(Stitcher, ToldWhereContentChangesByItself) {
  struct Case {
    const char* name;
    bool scrolls;
    bool withPage;  // the area moves with the page (else it stays on the screen)
  };
  const Case cases[] = {
      {"a video in the page", true, true},
      {"a video fixed on the screen", true, false},
      {"a page standing still", false, true},
  };
  constexpr int kWidth = 320, kHeader = 20, kBody = 220, kLength = 1400;
  constexpr int kAreaX = 150, kAreaY = 60, kAreaW = 96, kAreaH = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture page = MakePage(Content::Text, kWidth, kLength, 7);
    const Picture head = MakeBand(kWidth, kHeader, 8);
    std::vector<int> offsets;
    for (int k = 0, off = 0; k < 12; ++k, off += c.scrolls ? (k < 6 ? 12 : 40) : 0) offsets.push_back(off);
    Picture expected = MakePicture(kWidth, kHeader + offsets.back() + kBody);
    CopyRows(head, 0, expected, 0, kHeader);
    CopyRows(page, 0, expected, kHeader, offsets.back() + kBody);

    Stitcher stitcher;
    int told = 0;
    for (size_t k = 0; k < offsets.size(); ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      Picture f = MakePicture(kWidth, kHeader + kBody);
      CopyRows(head, 0, f, 0, kHeader);
      CopyRows(page, offsets[k], f, kHeader, kBody);
      const Picture video = MakePage(Content::Photo, kAreaW, kAreaH, 100 + static_cast<uint32_t>(k));
      const int areaY = kHeader + kAreaY - (c.withPage ? offsets[k] : 0);
      for (int y = 0; y < kAreaH; ++y)
        for (int x = 0; x < kAreaW; ++x)
          if (areaY + y >= kHeader && areaY + y < f.height) Pixel(f, kAreaX + x, areaY + y) = Pixel(video, x, y);
      if (k == 0)
        for (int y = 0; y < kAreaH; ++y)
          for (int x = 0; x < kAreaW; ++x) Pixel(expected, kAreaX + x, kHeader + kAreaY + y) = Pixel(video, x, y);

      const FrameReport report = stitcher.Add(f);
      if (k == 0) continue;
      const int shift = offsets[k] - offsets[k - 1];
      ASSERT_TRUE(report.outcome == FrameOutcome::ChangesByItself || report.outcome == FrameOutcome::Added)
          << static_cast<int>(report.outcome);
      EXPECT_EQ(report.moved, shift != 0);
      EXPECT_EQ(report.shift, shift);
      // The frames in which the area stays in view both before and after.
      const bool inView = areaY >= kHeader + shift;
      if (inView) {
        EXPECT_EQ(report.outcome, FrameOutcome::ChangesByItself);
      }
      if (report.outcome == FrameOutcome::ChangesByItself) {
        ++told;
        const platform::Rect& a = report.changingArea;
        EXPECT_TRUE(a.left < kAreaX + kAreaW && a.right() > kAreaX && a.top < areaY + kAreaH && a.bottom() > areaY)
            << a.left << "," << a.top << " " << a.width << "x" << a.height;
        EXPECT_LE(a.width * a.height, 4 * kAreaW * kAreaH);
      }
    }
    EXPECT_GE(told, 3);
    EXPECT_EQ(DifferingPixels(stitcher.Picture(), expected), 0);
  }
}

// A frame that shares nothing with the last one stitched (the user scrolled
// past a whole frame between two grabs, or another picture) is told and left
// out; the next frames that overlap the last stitched one go on from there.
TEST(Stitcher, LeavesOutFramesThatMatchNowhere) {
  const Picture page = MakePage(Content::Mixed, 320, 3000, 11);
  auto cut = [&](int off) {
    Picture f = MakePicture(320, 200);
    CopyRows(page, off, f, 0, 200);
    return f;
  };
  struct Case {
    const char* name;
    Picture intruder;
  };
  const Case cases[] = {
      {"far below", cut(2400)},
      {"far above", cut(0)},
      {"another picture", MakePage(Content::Photo, 320, 200, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stitcher stitcher;
    for (int off : {900, 950, 1000}) ASSERT_NE(stitcher.Add(cut(off)).outcome, FrameOutcome::NoMatch);
    const FrameReport jump = stitcher.Add(c.intruder);
    EXPECT_EQ(jump.outcome, FrameOutcome::NoMatch);
    EXPECT_FALSE(jump.moved);
    EXPECT_EQ(jump.length, 300);
    const FrameReport next = stitcher.Add(cut(1030));
    EXPECT_EQ(next.outcome, FrameOutcome::Added);
    EXPECT_EQ(next.shift, 30);
    Picture expected = MakePicture(320, 330);
    CopyRows(page, 900, expected, 0, 330);
    EXPECT_EQ(DifferingPixels(stitcher.Picture(), expected), 0);
  }
}

// The tall picture stops at the length limit, the footer still at its end.
TEST(Stitcher, StopsAtTheLengthLimit) {
  const Picture page = MakePage(Content::Text, 320, 3000, 21);
  const Picture head = MakeBand(320, 20, 22), foot = MakeBand(320, 16, 23);
  auto frame = [&](int off) {
    Picture f = MakePicture(320, 236);
    CopyRows(head, 0, f, 0, 20);
    CopyRows(page, off, f, 20, 200);
    CopyRows(foot, 0, f, 220, 16);
    return f;
  };
  Stitcher stitcher({Axis::Vertical, 1000});
  FrameReport report;
  int off = 0;
  for (; off <= 2800 && report.outcome != FrameOutcome::LimitReached; off += 90) report = stitcher.Add(frame(off));
  EXPECT_EQ(report.outcome, FrameOutcome::LimitReached);
  EXPECT_TRUE(report.moved);
  EXPECT_EQ(report.length, 1000);
  EXPECT_TRUE(stitcher.Finished());
  const FrameReport after = stitcher.Add(frame(off));
  EXPECT_EQ(after.outcome, FrameOutcome::LimitReached);
  EXPECT_FALSE(after.moved);
  EXPECT_EQ(after.length, 1000);

  Picture expected = MakePicture(320, 1000);
  CopyRows(head, 0, expected, 0, 20);
  CopyRows(page, 0, expected, 20, 1000 - 20 - 16);
  CopyRows(foot, 0, expected, 1000 - 16, 16);
  EXPECT_EQ(DifferingPixels(stitcher.Picture(), expected), 0);
}

TEST(Stitcher, LeavesOutFramesOfAnotherSize) {
  Stitcher stitcher;
  const Picture page = MakePage(Content::Text, 200, 400, 31);
  EXPECT_EQ(stitcher.Add(page).outcome, FrameOutcome::Started);
  for (const Picture& other : {MakePicture(199, 400), MakePicture(200, 401), Picture{}}) {
    const FrameReport report = stitcher.Add(other);
    EXPECT_EQ(report.outcome, FrameOutcome::SizeChanged);
    EXPECT_EQ(report.length, 400);
  }
  EXPECT_EQ(stitcher.Add(page).outcome, FrameOutcome::Unchanged);
}

// Areas of any shape down to a pixel, with frames of other sizes among them,
// each axis and limits down to a row: a picture of consistent size comes
// out, and its parts stay inside it.
TEST(Stitcher, TakesAreasOfAnyShape) {
  std::mt19937 rng(5);
  const Content kinds[] = {Content::Text, Content::Gradient, Content::Photo, Content::Mixed};
  for (int trial = 0; trial < 300; ++trial) {
    const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
    const Picture page = MakePage(kinds[rng() % 4], w, 4 * h + 50, static_cast<uint32_t>(rng()));
    stitch::StitchOptions options;
    options.axis = static_cast<Axis>(rng() % 3);
    options.lengthLimit = 1 + static_cast<int>(rng() % 300);
    Stitcher stitcher(options);
    for (int k = 0, off = 0; k < 12; ++k) {
      off = std::clamp(off + static_cast<int>(rng() % 21) - 8, 0, page.height - h);
      Picture f = MakePicture(w, h);
      CopyRows(page, off, f, 0, h);
      if (rng() % 5 == 0) f = MakePicture(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 40));
      const FrameReport report = stitcher.Add(f);
      ASSERT_GT(stitcher.Width(), 0);
      ASSERT_GT(stitcher.Height(), 0);
      ASSERT_LE(report.length, options.lengthLimit);
      ASSERT_EQ(report.length, stitcher.StitchAxis() == Axis::Horizontal ? stitcher.Width() : stitcher.Height());
      const Picture whole = stitcher.Picture();
      ASSERT_EQ(whole.width, stitcher.Width());
      ASSERT_EQ(whole.height, stitcher.Height());
      const platform::Rect part{static_cast<int>(rng() % 50) - 10, static_cast<int>(rng() % 50) - 10,
                                static_cast<int>(rng() % 60), static_cast<int>(rng() % 60)};
      const Picture crop = stitcher.Crop(part);
      ASSERT_LE(crop.width, whole.width);
      ASSERT_LE(crop.height, whole.height);
    }
  }
}

// A caret blinking on a page that repeats itself (the same lines twice, as
// in a listing or a table) moves nothing: the repeated lines match each
// other at a shift, but none of the rows that changed moves with them.
TEST(Stitcher, CaretOnRepeatedContentMovesNothing) {
  for (Axis axis : {Axis::Vertical, Axis::Either}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (axis == Axis::Either ? ", either axis" : ""));
      Picture page = MakePage(Content::Text, 320, 264, seed);
      CopyRows(page, 22, page, 22 + 100, 80);
      Picture caret = page;
      FillRect(caret, 200 + static_cast<int>(seed) * 9, 222, 2, 12, kCaret);
      Stitcher stitcher({axis});
      stitcher.Add(page);
      for (const Picture* frame : std::vector<const Picture*>{&caret, &page, &caret}) {
        const FrameReport report = stitcher.Add(*frame);
        EXPECT_EQ(report.outcome, FrameOutcome::Unchanged);
        EXPECT_EQ(report.length, 264);
      }
    }
  }
}

// The automatic mode's "has the picture settled" question.
TEST(SameContent, AllowsACaretAndNoiseButNotAMove) {
  const Picture page = MakePage(Content::Text, 320, 400, 41);
  Picture caret = page, noisy = page, moved = MakePicture(320, 400), video = page;
  FillRect(caret, 100, 100, 2, 14, kCaret);
  std::mt19937 rng(42);
  AddEdgeNoise(noisy, 6, rng);
  CopyRows(page, 1, moved, 0, 399);
  CopyRows(page, 399, moved, 399, 1);
  FillRect(video, 40, 40, 120, 80, 0xff3060a0);
  struct Case {
    const char* name;
    const Picture& other;
    bool same;
  };
  const Case cases[] = {{"itself", page, true},          {"a caret", caret, true},
                        {"anti-aliasing", noisy, true},  {"one row moved", moved, false},
                        {"a video", video, false},       {"another size", MakePicture(320, 399), false}};
  for (const Case& c : cases) EXPECT_EQ(stitch::SameContent(page, c.other), c.same) << c.name;
}

}  // namespace
