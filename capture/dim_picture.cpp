#include "capture/dim_picture.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

namespace {

inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One pass of the round trip, written exactly as the formulas read: every
// sum is evaluated left to right in double and truncated toward zero.
inline void DimOnceReference(int& r, int& g, int& b) {
  int y = static_cast<int>(16 + 0.257 * r + 0.504 * g + 0.098 * b);
  int cb = static_cast<int>(128 - 0.148 * r - 0.291 * g + 0.439 * b);
  int cr = static_cast<int>(128 + 0.439 * r - 0.368 * g - 0.071 * b);
  y -= 13;
  r = ClampByte(static_cast<int>(y + 1.402 * (cr - 128) + 8));
  g = ClampByte(static_cast<int>(y - 0.34413 * (cb - 128) - 0.71414 * (cr - 128)));
  b = ClampByte(static_cast<int>(y + 1.772 * (cb - 128)));
}

// The same products, computed once. Adding table entries in the reference's
// order gives the very same doubles, so truncation lands on the same integers.
// Red and blue of the way back depend on two small integers only and are
// tabulated whole (luma 3..222 and chroma 16..240 after the first step).
struct DimTables {
  std::array<double, 256> yR, yG, yB, cbR, cbG, cbB, crR, crG, crB;
  std::array<double, 256> gCb, gCr;  // 0.34413 * (cb - 128), 0.71414 * (cr - 128)
  std::vector<uint8_t> red, blue;    // [y * 256 + cr], [y * 256 + cb]

  DimTables() : red(256 * 256), blue(256 * 256) {
    for (int v = 0; v < 256; ++v) {
      yR[v] = 0.257 * v, yG[v] = 0.504 * v, yB[v] = 0.098 * v;
      cbR[v] = 0.148 * v, cbG[v] = 0.291 * v, cbB[v] = 0.439 * v;
      crR[v] = 0.439 * v, crG[v] = 0.368 * v, crB[v] = 0.071 * v;
      gCb[v] = 0.34413 * (v - 128), gCr[v] = 0.71414 * (v - 128);
    }
    for (int y = 0; y < 256; ++y) {
      for (int c = 0; c < 256; ++c) {
        red[y * 256 + c] = ClampByte(static_cast<int>(y + 1.402 * (c - 128) + 8));
        blue[y * 256 + c] = ClampByte(static_cast<int>(y + 1.772 * (c - 128)));
      }
    }
  }

  inline void DimOnce(int& r, int& g, int& b) const {
    int y = static_cast<int>(16 + yR[r] + yG[g] + yB[b]);
    int cb = static_cast<int>(128 - cbR[r] - cbG[g] + cbB[b]);
    int cr = static_cast<int>(128 + crR[r] - crG[g] - crB[b]);
    y -= 13;
    r = red[y * 256 + cr];
    g = ClampByte(static_cast<int>(y - gCb[cb] - gCr[cr]));
    b = blue[y * 256 + cb];
  }
};

const DimTables& Tables() {
  static const DimTables tables;
  return tables;
}

// The formulas in whole numbers. Their factors have three decimals (five for
// green on the way back), so the sums scaled by 1000 (100000) are exact, and
// truncating them gives the reference's result whenever the exact sum is not
// a whole number: the reference's rounding error is far smaller than the
// 1/1000 that then separates the sum from the next whole number. Where a
// sum is whole, that error may fall on either side; such pixels (about one
// in a hundred) are marked and done again with the tables. Plain loops over
// arrays of one channel each, which the compiler turns into vector code.
constexpr int kBlock = 256;

struct Channels {
  alignas(64) int32_t r[kBlock];
  alignas(64) int32_t g[kBlock];
  alignas(64) int32_t b[kBlock];
  alignas(64) int32_t redo[kBlock];
};

inline int32_t ClampChannel(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The loop is compiled twice, for AVX2 and for any x86-64, and the processor
// picks one at run time. Not through target_clones: its ifunc resolver runs
// while the program is being loaded, before ThreadSanitizer's runtime is set
// up, and crashes it. Vector code needs more than the default optimisation
// level asks for.
__attribute__((always_inline)) inline void DimOnceWholeLoop(Channels& c, int n) {
  for (int i = 0; i < n; ++i) {
    const int32_t r = c.r[i], g = c.g[i], b = c.b[i];
    const int32_t qy = 16000 + 257 * r + 504 * g + 98 * b;
    const int32_t qcb = 128000 - 148 * r - 291 * g + 439 * b;
    const int32_t qcr = 128000 + 439 * r - 368 * g - 71 * b;
    const int32_t y = qy / 1000 - 13, cb = qcb / 1000 - 128, cr = qcr / 1000 - 128;
    const int32_t qr = 1000 * y + 1402 * cr + 8000;
    const int32_t qg = 100000 * y - 34413 * cb - 71414 * cr;
    const int32_t qb = 1000 * y + 1772 * cb;
    c.redo[i] |= static_cast<int32_t>(qy % 1000 == 0) | static_cast<int32_t>(qcb % 1000 == 0) |
                 static_cast<int32_t>(qcr % 1000 == 0) | static_cast<int32_t>(qr % 1000 == 0) |
                 static_cast<int32_t>(qg % 100000 == 0) | static_cast<int32_t>(qb % 1000 == 0);
    c.r[i] = ClampChannel(qr / 1000);
    c.g[i] = ClampChannel(qg / 100000);
    c.b[i] = ClampChannel(qb / 1000);
  }
}

__attribute__((optimize("O3"))) void DimOnceWholePlain(Channels& c, int n) {
  DimOnceWholeLoop(c, n);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"), optimize("O3"))) void DimOnceWholeAvx2(Channels& c, int n) {
  DimOnceWholeLoop(c, n);
}

using DimOnceWholeFunction = void (*)(Channels&, int);

DimOnceWholeFunction PickDimOnceWhole() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? DimOnceWholeAvx2 : DimOnceWholePlain;
}

void DimOnceWhole(Channels& c, int n) {
  static const DimOnceWholeFunction chosen = PickDimOnceWhole();
  chosen(c, n);
}
#else
void DimOnceWhole(Channels& c, int n) { DimOnceWholePlain(c, n); }
#endif

void DimRange(const DimTables& t, const uint8_t* src, uint8_t* dst, size_t count) {
  Channels c;
  uint32_t lastIn = 0xffffffffu;
  int lastOut[3] = {0, 0, 0};
  for (size_t start = 0; start < count; start += kBlock) {
    const int n = static_cast<int>(std::min<size_t>(kBlock, count - start));
    const uint8_t* in = src + start * 3;
    uint8_t* out = dst + start * 3;
    // Screens are mostly areas of one colour: such a block is worked out once.
    int same = 1;
    while (same < n && in[same * 3] == in[0] && in[same * 3 + 1] == in[1] &&
           in[same * 3 + 2] == in[2])
      ++same;
    if (same == n) {
      const uint32_t colour = in[0] | (in[1] << 8) | (in[2] << 16);
      if (colour != lastIn) {
        int r = in[0], g = in[1], b = in[2];
        t.DimOnce(r, g, b);
        t.DimOnce(r, g, b);
        lastIn = colour, lastOut[0] = r, lastOut[1] = g, lastOut[2] = b;
      }
      for (int i = 0; i < n; ++i)
        out[i * 3] = static_cast<uint8_t>(lastOut[0]),
                out[i * 3 + 1] = static_cast<uint8_t>(lastOut[1]),
                out[i * 3 + 2] = static_cast<uint8_t>(lastOut[2]);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      c.r[i] = in[i * 3], c.g[i] = in[i * 3 + 1], c.b[i] = in[i * 3 + 2];
      c.redo[i] = 0;
    }
    DimOnceWhole(c, n);
    DimOnceWhole(c, n);
    for (int i = 0; i < n; ++i) {
      int r = c.r[i], g = c.g[i], b = c.b[i];
      if (c.redo[i]) {
        // Runs of one such colour (black is one) reuse the last result.
        const uint32_t colour = in[i * 3] | (in[i * 3 + 1] << 8) | (in[i * 3 + 2] << 16);
        if (colour != lastIn) {
          int lr = in[i * 3], lg = in[i * 3 + 1], lb = in[i * 3 + 2];
          t.DimOnce(lr, lg, lb);
          t.DimOnce(lr, lg, lb);
          lastIn = colour, lastOut[0] = lr, lastOut[1] = lg, lastOut[2] = lb;
        }
        r = lastOut[0], g = lastOut[1], b = lastOut[2];
      }
      out[i * 3] = static_cast<uint8_t>(r), out[i * 3 + 1] = static_cast<uint8_t>(g),
              out[i * 3 + 2] = static_cast<uint8_t>(b);
    }
  }
}

}  // namespace

void DimPixelReference(uint8_t rgb[3]) {
  int r = rgb[0], g = rgb[1], b = rgb[2];
  DimOnceReference(r, g, b);
  DimOnceReference(r, g, b);
  rgb[0] = static_cast<uint8_t>(r), rgb[1] = static_cast<uint8_t>(g),
  rgb[2] = static_cast<uint8_t>(b);
}

void DimPicture(const uint8_t* src, uint8_t* dst, size_t pixelCount) {
  const DimTables& t = Tables();
  const size_t kMinPerThread = 256 * 1024;
  unsigned threads = std::max(1u, std::min(std::thread::hardware_concurrency(), 4u));
  if (pixelCount < 2 * kMinPerThread || threads == 1) {
    DimRange(t, src, dst, pixelCount);
    return;
  }
  std::vector<std::thread> helpers;
  size_t share = pixelCount / threads;
  for (unsigned i = 1; i < threads; ++i) {
    size_t begin = share * i;
    size_t count = i + 1 == threads ? pixelCount - begin : share;
    helpers.emplace_back(DimRange, std::cref(t), src + begin * 3, dst + begin * 3, count);
  }
  DimRange(t, src, dst, share);
  for (std::thread& h : helpers) h.join();
}
