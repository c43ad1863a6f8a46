// Turning a screen picture into what the text engine reads best: one grey
// byte per pixel, dark text on a light ground, scaled up so that the small
// letters of a desktop's interface reach the sizes the engine was trained on.
// Pure functions: no engine, no window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace recognize {

// One byte per pixel, 0 black, 255 white, rows packed (stride = width).
struct GreyPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Luma of each pixel (ITU-R BT.601 weights) of a B, G, R, X picture.
GreyPicture ToGrey(const platform::Picture& picture);

// What the picture's own histogram says about its text.
struct InkAnalysis {
  // The ground's grey level: the median, since letters cover less of a
  // selection than the space around them.
  uint8_t background = 255;
  // Pixels that differ from the ground by more than kInkContrast, lighter
  // and darker than it.
  size_t lighterPixels = 0, darkerPixels = 0;
  // Nothing stands out from the ground: there is nothing to read.
  bool Blank() const { return lighterPixels + darkerPixels == 0; }
  // Most of what stands out is lighter than the ground: a dark theme.
  bool LightOnDark() const { return lighterPixels > darkerPixels; }
};
constexpr int kInkContrast = 40;
InkAnalysis AnalyseInk(const GreyPicture& picture);

void Invert(GreyPicture& picture);

// 2, or 1 when the picture scaled twice would pass kMaxScaledPixels (a
// whole 4K screen): the engine's time and memory grow with the area.
constexpr int64_t kMaxScaledPixels = 36'000'000;
int UpscaleFactor(int width, int height);

// Bilinear scaling by a whole factor (1 gives a copy).
GreyPicture ScaleUp(const GreyPicture& picture, int factor);

// A border of `level` around the picture: a selection drawn tight around its
// text would otherwise cut the engine's view of the first and last letters.
GreyPicture Pad(const GreyPicture& picture, int border, uint8_t level);

// The whole preparation: grey, inverted when light on dark, scaled, padded.
struct PreparedPicture {
  GreyPicture grey;
  int scale = 1;
  bool inverted = false;
  bool blank = false;  // nothing to read; `grey` is left empty
};
constexpr int kPadding = 12;  // pixels, after scaling
PreparedPicture PrepareForRecognition(const platform::Picture& picture);

}  // namespace recognize
