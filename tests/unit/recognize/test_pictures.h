// Plain pictures for the recognition tests, in the 32-bit B, G, R, X layout
// of a grab, and the themes they are drawn in.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace testsupport {

struct Rgb {
  uint8_t r, g, b;
};
struct Theme {
  const char* name;
  Rgb text, ground;
};
// Adwaita's window text and ground, light and dark.
inline const Theme kLightTheme{"dark on light", {0x2e, 0x34, 0x36}, {0xf6, 0xf5, 0xf4}};
inline const Theme kDarkTheme{"light on dark", {0xee, 0xee, 0xec}, {0x35, 0x35, 0x35}};

inline platform::Picture Filled(int width, int height, Rgb colour) {
  platform::Picture p;
  p.width = width;
  p.height = height;
  p.stride = width * 4;
  p.pixels.resize(static_cast<size_t>(p.stride) * height);
  for (size_t i = 0; i < p.pixels.size(); i += 4) {
    p.pixels[i] = colour.b, p.pixels[i + 1] = colour.g, p.pixels[i + 2] = colour.r;
    p.pixels[i + 3] = 0;
  }
  return p;
}

}  // namespace testsupport
