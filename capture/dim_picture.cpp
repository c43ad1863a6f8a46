#include "capture/dim_picture.h"

#include <algorithm>
#include <array>
#include <cstring>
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
  alignas(64) uint8_t marked[kBlock];  // redo as bytes, zero past the block's end
};

inline int32_t ClampChannel(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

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

// Where a pixel's channels lie: packed RGB, or the grab's 32-bit B, G, R, X
// words, which are also the toolkit's drawing format (0xXXRRGGBB in native
// order: little-endian only); written with X = 0xff. Words are read and
// written whole, so that the loops over them become vector code.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "B, G, R, X bytes are 0xXXRRGGBB words");
struct PackedRgb {
  static constexpr int kStep = 3, kR = 0, kG = 1, kB = 2;
  static void Load(const uint8_t* px, int32_t& r, int32_t& g, int32_t& b) {
    r = px[0], g = px[1], b = px[2];
  }
  static void Store(uint8_t* px, int32_t r, int32_t g, int32_t b) {
    px[0] = static_cast<uint8_t>(r), px[1] = static_cast<uint8_t>(g),
    px[2] = static_cast<uint8_t>(b);
  }
};
struct Bgrx {
  static constexpr int kStep = 4, kR = 2, kG = 1, kB = 0;
  static void Load(const uint8_t* px, int32_t& r, int32_t& g, int32_t& b) {
    uint32_t word;
    std::memcpy(&word, px, 4);
    r = static_cast<int32_t>((word >> 16) & 0xff), g = static_cast<int32_t>((word >> 8) & 0xff),
    b = static_cast<int32_t>(word & 0xff);
  }
  static void Store(uint8_t* px, int32_t r, int32_t g, int32_t b) {
    const uint32_t word = 0xff000000u | (static_cast<uint32_t>(r) << 16) |
                          (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
    std::memcpy(px, &word, 4);
  }
};

// One block of pixels through both passes in whole numbers; true when some
// pixel is marked to be done again. Compiled for AVX-512, AVX2 and any
// x86-64; the processor picks one at run time. Not through target_clones:
// its ifunc resolver runs while the program is being loaded, before
// ThreadSanitizer's runtime is set up, and crashes it. Vector code needs
// more than the default optimisation level asks for.
template <typename In, typename Out>
__attribute__((always_inline)) inline bool DimBlockLoop(const uint8_t* in, uint8_t* out, int n,
                                                        Channels& c) {
  for (int i = 0; i < n; ++i) {
    In::Load(in + i * In::kStep, c.r[i], c.g[i], c.b[i]);
    c.redo[i] = 0;
  }
  DimOnceWholeLoop(c, n);
  DimOnceWholeLoop(c, n);
  int32_t any = 0;
  for (int i = 0; i < n; ++i) {
    Out::Store(out + i * Out::kStep, c.r[i], c.g[i], c.b[i]);
    c.marked[i] = static_cast<uint8_t>(c.redo[i]);
    any |= c.redo[i];
  }
  for (int i = n; i < kBlock; ++i) c.marked[i] = 0;
  return any != 0;
}

template <typename In, typename Out>
__attribute__((optimize("O3"))) bool DimBlockPlain(const uint8_t* in, uint8_t* out, int n,
                                                   Channels& c) {
  return DimBlockLoop<In, Out>(in, out, n, c);
}

using DimBlockFunction = bool (*)(const uint8_t*, uint8_t*, int, Channels&);

#if defined(__x86_64__) || defined(__i386__)
template <typename In, typename Out>
__attribute__((target("avx2"), optimize("O3"))) bool DimBlockAvx2(const uint8_t* in, uint8_t* out,
                                                                  int n, Channels& c) {
  return DimBlockLoop<In, Out>(in, out, n, c);
}

template <typename In, typename Out>
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), optimize("O3"))) bool DimBlockAvx512(
    const uint8_t* in, uint8_t* out, int n, Channels& c) {
  return DimBlockLoop<In, Out>(in, out, n, c);
}

template <typename In, typename Out>
DimBlockFunction PickDimBlock() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
    return DimBlockAvx512<In, Out>;
  if (__builtin_cpu_supports("avx2")) return DimBlockAvx2<In, Out>;
  return DimBlockPlain<In, Out>;
}
#else
template <typename In, typename Out>
DimBlockFunction PickDimBlock() {
  return DimBlockPlain<In, Out>;
}
#endif

template <typename In, typename Out>
bool DimBlock(const uint8_t* in, uint8_t* out, int n, Channels& c) {
  static const DimBlockFunction chosen = PickDimBlock<In, Out>();
  return chosen(in, out, n, c);
}

template <typename In, typename Out>
void DimRange(const DimTables& t, const uint8_t* src, uint8_t* dst, size_t count) {
  Channels c;
  uint32_t lastIn = 0xffffffffu;
  int lastOut[3] = {0, 0, 0};
  // One pixel with the tables; runs of one colour (black is one) reuse the
  // last result.
  auto dimOne = [&](const uint8_t* px, uint8_t* to) {
    const uint32_t colour =
        uint32_t{px[In::kR]} | (uint32_t{px[In::kG]} << 8) | (uint32_t{px[In::kB]} << 16);
    if (colour != lastIn) {
      int r = px[In::kR], g = px[In::kG], b = px[In::kB];
      t.DimOnce(r, g, b);
      t.DimOnce(r, g, b);
      lastIn = colour, lastOut[0] = r, lastOut[1] = g, lastOut[2] = b;
    }
    Out::Store(to, lastOut[0], lastOut[1], lastOut[2]);
  };
  for (size_t start = 0; start < count; start += kBlock) {
    const int n = static_cast<int>(std::min<size_t>(kBlock, count - start));
    const uint8_t* in = src + start * In::kStep;
    uint8_t* out = dst + start * Out::kStep;
    // Screens are mostly areas of one colour: such a block is worked out once.
    int same = 1;
    while (same < n && in[same * In::kStep + In::kR] == in[In::kR] &&
           in[same * In::kStep + In::kG] == in[In::kG] &&
           in[same * In::kStep + In::kB] == in[In::kB])
      ++same;
    if (same == n) {
      dimOne(in, out);
      for (int i = 1; i < n; ++i)
        Out::Store(out + i * Out::kStep, lastOut[0], lastOut[1], lastOut[2]);
      continue;
    }
    if (!DimBlock<In, Out>(in, out, n, c)) continue;
    // The marked pixels are few: looked for eight at a time.
    for (int word = 0; word < n; word += 8) {
      uint64_t marks;
      std::memcpy(&marks, c.marked + word, 8);
      for (; marks; marks &= marks - 1) {
        const int i = word + __builtin_ctzll(marks) / 8;
        dimOne(in + i * In::kStep, out + i * Out::kStep);
      }
    }
  }
}

// Runs `work(firstRow, rowCount)` over `rows` rows, on both cores when there
// are enough pixels to pay for a thread.
template <typename Work>
void InShares(size_t rows, size_t pixelsPerRow, const Work& work) {
  const size_t kMinPerThread = 256 * 1024;
  const unsigned threads = std::max(1u, std::min(std::thread::hardware_concurrency(), 4u));
  if (rows * pixelsPerRow < 2 * kMinPerThread || threads == 1 || rows < threads) {
    work(size_t{0}, rows);
    return;
  }
  std::vector<std::thread> helpers;
  const size_t share = rows / threads;
  for (unsigned i = 1; i < threads; ++i) {
    const size_t begin = share * i;
    helpers.emplace_back(work, begin, i + 1 == threads ? rows - begin : share);
  }
  work(size_t{0}, share);
  for (std::thread& h : helpers) h.join();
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
  // A packed picture is one long row, shared out in whole pixels.
  InShares(pixelCount, 1, [&](size_t begin, size_t count) {
    DimRange<PackedRgb, PackedRgb>(t, src + begin * 3, dst + begin * 3, count);
  });
}

void DimPictureBgrx(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                    int height) {
  if (width <= 0 || height <= 0) return;
  const DimTables& t = Tables();
  InShares(static_cast<size_t>(height), static_cast<size_t>(width), [&](size_t first, size_t rows) {
    for (size_t y = first; y < first + rows; ++y)
      DimRange<Bgrx, Bgrx>(t, src + y * srcStride, dst + y * dstStride, static_cast<size_t>(width));
  });
}

void BackgroundDim::Start(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                          int width, int height) {
  Wait();
  worker = std::thread(DimPictureBgrx, src, srcStride, dst, dstStride, width, height);
}

bool BackgroundDim::Wait() {
  if (!worker.joinable()) return false;
  worker.join();
  return true;
}
