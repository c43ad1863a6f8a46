// The container of an animated WebP (RIFF), written piece by piece so that a
// file can grow by whole frames: a header (RIFF, VP8X with the canvas size,
// ANIM with the loop count), then one ANMF chunk per frame. The RIFF size in
// the header is rewritten after every appended frame; a decoder reads a file
// up to that size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the little-endian 32-bit RIFF size lies: the file's size less 8.
inline constexpr size_t kWebpRiffSizeOffset = 4;
// Where an ANMF chunk's little-endian 24-bit duration (milliseconds) lies,
// from the chunk's first byte.
inline constexpr size_t kAnmfDurationOffset = 8 + 12;
inline constexpr int kWebpMaxDuration = 0xFFFFFF;

void AppendWebpHeader(int width, int height, std::vector<uint8_t>& out);

// One chunk of a RIFF WebP file: its four-character code and where its
// bytes (header, payload and padding byte) lie in the file.
struct WebpChunk {
  std::string fourcc;
  size_t begin = 0;  // the chunk's first byte (its code)
  size_t end = 0;    // past its payload and padding
};

// The chunks of the whole WebP file in `bytes` after the "WEBP" code; empty
// when it is not one or a chunk runs past its end.
std::vector<WebpChunk> ParseWebpChunks(const uint8_t* bytes, size_t size);

int ReadLe24(const uint8_t* at);
void WriteLe24(uint8_t* at, int value);
