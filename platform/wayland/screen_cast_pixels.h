// The parts of a screen cast that need neither the portal nor PipeWire: the
// pixel orders a stream may bring, turning their rows into the program's
// B,G,R,X order, copying an area of the newest picture, and choosing what to
// ask the portal for from the bit masks it offers.
#pragma once

#include "platform/screen.h"

#include <cstdint>
#include <optional>

namespace platform::cast {

// Byte order in memory of a stream's 32-bit pixels (x: a byte to ignore).
enum class PixelOrder { BGRx, BGRA, RGBx, RGBA, xRGB, xBGR };

// Writes `count` pixels of `order` from `source` to `target` as B,G,R,X (the
// fourth byte is the source's alpha or padding byte). The two may not overlap.
void ConvertRow(PixelOrder order, const uint8_t* source, uint8_t* target, int count);

// A picture in the program's layout (B,G,R,X), read only.
struct PictureRef {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // bytes per row
};

// Copies `area` of `source` to `target` (area.width x area.height pixels,
// `targetStride` bytes per row); the parts of the area outside the source
// are black (all four bytes 0).
void CopyArea(const PictureRef& source, const Rect& area, uint8_t* target, int targetStride);

// The part of a `width` x `height` buffer that holds the picture: the
// stream's crop rectangle clipped to the buffer, or the whole buffer when
// there is no crop or it leaves nothing.
Rect CropWithin(const std::optional<Rect>& crop, int width, int height);

// `area` of a `fromWidth` x `fromHeight` space (the desktop's coordinates)
// in a `toWidth` x `toHeight` one (a scaled monitor's pixels), edges rounded
// outward so that no part of the area is lost; the same area when the sizes
// agree or one is unknown (0).
Rect ScaleArea(const Rect& area, int fromWidth, int fromHeight, int toWidth, int toHeight);

// The portal's source types and cursor modes are bit masks of these values.
constexpr uint32_t kSourceMonitor = 1, kSourceWindow = 2;
constexpr uint32_t kCursorHidden = 1, kCursorEmbedded = 2, kCursorMetadata = 4;

// What to share: a window when one is wanted and the desktop offers
// windows, a monitor otherwise.
uint32_t ChooseSourceType(bool window, uint32_t availableSourceTypes);

// How the pointer should appear, or nothing when the desktop does not offer
// the wanted mode (the option is then left out and the desktop decides).
std::optional<uint32_t> ChooseCursorMode(bool cursorVisible, uint32_t availableCursorModes);

}  // namespace platform::cast
