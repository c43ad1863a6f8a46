// A synthetic desktop for tests and benchmarks of the animation output: what
// people record as GIFs (an application window with a gradient title bar, a
// side bar with coloured icons, a document of text lines and pictures that
// scrolls, a status bar with a blinking cursor), drawn as B, G, R, X
// pixels; and the structural similarity (SSIM) of two such pictures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testsupport {

class UiScene {
 public:
  UiScene(int width, int height, int scrollPerTick = 3)
      : width_(width), height_(height), scroll_(scrollPerTick) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return width_ * 4; }

  // The picture at `tick`; `hue` turns every colour of the document round
  // the colour wheel (0-359), so a test can change the whole palette.
  void Draw(int tick, std::vector<uint8_t>& bgrx, int hue = 0) const {
    DrawScrolled(tick, tick * scroll_, bgrx, hue);
  }

  // The picture at `tick` with the document scrolled by `scrolled` pixels.
  void DrawScrolled(int tick, int scrolled, std::vector<uint8_t>& bgrx, int hue = 0) const {
    bgrx.assign(size_t(width_) * height_ * 4, 0);
    const int side = std::max(16, width_ / 5);
    const int titleH = 28, statusH = 22;
    std::vector<float> cover(static_cast<size_t>(width_));
    for (int y = 0; y < height_; ++y) {
      uint8_t* row = bgrx.data() + size_t(y) * width_ * 4;
      if (y < titleH) {
        TextRow(-1, y - 8, 12, 260, cover);
        for (int x = 0; x < width_; ++x) {
          float t = float(x) / float(width_);
          Put(row, x, Mix(Lerp({30, 60, 120}, {90, 140, 210}, t), {250, 250, 250}, cover[x]));
        }
      } else if (y >= height_ - statusH) {
        TextRow(-2, y - (height_ - statusH) - 5, 12, width_ / 3, cover);
        // A text cursor that blinks: on for 5 ticks, off for 5.
        const bool cursorOn = (tick / 5) % 2 == 0;
        const int cursorX = width_ / 3 + 20;
        for (int x = 0; x < width_; ++x) {
          Rgb c = Mix({228, 228, 232}, {60, 60, 60}, cover[x]);
          if (cursorOn && x >= cursorX && x < cursorX + 2 && y >= height_ - statusH + 4 &&
              y < height_ - 4)
            c = {20, 20, 20};
          Put(row, x, c);
        }
      } else {
        const int docY = y - titleH;
        // Side bar: a warm gradient with icons and their labels.
        for (int x = 0; x < side && x < width_; ++x) {
          float t = float(docY) / float(height_ - titleH - statusH);
          Rgb c = Lerp({250, 160, 60}, {120, 50, 160}, t);
          const int slot = docY % 40, icon = docY / 40;
          if (slot >= 8 && slot < 32 && x >= 8 && x < 32)
            c = Hue(float(icon * 37 % 360), 0.8f, 0.9f);
          Put(row, x, c);
        }
        // The document, scrolled by `tick` steps.
        const int v = docY + scrolled;
        const int section = v % 360;
        const int line = v / 18, inLine = v % 18;
        const int x0 = side + 40;
        TextRow(line, inLine - 4, 10, width_ - x0 - 40, cover, x0);
        const Rgb paper = Lerp({255, 255, 255}, {222, 228, 240}, float(v % 400) / 400.0f);
        const Rgb ink = line % 10 == 0 ? Rgb{20, 60, 160} : Rgb{40, 40, 40};
        const int imageW = std::max(8, (width_ - x0) / 2);
        for (int x = side; x < width_; ++x) {
          Rgb c;
          if (section >= 200 && section < 330 && x >= x0 && x < x0 + imageW) {
            // A picture in the document: a smooth sweep of hues.
            float across = float(x - x0) / float(imageW);
            float down = float(section - 200) / 130.0f;
            c = Hue(across * 300.0f + float(hue), 0.3f + 0.6f * down, 0.95f - 0.35f * down);
          } else {
            c = Mix(paper, ink, section >= 200 && section < 330 ? 0.0f : cover[x]);
            if (hue) c = Turn(c, hue);
          }
          Put(row, x, c);
        }
      }
    }
  }

 private:
  struct Rgb {
    float r, g, b;
  };
  static Rgb Lerp(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
  }
  static Rgb Mix(Rgb paper, Rgb ink, float cover) { return Lerp(paper, ink, cover); }
  static Rgb Hue(float h, float s, float v) {
    h = std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f) / 60.0f;
    const float c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1)), m = v - c;
    Rgb rgb = h < 1   ? Rgb{c, x, 0}
              : h < 2 ? Rgb{x, c, 0}
              : h < 3 ? Rgb{0, c, x}
              : h < 4 ? Rgb{0, x, c}
              : h < 5 ? Rgb{x, 0, c}
                      : Rgb{c, 0, x};
    return {(rgb.r + m) * 255, (rgb.g + m) * 255, (rgb.b + m) * 255};
  }
  // The colour turned round the wheel by `degrees`, its lightness kept.
  static Rgb Turn(Rgb c, int degrees) {
    const float a = float(degrees) * 3.14159265f / 180.0f, cosA = std::cos(a), sinA = std::sin(a);
    const float k = 1.0f / 3.0f, s = std::sqrt(k);
    auto turn = [&](float x, float y, float z) {
      return x * (cosA + (1 - cosA) * k) + y * (k * (1 - cosA) - s * sinA) +
             z * (k * (1 - cosA) + s * sinA);
    };
    return {turn(c.r, c.g, c.b), turn(c.g, c.b, c.r), turn(c.b, c.r, c.g)};
  }
  static void Put(uint8_t* row, int x, Rgb c) {
    auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    row[4 * x] = byte(c.b);
    row[4 * x + 1] = byte(c.g);
    row[4 * x + 2] = byte(c.r);
    row[4 * x + 3] = 0;
  }
  static uint32_t Hash(int a, int b) {
    uint32_t h = uint32_t(a) * 2654435761u ^ (uint32_t(b) + 0x9E3779B9u) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    return h ^ (h >> 13);
  }
  // Ink coverage (0-1) of row `y` (0 at the top of the letters, `size`
  // high) of text line `line`: words of strokes with soft edges, from x0 on,
  // `length` pixels at most.
  void TextRow(int line, int y, int size, int length, std::vector<float>& cover,
               int x0 = 12) const {
    std::fill(cover.begin(), cover.end(), 0.0f);
    if (y < 0 || y >= size) return;
    const float edge = (y == 0 || y == size - 1) ? 0.45f : 1.0f;
    const int lineLength = int(Hash(line, 99) % uint32_t(std::max(1, length / 2))) + length / 2;
    int x = x0;
    for (int word = 0; x < x0 + lineLength && x < width_; ++word) {
      const int w = 14 + int(Hash(line, word) % 56);
      for (int i = 0; i < w && x + i < width_; ++i) {
        // Strokes two pixels wide with a lighter pixel between them.
        const int phase = (i + int(Hash(line, word + 50) % 3)) % 4;
        const float stroke = phase < 2 ? 1.0f : phase == 2 ? 0.35f : 0.1f;
        const float soft = (i == 0 || i == w - 1) ? 0.5f : 1.0f;
        cover[size_t(x + i)] = stroke * soft * edge;
      }
      x += w + 7;
    }
  }

  int width_, height_, scroll_;
};

// SSIM of one channel (byte `channel` of every 4-byte pixel) of two
// pictures of one size: the mean over 8x8 windows 4 pixels apart, as
// FFmpeg's ssim filter places them.
inline double ChannelSsim(const uint8_t* a, int strideA, const uint8_t* b, int strideB, int width,
                          int height, int channel) {
  const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  double total = 0;
  int windows = 0;
  for (int y = 0; y + 8 <= height; y += 4) {
    for (int x = 0; x + 8 <= width; x += 4) {
      double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (int j = 0; j < 8; ++j) {
        const uint8_t* ra = a + size_t(y + j) * strideA + 4 * x + channel;
        const uint8_t* rb = b + size_t(y + j) * strideB + 4 * x + channel;
        for (int i = 0; i < 8; ++i) {
          const double va = ra[4 * i], vb = rb[4 * i];
          sa += va;
          sb += vb;
          saa += va * va;
          sbb += vb * vb;
          sab += va * vb;
        }
      }
      const double n = 64, ma = sa / n, mb = sb / n;
      const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++windows;
    }
  }
  return windows ? total / windows : 1.0;
}

// SSIM of two B, G, R, X pictures: the mean of their red, green and blue
// channels' (what FFmpeg's ssim filter reports as "All" for RGB pictures),
// so that wrong colours count as much as wrong light.
inline double Ssim(const uint8_t* a, int strideA, const uint8_t* b, int strideB, int width,
                   int height) {
  double sum = 0;
  for (int channel = 0; channel < 3; ++channel)
    sum += ChannelSsim(a, strideA, b, strideB, width, height, channel);
  return sum / 3;
}

// Peak signal-to-noise ratio of the R, G, B bytes of two B, G, R, X pictures,
// in decibels (99 when they are equal): where SSIM forgives a colour a few
// steps off in a smooth area (a fixed palette's bands), this counts it.
inline double Psnr(const uint8_t* a, int strideA, const uint8_t* b, int strideB, int width,
                   int height) {
  double squares = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* ra = a + size_t(y) * strideA;
    const uint8_t* rb = b + size_t(y) * strideB;
    for (int i = 0; i < width * 4; ++i) {
      if (i % 4 == 3) continue;
      const double d = double(ra[i]) - double(rb[i]);
      squares += d * d;
    }
  }
  const double mse = squares / (3.0 * width * height);
  return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

}  // namespace testsupport
