// The log's handling of outside texts, the same on every OS.
#include "platform/log.h"

#include <cstdio>

namespace platform {
namespace {

// Length of the UTF-8 character that starts at `at`, or 0 when the bytes
// there are not one (a stray continuation byte, an overlong or cut form).
size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  unsigned int lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  unsigned int code = lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string LoggedInput(std::string_view text, size_t limit) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    std::string piece;
    size_t used = 1;
    if (c >= 0x20 && c < 0x7F) {
      piece.assign(1, static_cast<char>(c));
    } else if (const size_t length = c >= 0x80 ? Utf8Length(text, at) : 0) {
      piece.assign(text.substr(at, length));
      used = length;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      piece = escaped;
    }
    if (out.size() + piece.size() > limit) break;
    out += piece;
    at += used;
  }
  if (at < text.size()) out += " ... (" + std::to_string(text.size()) + " bytes in all)";
  return out;
}

}  // namespace platform
