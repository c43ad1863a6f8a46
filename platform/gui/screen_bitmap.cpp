// What every OS shares of the screen bitmaps: the pixel loops. Each OS makes
// the bitmap to fill and hands out its memory (gui/<os>/screen_bitmap_*.cpp).
#include "platform/gui/screen_bitmap.h"

namespace platform {

wxBitmap BitmapFilledBy(wxBitmap& reuse, int width, int height,
                        const std::function<void(uint8_t* pixels, size_t stride)>& fill) {
  BitmapPixels pixels;
  wxBitmap bitmap = BitmapToFill(reuse, width, height, pixels);
  // Without a bitmap there is no pixel memory either, so `fill` must not run.
  if (!bitmap.IsOk()) return bitmap;
  fill(pixels.data, pixels.stride);
  PixelsWritten(bitmap);
  return bitmap;
}

wxBitmap BitmapFromRgb(const uint8_t* rgb, int width, int height) {
  // An invalid bitmap offers nothing to take over, so the pixels always get new memory.
  wxBitmap fresh;
  return BitmapFilledBy(fresh, width, height, [&](uint8_t* data, size_t stride) {
    for (int y = 0; y < height; ++y) {
      // Widened before multiplying, so that the offset of a late row in a large picture does not
      // overflow an int.
      const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
      uint32_t* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      // Bytes 0x10, 0x20, 0x30 become the word 0xff102030.
      for (int x = 0; x < width; ++x, src += 3)
        dst[x] = 0xff000000u | (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
    }
  });
}

wxBitmap BitmapFromBgrx(wxBitmap& reuse, const uint8_t* bgrx, size_t stride, int width,
                        int height) {
  return BitmapFilledBy(reuse, width, height, [&](uint8_t* data, size_t dataStride) {
    for (int y = 0; y < height; ++y) {
      // Source and bitmap may pad their rows differently, so each row is found by its own stride.
      const uint32_t* src =
          reinterpret_cast<const uint32_t*>(bgrx + static_cast<size_t>(y) * stride);
      uint32_t* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * dataStride);
      // Read as a little-endian word, B, G, R, X already has the drawing order; only the top byte
      // is forced to 0xff.
      for (int x = 0; x < width; ++x) dst[x] = src[x] | 0xff000000u;
    }
  });
}

}  // namespace platform
