/*
 * Builds repeatable synthetic pictures and gives the tests the means to cut, disturb and compare
 * them. MakePage seeds one generator, starts from a white picture and passes both to the drawing
 * helpers, which write into it in place. The order of draws from that generator is part of the
 * result: one draw more or less changes everything random after it, and so the pages the tests'
 * fixed seeds give. Most helpers go through Pixel, while MakePicture and CopyRows work on bytes
 * and so also take rows of an odd stride.
 */
#include "picture_maker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace stitch_test {
namespace {

constexpr uint32_t kInk = 0xff202428, kEdge = 0xff9aa0a8, kPaper = 0xffffffff;

// Clamps instead of wrapping, so a photo channel of 2 with a grain of -4 becomes 0, not a bright
// 254.
uint32_t Colour(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return 0xff000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// A font of 40 glyphs, 7 x 9 pixels, drawn at random once per seed.
using Glyph = std::array<uint8_t, 9>;
std::vector<Glyph> MakeFont(std::mt19937& rng) {
  std::vector<Glyph> font(40);
  for (Glyph& g : font)
    for (uint8_t& row : g) row = static_cast<uint8_t>(rng() & 0x7f);
  // The mask leaves bit 7 clear, so a glyph's last column always counts as having nothing to its
  // right.
  return font;
}

void DrawGlyph(Picture& p, const Glyph& g, int left, int top) {
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 7; ++x) {
      const int px = left + x, py = top + y;
      // Stops one column early because an ink pixel may also write its grey edge at px + 1.
      if (px < 0 || py < 0 || px + 1 >= p.width || py >= p.height) continue;
      if (g[y] >> x & 1) {
        Pixel(p, px, py) = kInk;
        // One grey pixel to the right: the glyph's anti-aliased edge.
        if (!(g[y] >> (x + 1) & 1)) Pixel(p, px + 1, py) = kEdge;
      }
    }
}

void DrawText(Picture& p, std::mt19937& rng) {
  const std::vector<Glyph> font = MakeFont(rng);
  // A glyph is 7 wide plus one column of edge, which just fills the advance of 8; its 9 rows leave
  // 7 empty ones in a line of 16.
  constexpr int kLine = 16, kAdvance = 8, kMargin = 12;
  bool blank = false;
  for (int top = 6; top + 9 < p.height; top += kLine) {
    // A blank line between paragraphs, never two: a blank stretch taller
    // than the overlap of two frames would leave nothing to match.
    blank = !blank && rng() % 7 == 0;
    // One skipped line leaves at least 7 + 16 = 23 rows without ink.
    if (blank) continue;
    // Justified paragraphs: most lines run to the right margin, the last
    // one of a paragraph ends anywhere.
    const int lineEnd = rng() % 4 ? p.width - kMargin
                                  : kMargin + static_cast<int>(rng() % static_cast<unsigned>(std::max(1, p.width - 2 * kMargin)));
    for (int x = kMargin; x + kAdvance < lineEnd;) {
      const int word = 2 + static_cast<int>(rng() % 8);
      for (int i = 0; i < word && x + kAdvance < lineEnd; ++i, x += kAdvance)
        DrawGlyph(p, font[rng() % font.size()], x, top);
      x += 6;
    }
  }
}

// Takes no generator, so gradient pages of one size are the same for every seed. The 8192 keeps
// the green term from going negative down to row 8192.
void DrawGradient(Picture& p) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      Pixel(p, x, y) = Colour((x + 2 * y) / 4 % 256, (3 * x - y + 8192) / 6 % 256,
                              128 + static_cast<int>(100 * std::sin(x / 40.0 + y / 90.0)));
}

// Bilinear noise at a few scales, and a little per pixel: no two rows alike,
// smooth areas beside busy ones, as in a photograph.
void DrawPhoto(Picture& p, int left, int top, int width, int height, std::mt19937& rng) {
  std::vector<float> sum(static_cast<size_t>(width) * height * 3, 0.f);
  for (int cell : {97, 23, 6}) {
    // Two more than the whole cells, so that the right and lower neighbours read below exist even
    // at the last pixel: for width 100 and cell 97, x = 99 lies in cell 1 and reads points 1 and 2
    // of 3.
    const int gw = width / cell + 2, gh = height / cell + 2;
    for (int c = 0; c < 3; ++c) {
      std::vector<float> grid(static_cast<size_t>(gw) * gh);
      // The cells add up to 126, so the three layers weigh 97/126, 23/126 and 6/126 and their sum
      // stays below 255; change the cells and the divisor must follow.
      for (float& v : grid) v = static_cast<float>(rng() % 1000) / 1000.f * 255.f * cell / 126.f;
      for (int y = 0; y < height; ++y) {
        const float fy = static_cast<float>(y) / cell;
        const int gy = static_cast<int>(fy);
        const float ty = fy - gy;
        for (int x = 0; x < width; ++x) {
          const float fx = static_cast<float>(x) / cell;
          const int gx = static_cast<int>(fx);
          const float tx = fx - gx;
          const float* g0 = &grid[static_cast<size_t>(gy) * gw + gx];
          const float* g1 = g0 + gw;
          sum[(static_cast<size_t>(y) * width + x) * 3 + c] +=
              (g0[0] * (1 - tx) + g0[1] * tx) * (1 - ty) + (g1[0] * (1 - tx) + g1[1] * tx) * ty;
        }
      }
    }
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float* s = &sum[(static_cast<size_t>(y) * width + x) * 3];
      const int grain = static_cast<int>(rng() % 9) - 4;
      // Nothing is clipped here: the caller must keep the whole rectangle inside the picture.
      Pixel(p, left + x, top + y) = Colour(static_cast<int>(s[0]) + grain, static_cast<int>(s[1]) + grain,
                                           static_cast<int>(s[2]) + grain);
    }
}

}  // namespace

const char* ContentName(Content content) {
  switch (content) {
    case Content::Text: return "text";
    case Content::Gradient: return "gradient";
    case Content::Photo: return "photo";
    case Content::Mixed: return "text and photos";
  }
  return "?";
}

Picture MakePicture(int width, int height, uint32_t fill, int padding) {
  Picture p;
  p.width = width;
  p.height = height;
  p.stride = width * 4 + padding;
  // Padding bytes stay zero, as only the pixels are filled below.
  p.pixels.assign(static_cast<size_t>(p.stride) * height, 0);
  // Byte by byte: rows of an odd stride are not 4-byte aligned.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::memcpy(p.Row(y) + 4 * x, &fill, 4);
  return p;
}

Picture MakePage(Content content, int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  Picture p = MakePicture(width, height, kPaper);
  switch (content) {
    case Content::Text:
      DrawText(p, rng);
      break;
    case Content::Gradient:
      DrawGradient(p);
      break;
    case Content::Photo:
      DrawPhoto(p, 0, 0, width, height, rng);
      break;
    case Content::Mixed: {
      DrawText(p, rng);
      // At width 320 this gives photos of 106 x 70, at rows 90, 300 and so on, with the left edge
      // between 12 and 201. A page 24 wide or less gets w <= 0 and no photo.
      const int w = std::min(width - 24, std::max(width / 3, 48)), h = std::max(40, w * 2 / 3);
      for (int top = 90; w > 0 && top + h < height; top += 3 * h)
        DrawPhoto(p, 12 + static_cast<int>(rng() % static_cast<unsigned>(std::max(1, width - w - 24))), top, w,
                  h, rng);
      break;
    }
  }
  return p;
}

Picture MakeBand(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  Picture p = MakePicture(width, height, Colour(224, 226, 230));
  for (int x = 6; x + 16 < width; x += 28)
    FillRect(p, x, std::max(0, height / 2 - 6), 14, std::min(12, height),
             Colour(static_cast<int>(rng() % 200), static_cast<int>(rng() % 200), static_cast<int>(rng() % 200)));
  // Drawn last, so in a band one row high it covers the icons.
  FillRect(p, 0, height - 1, width, 1, Colour(150, 150, 160));
  return p;
}

// Clips to the picture, so an empty or outlying rectangle draws nothing and callers can pass a
// height of 0.
void FillRect(Picture& p, int left, int top, int width, int height, uint32_t colour) {
  for (int y = std::max(0, top); y < std::min(p.height, top + height); ++y)
    for (int x = std::max(0, left); x < std::min(p.width, left + width); ++x) Pixel(p, x, y) = colour;
}

// Copies the width of the source without its padding, so strides may differ, but the target must
// be at least as wide and both row ranges must exist. Within one picture the ranges must not
// overlap, because of memcpy.
void CopyRows(const Picture& from, int fromTop, Picture& to, int toTop, int rows) {
  for (int i = 0; i < rows; ++i)
    std::memcpy(to.Row(toTop + i), from.Row(fromTop + i), static_cast<size_t>(from.width) * 4);
}

Picture Transposed(const Picture& p) {
  Picture t = MakePicture(p.height, p.width);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) Pixel(t, y, x) = Pixel(p, x, y);
  return t;
}

void AddEdgeNoise(Picture& p, int amplitude, std::mt19937& rng) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x + 1 < p.width; ++x) {
      uint32_t& px = Pixel(p, x, y);
      // Going left to right, the neighbour still has its old colour, so noise just added never
      // makes a new edge. The last column has no neighbour and stays as it is.
      if (px == Pixel(p, x + 1, y)) continue;
      uint32_t out = 0xff000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        // An amplitude of 6 draws 0 to 12 and takes off 6, giving -6 to 6; clamping can only
        // shrink the change.
        const int v = static_cast<int>(px >> shift & 255) +
                      static_cast<int>(rng() % static_cast<unsigned>(2 * amplitude + 1)) - amplitude;
        out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
      }
      px = out;
    }
}

long DifferingPixels(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  long count = 0;
  // The mask drops the X byte, which holds no colour.
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) count += (Pixel(a, x, y) & 0xffffff) != (Pixel(b, x, y) & 0xffffff);
  return count;
}

// The -1 would pass a check for "at most n", so compare the sizes before using it that way.
int LargestDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int most = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(static_cast<int>(Pixel(a, x, y) >> shift & 255) -
                                       static_cast<int>(Pixel(b, x, y) >> shift & 255)));
  return most;
}

}  // namespace stitch_test
