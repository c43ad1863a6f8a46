// The bytes of an animated GIF (GIF89a), written piece by piece so that a
// file can grow by whole frames: the header with its global colour table and
// the loop extension, one frame at a time (graphic control extension, image
// descriptor, optional local colour table, LZW-compressed indices), and the
// trailer byte at the end. Decoders open a file without its trailer: they
// stop at the last whole frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Colours of a colour table as 0xRRGGBB (the top byte is ignored); 2 to 256
// entries, padded with black to a power of two when written.
using GifColors = std::vector<uint32_t>;

inline constexpr uint8_t kGifTrailer = 0x3B;
// Longest delay a frame can carry: 655.35 s, in hundredths of a second.
inline constexpr int kGifMaxDelay = 65535;

// Header, logical screen descriptor, the global colour table and the
// application extension that makes the animation loop forever.
void AppendGifHeader(int width, int height, const GifColors& globalColors,
                     std::vector<uint8_t>& out);

// One frame: a rectangle of colour indices drawn over what the frames before
// it left ("do not dispose"), shown for `delay` hundredths of a second.
struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  const uint8_t* indices = nullptr;  // width x height, rows `stride` bytes apart
  ptrdiff_t stride = 0;
  int delay = 0;
  int transparentIndex = -1;  // pixels of this index leave the picture below; -1: none
  // Null: the global colour table; otherwise the frame's own (local) table.
  const GifColors* localColors = nullptr;
  // Entries of the table in use (global or local): the indices are below it.
  int tableSize = 256;
};

// Appends the frame and returns where, from the frame's first byte, its
// little-endian 16-bit delay lies (to be rewritten once a later frame or the
// end says how long it really lasts).
size_t AppendGifFrame(const GifFrame& frame, std::vector<uint8_t>& out);

// The LZW code stream of the indices (a whole image's data: the minimum code
// size byte, the data in sub-blocks of at most 255 bytes, the empty block).
// `minCodeSize` is 2 to 8; every index must be below 1 << minCodeSize.
void AppendGifImageData(const uint8_t* indices, int width, int height, ptrdiff_t stride,
                        int minCodeSize, std::vector<uint8_t>& out);

// Bits per index of a table with `entries` colours (at least 1: a GIF table
// has 2^(bits) entries, 2 at the least).
int GifTableBits(int entries);
