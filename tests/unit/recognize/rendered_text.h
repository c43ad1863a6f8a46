// Text drawn the way a desktop draws its interface, for the recognition
// tests: FreeType's anti-aliased glyphs with light hinting (GNOME's default),
// blended onto a themed ground in the 32-bit B, G, R, X layout of a grab.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "test_pictures.h"

namespace testsupport {

// Renders `text` ("\n" between lines, "\n\n" between paragraphs) at `pixels`
// per em with the font file `font`; a margin of `margin` pixels around it,
// as a selection drawn close around text leaves. Empty picture on failure
// (`error` says why).
inline platform::Picture RenderText(const std::string& font, int pixels, const Theme& theme,
                                    const std::string& text, std::string& error, int margin = 5) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "FreeType did not start";
    return {};
  }
  std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryOwner(library, FT_Done_FreeType);
  FT_Face face = nullptr;
  if (FT_New_Face(library, font.c_str(), 0, &face) != 0) {
    error = "cannot open the font " + font;
    return {};
  }
  std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceOwner(face, FT_Done_Face);
  FT_Set_Pixel_Sizes(face, 0, pixels);
  const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int lineHeight = static_cast<int>((face->size->metrics.height + 63) >> 6);

  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  auto advance = [&](char c) {
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_TARGET_LIGHT) != 0) return 0;
    return static_cast<int>((face->glyph->advance.x + 32) >> 6);
  };
  int width = 0;
  for (const std::string& line : lines) {
    int w = 0;
    for (char c : line) w += advance(c);
    width = std::max(width, w);
  }
  platform::Picture picture = Filled(width + 2 * margin,
                                     static_cast<int>(lines.size()) * lineHeight + 2 * margin,
                                     theme.ground);
  for (size_t row = 0; row < lines.size(); ++row) {
    int penX = margin;
    const int baseline = margin + static_cast<int>(row) * lineHeight + ascender;
    for (char c : lines[row]) {
      if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
        error = std::string("no glyph for ") + c;
        return {};
      }
      const FT_GlyphSlot g = face->glyph;
      for (unsigned y = 0; y < g->bitmap.rows; ++y) {
        for (unsigned x = 0; x < g->bitmap.width; ++x) {
          const int px = penX + g->bitmap_left + static_cast<int>(x);
          const int py = baseline - g->bitmap_top + static_cast<int>(y);
          if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
          const int a = g->bitmap.buffer[y * g->bitmap.pitch + x];
          uint8_t* p = picture.Row(py) + px * 4;
          auto blend = [a](uint8_t ground, uint8_t ink) {
            return static_cast<uint8_t>((ground * (255 - a) + ink * a + 127) / 255);
          };
          p[0] = blend(p[0], theme.text.b);
          p[1] = blend(p[1], theme.text.g);
          p[2] = blend(p[2], theme.text.r);
        }
      }
      penX += static_cast<int>((g->advance.x + 32) >> 6);
    }
  }
  return picture;
}

// Levenshtein distance in bytes (the texts compared are ASCII).
inline size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace testsupport
