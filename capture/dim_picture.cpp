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

void DimRange(const DimTables& t, const uint8_t* src, uint8_t* dst, size_t count) {
  // Screens are mostly runs of one colour: reuse the last result.
  uint32_t lastIn = 0xffffffffu;
  uint8_t lastOut[3] = {0, 0, 0};
  for (size_t i = 0; i < count; ++i, src += 3, dst += 3) {
    uint32_t in = src[0] | (src[1] << 8) | (src[2] << 16);
    if (in != lastIn) {
      int r = src[0], g = src[1], b = src[2];
      t.DimOnce(r, g, b);
      t.DimOnce(r, g, b);
      lastIn = in;
      lastOut[0] = static_cast<uint8_t>(r), lastOut[1] = static_cast<uint8_t>(g),
      lastOut[2] = static_cast<uint8_t>(b);
    }
    dst[0] = lastOut[0], dst[1] = lastOut[1], dst[2] = lastOut[2];
  }
}

}  // namespace

void DimPixelReference(uint8_t rgb[3]) {
  int r = rgb[0], g = rgb[1], b = rgb[2];
  DimOnceReference(r, g, b);
  DimOnceReference(r, g, b);
  rgb[0] = static_cast<uint8_t>(r), rgb[1] = static_cast<uint8_t>(g), rgb[2] = static_cast<uint8_t>(b);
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
