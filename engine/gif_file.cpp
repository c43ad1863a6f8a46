#include "engine/gif_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;
// "Do not dispose": the next frame is drawn over this one.
constexpr uint8_t kDisposeNone = 1 << 2;

void PutLe16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// A table's entries, padded with black to 2^bits.
void PutColors(std::vector<uint8_t>& out, const GifColors& colors, int bits) {
  const size_t size = size_t(1) << bits;
  for (size_t i = 0; i < size; ++i) {
    const uint32_t c = i < colors.size() ? colors[i] : 0;
    out.push_back(static_cast<uint8_t>(c >> 16));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c));
  }
}

// Codes of variable width, least significant bit first, as GIF packs them.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& bytes) : bytes(bytes) {}
  void Put(int code, int width) {
    acc |= static_cast<uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      bytes.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      count -= 8;
    }
  }
  void Flush() {
    if (count > 0) bytes.push_back(static_cast<uint8_t>(acc));
    acc = 0;
    count = 0;
  }

 private:
  std::vector<uint8_t>& bytes;
  uint32_t acc = 0;
  int count = 0;
};

// The string table of the compressor: (prefix code, next index) -> code, in
// an open-addressed hash table twice the size of the largest code space.
class StringTable {
 public:
  StringTable() : keys(kSlots), codes(kSlots) {}
  void Clear() { std::fill(keys.begin(), keys.end(), 0); }
  // The code of the string `prefix` + `index`, or -1; `slot` is where it
  // would go.
  int Find(int prefix, int index, size_t* slot) const {
    const uint32_t key = (static_cast<uint32_t>(prefix) << 8 | uint32_t(index)) + 1;
    size_t at = (key * 2654435761u) >> (32 - kSlotBits);
    while (keys[at] != 0) {
      if (keys[at] == key) return codes[at];
      at = (at + 1) & (kSlots - 1);
    }
    *slot = at;
    return -1;
  }
  void Add(size_t slot, int prefix, int index, int code) {
    keys[slot] = (static_cast<uint32_t>(prefix) << 8 | uint32_t(index)) + 1;
    codes[slot] = static_cast<uint16_t>(code);
  }

 private:
  static constexpr int kSlotBits = 13;
  static constexpr size_t kSlots = size_t(1) << kSlotBits;
  std::vector<uint32_t> keys;  // 0: empty
  std::vector<uint16_t> codes;
};

}  // namespace

int GifTableBits(int entries) {
  int bits = 1;
  while ((1 << bits) < entries && bits < 8) ++bits;
  return bits;
}

void AppendGifHeader(int width, int height, const GifColors& globalColors,
                     std::vector<uint8_t>& out) {
  static const char kSignature[] = "GIF89a";
  out.insert(out.end(), kSignature, kSignature + 6);
  PutLe16(out, width);
  PutLe16(out, height);
  const int bits = GifTableBits(static_cast<int>(globalColors.size()));
  // A global table, 8 bits of colour resolution, not sorted.
  out.push_back(static_cast<uint8_t>(0x80 | 0x70 | (bits - 1)));
  out.push_back(0);  // background colour index
  out.push_back(0);  // square pixels
  PutColors(out, globalColors, bits);
  // NETSCAPE2.0: loop forever, as every GIF player expects of an animation.
  static const char kLoop[] = "NETSCAPE2.0";
  out.push_back(kExtensionIntroducer);
  out.push_back(kApplicationLabel);
  out.push_back(11);
  out.insert(out.end(), kLoop, kLoop + 11);
  out.push_back(3);
  out.push_back(1);
  PutLe16(out, 0);
  out.push_back(0);
}

size_t AppendGifFrame(const GifFrame& frame, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  out.push_back(kExtensionIntroducer);
  out.push_back(kGraphicControlLabel);
  out.push_back(4);
  out.push_back(static_cast<uint8_t>(kDisposeNone | (frame.transparentIndex >= 0 ? 1 : 0)));
  const size_t delayAt = out.size() - start;
  PutLe16(out, std::clamp(frame.delay, 0, kGifMaxDelay));
  out.push_back(static_cast<uint8_t>(std::max(frame.transparentIndex, 0)));
  out.push_back(0);

  out.push_back(kImageSeparator);
  PutLe16(out, frame.left);
  PutLe16(out, frame.top);
  PutLe16(out, frame.width);
  PutLe16(out, frame.height);
  int bits = GifTableBits(frame.tableSize);
  if (frame.localColors) {
    bits = GifTableBits(static_cast<int>(frame.localColors->size()));
    out.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
    PutColors(out, *frame.localColors, bits);
  } else {
    out.push_back(0);
  }
  AppendGifImageData(frame.indices, frame.width, frame.height, frame.stride, std::max(bits, 2),
                     out);
  return delayAt;
}

// The compressor follows the decoders' bookkeeping exactly: a code is one bit
// wider once the table holds more entries than the current width can name,
// counting the entry a decoder makes for the code it has just read; the
// table starts afresh (a clear code) when it is full.
void AppendGifImageData(const uint8_t* indices, int width, int height, ptrdiff_t stride,
                        int minCodeSize, std::vector<uint8_t>& out) {
  out.push_back(static_cast<uint8_t>(minCodeSize));
  std::vector<uint8_t> data;
  data.reserve(size_t(width) * height / 2 + 16);
  CodeWriter writer(data);
  StringTable table;
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  int codeWidth = minCodeSize + 1;
  int nextCode = clearCode + 2;
  writer.Put(clearCode, codeWidth);
  int prefix = -1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = indices + y * stride;
    for (int x = 0; x < width; ++x) {
      const int index = row[x];
      if (prefix < 0) {
        prefix = index;
        continue;
      }
      size_t slot = 0;
      const int code = table.Find(prefix, index, &slot);
      if (code >= 0) {
        prefix = code;
        continue;
      }
      writer.Put(prefix, codeWidth);
      table.Add(slot, prefix, index, nextCode++);
      if (nextCode > (1 << codeWidth) && codeWidth < kMaxCodeBits) ++codeWidth;
      if (nextCode >= kMaxCodes - 1) {
        writer.Put(clearCode, codeWidth);
        table.Clear();
        codeWidth = minCodeSize + 1;
        nextCode = clearCode + 2;
      }
      prefix = index;
    }
  }
  if (prefix >= 0) {
    writer.Put(prefix, codeWidth);
    // The decoder makes an entry for that last code too, which may widen
    // the end code.
    ++nextCode;
    if (nextCode > (1 << codeWidth) && codeWidth < kMaxCodeBits) ++codeWidth;
  }
  writer.Put(endCode, codeWidth);
  writer.Flush();

  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t size = std::min<size_t>(255, data.size() - at);
    out.push_back(static_cast<uint8_t>(size));
    out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(at),
               data.begin() + static_cast<ptrdiff_t>(at + size));
  }
  out.push_back(0);
}
