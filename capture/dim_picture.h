// The dimmed copy of the frozen screen shown around the selection: every
// pixel goes twice through RGB -> YCbCr, loses 13 steps of luma, and comes
// back with a slight red cast. The arithmetic is floating point and exact
// to the value, so the fast path must give the reference's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

// One pixel, straight from the formulas (the reference the fast path is
// checked against). `rgb` is red, green, blue; it is replaced in place.
void DimPixelReference(uint8_t rgb[3]);

// Dims `pixelCount` packed RGB pixels from `src` into `dst` (may not overlap).
// Same bytes as DimPixelReference on every pixel: the formulas in exact
// whole numbers, vectorised, with lookup tables of the same floating-point
// products for the few colours where only those give the reference's bytes;
// areas of one colour are worked out once; both cores for large pictures.
void DimPicture(const uint8_t* src, uint8_t* dst, size_t pixelCount);

// The same for a `width` x `height` picture in the grab's layout, 32-bit
// B, G, R, X pixels with rows `srcStride` bytes apart, straight into the
// toolkit's drawing format (the same layout, X = 0xff; rows `dstStride`
// bytes apart), so that the dimmed screen is made in one pass.
void DimPictureBgrx(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                    int height);

// DimPictureBgrx on other threads, so that the caller goes on meanwhile.
// Both pictures must stay until Wait() (or the destructor) has returned.
class BackgroundDim {
 public:
  BackgroundDim() = default;
  BackgroundDim(const BackgroundDim&) = delete;
  BackgroundDim& operator=(const BackgroundDim&) = delete;
  ~BackgroundDim() { Wait(); }

  void Start(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
             int height);
  // Returns once the picture started last is dimmed; true when one was.
  bool Wait();

 private:
  std::thread worker;
};
