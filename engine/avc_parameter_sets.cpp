/*
 * Converts H.264 parameter sets and units between byte layouts and picks an unused parameter set
 * id. ParseConfiguration splits a configuration record into its sets and WriteConfiguration joins
 * them again, keeping any bytes after the picture sets as they were. For start-code streams,
 * AnnexBUnits cuts out the units and ToLengthPrefixed writes a length before each one.
 * ParameterSetId decodes an id through BitReader, and FreeParameterSetId builds on it. Nothing is
 * shared between calls.
 */
#include "engine/avc_parameter_sets.h"

#include <algorithm>
#include <set>

namespace avc {

namespace {

constexpr int kSequenceParameterSet = 7;
constexpr int kPictureParameterSet = 8;
constexpr int kLargestId = 31;  // sequence parameter sets have ids 0 to 31

// Reads Exp-Golomb numbers from a unit's payload, with the emulation
// prevention bytes (00 00 03) taken out.
class BitReader {
 public:
  BitReader(const Bytes& unit, size_t from) {
    int zeros = 0;
    for (size_t i = from; i < unit.size(); ++i) {
      // The count restarts after a removed byte, so 00 00 03 00 00 03 loses both threes.
      if (zeros >= 2 && unit[i] == 3) {
        zeros = 0;
        continue;
      }
      zeros = unit[i] == 0 ? zeros + 1 : 0;
      bytes.push_back(unit[i]);
    }
  }

  // An unsigned Exp-Golomb number; -1 past the end.
  int64_t UnsignedGolomb() {
    // The bits 00101 have two leading zeros, then 01 after the marker bit: (1 << 2) - 1 + 1 = 4.
    int leadingZeros = 0;
    for (;;) {
      const int bit = Bit();
      // At most 31 leading zeros are accepted, which keeps the shifts and the result well inside
      // int64_t.
      if (bit < 0 || leadingZeros > 31) return -1;
      if (bit == 1) break;
      ++leadingZeros;
    }
    int64_t value = 0;
    for (int i = 0; i < leadingZeros; ++i) {
      const int bit = Bit();
      if (bit < 0) return -1;
      value = value << 1 | bit;
    }
    return (int64_t{1} << leadingZeros) - 1 + value;
  }

 private:
  int Bit() {
    if (position >= bytes.size() * 8) return -1;
    const int bit = bytes[position / 8] >> (7 - position % 8) & 1;
    ++position;
    return bit;
  }

  Bytes bytes;
  size_t position = 0;
};

// Moves `p` past `count` sets, each behind a two-byte big-endian length (00 19 is 25 bytes). An
// empty or truncated set fails, and those read before it stay in `sets`.
bool TakeSets(const uint8_t*& p, const uint8_t* end, size_t count, std::vector<Bytes>& sets) {
  for (size_t i = 0; i < count; ++i) {
    if (end - p < 2) return false;
    const size_t length = static_cast<size_t>(p[0]) << 8 | p[1];
    p += 2;
    if (static_cast<size_t>(end - p) < length || length == 0) return false;
    sets.emplace_back(p, p + length);
    p += length;
  }
  return true;
}

void PutSet(Bytes& out, const Bytes& set) {
  out.push_back(static_cast<uint8_t>(set.size() >> 8));
  out.push_back(static_cast<uint8_t>(set.size()));
  out.insert(out.end(), set.begin(), set.end());
}

// Where the start code at or after `from` begins, and how long it is.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from, size_t& codeLength) {
  for (size_t i = from; i + 3 <= size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      // A zero just before 00 00 01 belongs to the code, unless it lies before `from`, where the
      // caller's unit starts.
      const bool four = i > from && data[i - 1] == 0;
      codeLength = four ? 4 : 3;
      return four ? i - 1 : i;
    }
  }
  codeLength = 0;
  return size;
}

}  // namespace

bool IsConfiguration(const uint8_t* data, size_t size) { return size >= 7 && data[0] == 1; }

// On failure after the header check, `out` is left partly filled.
bool ParseConfiguration(const uint8_t* data, size_t size, Configuration& out) {
  if (!IsConfiguration(data, size)) return false;
  out = Configuration();
  out.profile = data[1];
  out.compatibility = data[2];
  out.level = data[3];
  out.lengthSize = (data[4] & 3) + 1;
  const uint8_t* p = data + 6;
  const uint8_t* end = data + size;
  // The byte counting the picture sets must exist even when it is zero.
  if (!TakeSets(p, end, data[5] & 0x1f, out.sps) || p >= end) return false;
  const size_t pictureSets = *p++;
  if (!TakeSets(p, end, pictureSets, out.pps)) return false;
  out.rest.assign(p, end);
  return true;
}

Bytes WriteConfiguration(const Configuration& c) {
  Bytes out = {1,
               c.profile,
               c.compatibility,
               c.level,
               static_cast<uint8_t>(0xfc | (c.lengthSize - 1)),
               static_cast<uint8_t>(0xe0 | c.sps.size())};
  for (const Bytes& set : c.sps) PutSet(out, set);
  out.push_back(static_cast<uint8_t>(c.pps.size()));
  for (const Bytes& set : c.pps) PutSet(out, set);
  out.insert(out.end(), c.rest.begin(), c.rest.end());
  return out;
}

std::vector<Bytes> AnnexBUnits(const uint8_t* data, size_t size) {
  std::vector<Bytes> units;
  size_t codeLength = 0;
  size_t at = FindStartCode(data, size, 0, codeLength);
  while (at < size) {
    const size_t begin = at + codeLength;
    size_t nextLength = 0;
    const size_t next = FindStartCode(data, size, begin, nextLength);
    size_t end = next;
    while (end > begin && data[end - 1] == 0) --end;  // trailing zero bytes
    // Two start codes in a row, or only zeros between them, give no unit.
    if (end > begin) units.emplace_back(data + begin, data + end);
    at = next;
    codeLength = nextLength;
  }
  return units;
}

Bytes ToLengthPrefixed(const uint8_t* data, size_t size, int lengthSize) {
  Bytes out;
  for (const Bytes& unit : AnnexBUnits(data, size)) {
    for (int i = lengthSize - 1; i >= 0; --i)
      out.push_back(static_cast<uint8_t>(unit.size() >> (8 * i)));
    out.insert(out.end(), unit.begin(), unit.end());
  }
  return out;
}

int UnitType(const Bytes& unit) { return unit.empty() ? -1 : unit[0] & 0x1f; }

// Returns -1 for other unit types, truncated units and ids above 255.
int ParameterSetId(const Bytes& unit) {
  int64_t id = -1;
  if (UnitType(unit) == kSequenceParameterSet && unit.size() > 4)
    id = BitReader(unit, 4).UnsignedGolomb();  // after profile, constraints, level
  else if (UnitType(unit) == kPictureParameterSet)
    id = BitReader(unit, 1).UnsignedGolomb();
  return id >= 0 && id <= 255 ? static_cast<int>(id) : -1;
}

int FreeParameterSetId(const Configuration& configuration) {
  // Both kinds share one set, so the id found is unused by either. An unreadable id enters as -1,
  // which the search from 0 never meets.
  std::set<int> taken;
  for (const Bytes& set : configuration.sps) taken.insert(ParameterSetId(set));
  for (const Bytes& set : configuration.pps) taken.insert(ParameterSetId(set));
  for (int id = 0; id <= kLargestId; ++id) {
    if (!taken.count(id)) return id;
  }
  return -1;
}

}  // namespace avc
