/*
 * Turns a colour picture into the grey one the text engine is given. The steps build on each
 * other: the grey levels yield a histogram, the histogram tells the ground from the ink, and that
 * decides whether to stop, to invert and which level the border gets. Scaling and padding make new
 * pictures, while inverting changes the one it is given.
 */
#include "recognize/picture_preparation.h"

#include <algorithm>
#include <array>

namespace recognize {

GreyPicture ToGrey(const platform::Picture& picture) {
  GreyPicture grey;
  if (picture.width <= 0 || picture.height <= 0) return grey;
  grey.width = picture.width;
  grey.height = picture.height;
  grey.pixels.resize(static_cast<size_t>(grey.width) * grey.height);
  uint8_t* out = grey.pixels.data();
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.Row(y);
    // The weights add up to 256, so the shift by 8 divides them out and the 128 rounds: white
    // gives (255 * 256 + 128) >> 8 = 255.
    for (int x = 0; x < picture.width; ++x, row += 4) {
      *out++ = static_cast<uint8_t>((29 * row[0] + 150 * row[1] + 77 * row[2] + 128) >> 8);
    }
  }
  return grey;
}

InkAnalysis AnalyseInk(const GreyPicture& picture) {
  InkAnalysis ink;
  if (picture.pixels.empty()) return ink;
  std::array<size_t, 256> histogram{};
  for (uint8_t v : picture.pixels) ++histogram[v];
  const size_t half = picture.pixels.size() / 2;
  size_t seen = 0;
  int median = 0;
  // Stops at the first level where the running count passes half. With 4 of 10 pixels at 0 and 6
  // at 255, no lower level does, and the loop ends at 255.
  for (; median < 255; ++median) {
    seen += histogram[median];
    if (seen > half) break;
  }
  ink.background = static_cast<uint8_t>(median);
  for (int v = 0; v < 256; ++v) {
    // With a ground of 30, only levels above 70 count as lighter and none can count as darker.
    if (v > median + kInkContrast) ink.lighterPixels += histogram[v];
    if (v < median - kInkContrast) ink.darkerPixels += histogram[v];
  }
  return ink;
}

void Invert(GreyPicture& picture) {
  for (uint8_t& v : picture.pixels) v = static_cast<uint8_t>(255 - v);
}

int UpscaleFactor(int width, int height) {
  // Multiplied in 64 bits so that a large picture cannot overflow. 3840 x 2160 gives 33,177,600
  // and is still doubled; above 9,000,000 source pixels the factor is 1.
  const int64_t scaled = int64_t{width} * height * 4;
  return scaled > kMaxScaledPixels ? 1 : 2;
}

GreyPicture ScaleUp(const GreyPicture& picture, int factor) {
  if (factor <= 1 || picture.pixels.empty()) return picture;
  GreyPicture out;
  out.width = picture.width * factor;
  out.height = picture.height * factor;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  // Source coordinates of each target pixel's centre, in 1/256 steps: the
  // target pixel x samples the source at (x + 0.5) / factor - 0.5.
  auto source = [factor](int i, int limit, int& index, int& weight) {
    // At factor 2 the targets 1, 2 and 3 get 64, 192 and 320: index 0 with weight 64, index 0 with
    // 192, index 1 with 64. Target 0 gets -64 and takes the first pixel as it is.
    const int pos = ((2 * i + 1) * 256) / (2 * factor) - 128;
    if (pos <= 0) {
      index = 0, weight = 0;
    } else {
      index = std::min(pos >> 8, limit - 1);
      weight = index == limit - 1 ? 0 : pos & 255;
    }
  };
  std::vector<int> xIndex(out.width), xWeight(out.width);
  for (int x = 0; x < out.width; ++x) source(x, picture.width, xIndex[x], xWeight[x]);
  uint8_t* dst = out.pixels.data();
  for (int y = 0; y < out.height; ++y) {
    int y0, wy;
    source(y, picture.height, y0, wy);
    const int y1 = std::min(y0 + 1, picture.height - 1);
    const uint8_t* r0 = picture.pixels.data() + static_cast<size_t>(y0) * picture.width;
    const uint8_t* r1 = picture.pixels.data() + static_cast<size_t>(y1) * picture.width;
    for (int x = 0; x < out.width; ++x) {
      const int x0 = xIndex[x], wx = xWeight[x];
      const int x1 = std::min(x0 + 1, picture.width - 1);
      // Each pair of weights adds up to 256, so after both directions the sum is 65536 times the
      // grey level, which the final shift takes out.
      const int top = r0[x0] * (256 - wx) + r0[x1] * wx;
      const int bottom = r1[x0] * (256 - wx) + r1[x1] * wx;
      *dst++ = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + (1 << 15)) >> 16);
    }
  }
  return out;
}

GreyPicture Pad(const GreyPicture& picture, int border, uint8_t level) {
  GreyPicture out;
  out.width = picture.width + 2 * border;
  out.height = picture.height + 2 * border;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, level);
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(picture.pixels.data() + static_cast<size_t>(y) * picture.width, picture.width,
                out.pixels.data() + static_cast<size_t>(y + border) * out.width + border);
  }
  return out;
}

PreparedPicture PrepareForRecognition(const platform::Picture& picture) {
  PreparedPicture prepared;
  GreyPicture grey = ToGrey(picture);
  const InkAnalysis ink = AnalyseInk(grey);
  if (grey.pixels.empty() || ink.Blank()) {
    prepared.blank = true;
    return prepared;
  }
  uint8_t ground = ink.background;
  if (ink.LightOnDark()) {
    Invert(grey);
    // The ground turns with the picture, 30 becoming 225, so that the border matches it.
    ground = static_cast<uint8_t>(255 - ground);
    prepared.inverted = true;
  }
  prepared.scale = UpscaleFactor(grey.width, grey.height);
  // Padding comes last so that the border is not scaled: 100 x 20 at factor 2 becomes 224 x 64.
  prepared.grey = Pad(ScaleUp(grey, prepared.scale), kPadding, ground);
  return prepared;
}

}  // namespace recognize
