// A recording's screen pictures through DXGI Desktop Duplication: the
// composed desktop as the compositor hands it to the monitors, one
// duplication per output, opened on the adapter that drives it, read back
// only where the frame's dirty and moved rectangles say it changed. The
// pointer comes apart from the picture (its shape and position), so that a
// grab never catches it half drawn and nothing blinks. GDI remains the
// fallback: where a duplication cannot be had (remote sessions, Wine, old
// drivers), where it breaks (the secure desktop, a mode change, a
// full-screen program taking the output), and for snapshots.
//
// One thread only: the grabber's, which opens it.
#pragma once

#include "platform/screen.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace win32 {

// A monitor's picture in desktop (virtual-screen) coordinates.
struct OutputPicture {
  Rect desktop;
  const uint8_t* pixels = nullptr;  // B, G, R, X, top row first
  int stride = 0;
};

// Copies `area` of the desktop from the monitors' pictures into `out`
// (rows of `outStride` bytes); black where no monitor lies.
void CopyFromOutputs(const Rect& area, const std::vector<OutputPicture>& outputs, uint8_t* out,
                     int outStride);

class DesktopDuplication {
 public:
  // Duplicates every output of every adapter; null, with the reason in
  // `why`, when any of them cannot be (the caller grabs through GDI).
  static std::unique_ptr<DesktopDuplication> Open(std::string& why);
  ~DesktopDuplication();
  DesktopDuplication(const DesktopDuplication&) = delete;
  DesktopDuplication& operator=(const DesktopDuplication&) = delete;

  // Brings every monitor's picture up to date with its newest frame (a
  // monitor without a new one keeps its last). False, with the reason, when
  // the duplication broke: it is of no use any more.
  bool Update(std::string& why);
  std::vector<OutputPicture> Pictures() const;
  size_t OutputCount() const;
  // The pointer as the newest frames describe it; nothing while it is hidden
  // or before its shape is known.
  std::optional<CursorImage> Pointer() const;

 private:
  struct Output;
  DesktopDuplication();
  std::vector<std::unique_ptr<Output>> outputs;
  // The pointer: shape from the last frame that brought one, position from
  // the output that reported it last.
  CursorImage pointerShape;
  bool pointerVisible = false;
  size_t pointerOutput = static_cast<size_t>(-1);
  int64_t pointerTime = 0;
  int pointerX = 0, pointerY = 0;
};

}  // namespace win32
}  // namespace platform
