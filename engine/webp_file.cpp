/*
 * Builds the fixed 44-byte start of an animated WebP and splits a whole file into its chunks.
 * Numbers go through byte shifts, so the byte order does not depend on the machine. Parsing is all
 * or nothing: one bad length gives an empty list.
 */
#include "engine/webp_file.h"

#include <cstring>

namespace {

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutLe24(std::vector<uint8_t>& out, int value) {
  for (int i = 0; i < 3; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t ReadLe32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

int ReadLe24(const uint8_t* at) { return int(at[0]) | int(at[1]) << 8 | int(at[2]) << 16; }

void WriteLe24(uint8_t* at, int value) {
  for (int i = 0; i < 3; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void AppendWebpHeader(int width, int height, std::vector<uint8_t>& out) {
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // 4 for the WEBP code, 8 + 10 for VP8X, 8 + 6 for ANIM: 36, the header's 44 bytes less 8.
  PutLe32(out, 4 + 18 + 14);  // what follows; rewritten as frames come
  out.insert(out.end(), {'W', 'E', 'B', 'P'});
  out.insert(out.end(), {'V', 'P', '8', 'X'});
  PutLe32(out, 10);
  out.push_back(0x10 | 0x02);  // frames with transparency, animation
  PutLe24(out, 0);
  // Sizes are stored less one (640 as 639), so both must be at least 1.
  PutLe24(out, width - 1);
  PutLe24(out, height - 1);
  out.insert(out.end(), {'A', 'N', 'I', 'M'});
  PutLe32(out, 6);
  PutLe32(out, 0xFFFFFFFF);  // background: white, opaque (a hint players may ignore)
  out.push_back(0);          // loop forever
  out.push_back(0);
}

std::vector<WebpChunk> ParseWebpChunks(const uint8_t* bytes, size_t size) {
  std::vector<WebpChunk> chunks;
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WEBP", 4) != 0)
    return chunks;
  size_t at = 12;
  while (at + 8 <= size) {
    const uint64_t payload = ReadLe32(bytes + at + 4);
    // An odd payload has a padding byte its length omits: 5 bytes at 12 end at 26.
    const uint64_t end = at + 8 + payload + (payload & 1);
    if (end > size) return {};
    chunks.push_back(
        {std::string(reinterpret_cast<const char*>(bytes + at), 4), at, static_cast<size_t>(end)});
    at = static_cast<size_t>(end);
  }
  // One to seven bytes left over cannot hold a chunk header.
  if (at != size) return {};
  return chunks;
}
