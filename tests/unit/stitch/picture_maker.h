// Known pictures for the stitcher's tests and benchmark: pages of the kinds
// a scrolling capture meets (text, gradients, photographs, both mixed), the
// bands a window keeps still over them, and frames cut out of them as a
// scrolled window shows them.
#pragma once

#include "platform/screen.h"

#include <cstdint>
#include <random>

namespace stitch_test {

using platform::Picture;

enum class Content { Text, Gradient, Photo, Mixed };
const char* ContentName(Content content);

// 32-bit B, G, R, X pixels (X = 0xff), rows `padding` bytes longer than the
// pixels, as grabs are.
Picture MakePicture(int width, int height, uint32_t fill = 0xffffffff, int padding = 0);
// Pictures whose rows are 4-byte aligned only.
inline uint32_t& Pixel(Picture& p, int x, int y) { return reinterpret_cast<uint32_t*>(p.Row(y))[x]; }
inline uint32_t Pixel(const Picture& p, int x, int y) {
  return reinterpret_cast<const uint32_t*>(p.Row(y))[x];
}

// A page of the kind: text in lines of glyphs drawn from a small font (so
// that letters and blank lines repeat), smooth gradients, a photograph-like
// picture of several scales of noise, or text with photographs among it.
Picture MakePage(Content content, int width, int height, uint32_t seed);
// A toolbar or status bar: a plain background with icons and a label.
Picture MakeBand(int width, int height, uint32_t seed);

void FillRect(Picture& p, int left, int top, int width, int height, uint32_t colour);
// Copies `rows` rows of `from` starting at `fromTop` to `to` at `toTop`.
void CopyRows(const Picture& from, int fromTop, Picture& to, int toTop, int rows);
Picture Transposed(const Picture& p);
// The noise of anti-aliasing drawn again: every pixel where the colour
// changes to the right moves by up to `amplitude` in each channel.
void AddEdgeNoise(Picture& p, int amplitude, std::mt19937& rng);
// Pixels differing in a colour channel; -1 when the sizes differ.
long DifferingPixels(const Picture& a, const Picture& b);
// The largest channel difference; -1 when the sizes differ.
int LargestDifference(const Picture& a, const Picture& b);

}  // namespace stitch_test
