// H.264's parameter sets, for splicing the pictures of a second encoder into
// a stream: the second encoder numbers its sequence and picture parameter
// sets with an id the stream does not use, both kinds of sets go into the
// stream's configuration record (MP4's and Matroska's "avcC"), and each
// picture names the set it was encoded with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace avc {

using Bytes = std::vector<uint8_t>;

// The decoder configuration record (ISO/IEC 14496-15 "avcC").
struct Configuration {
  uint8_t profile = 0;
  uint8_t compatibility = 0;
  uint8_t level = 0;
  int lengthSize = 4;      // bytes of each NAL unit's length in a packet
  std::vector<Bytes> sps;  // NAL units, without start codes or lengths
  std::vector<Bytes> pps;
  Bytes rest;  // what follows the sets (High profiles' chroma and depth)
};

// Whether `data` is a configuration record rather than a stream of start
// codes (Annex B).
bool IsConfiguration(const uint8_t* data, size_t size);
bool ParseConfiguration(const uint8_t* data, size_t size, Configuration& out);
Bytes WriteConfiguration(const Configuration& configuration);

// The NAL units of an Annex B stream (start codes 00 00 01 or 00 00 00 01).
std::vector<Bytes> AnnexBUnits(const uint8_t* data, size_t size);
// The same units, each behind its length in `lengthSize` bytes, as MP4 and
// Matroska store them.
Bytes ToLengthPrefixed(const uint8_t* data, size_t size, int lengthSize);

int UnitType(const Bytes& unit);  // 7: sequence parameter set, 8: picture parameter set
// The id a sequence or picture parameter set has; -1 when it is neither or
// cannot be read.
int ParameterSetId(const Bytes& unit);
// The smallest id (0 to 31) that no sequence or picture parameter set of
// `configuration` has; -1 when all are taken.
int FreeParameterSetId(const Configuration& configuration);

}  // namespace avc
