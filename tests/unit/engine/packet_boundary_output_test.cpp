#include "engine/packet_boundary_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "lumivex_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct LargeWrite {
  const char* name;
  size_t before;      // bytes committed first
  size_t large;       // then one commit (or one region before a rewrite) this large
  bool patchHeader;   // then go back to patch 4 bytes inside it, as a muxer's trailer does
};

void PrintTo(const LargeWrite& c, std::ostream* os) { *os << c.name; }

class PacketBoundaryOutputLarge : public ::testing::TestWithParam<LargeWrite> {};

// The file layer below takes at most 256 KiB in one write: a long movie's
// index, or a 4K key frame, is larger and must still land whole.
TEST_P(PacketBoundaryOutputLarge, LandsWhole) {
  const LargeWrite& c = GetParam();
  const std::string path = TempPath(std::string(c.name) + ".bin");
  PacketBoundaryOutput out;
  ASSERT_EQ(out.Open(path), 0);
  std::vector<uint8_t> expected = Pattern(c.before, 1);
  avio_write(out.Context(), expected.data(), static_cast<int>(expected.size()));
  ASSERT_EQ(out.Commit(), 0);
  std::vector<uint8_t> large = Pattern(c.large, 2);
  avio_write(out.Context(), large.data(), static_cast<int>(large.size()));
  expected.insert(expected.end(), large.begin(), large.end());
  if (c.patchHeader) {
    const uint8_t patch[4] = {0xde, 0xad, 0xbe, 0xef};
    const int64_t at = static_cast<int64_t>(c.before) + 4;
    ASSERT_EQ(avio_seek(out.Context(), at, SEEK_SET), at);
    avio_write(out.Context(), patch, 4);
    std::copy(patch, patch + 4, expected.begin() + at);
    const int64_t end = static_cast<int64_t>(expected.size());
    ASSERT_EQ(avio_seek(out.Context(), end, SEEK_SET), end);
  } else {
    EXPECT_EQ(out.Commit(), 0);
  }
  EXPECT_EQ(out.Close(), 0);
  EXPECT_EQ(FileBytes(path), expected);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PacketBoundaryOutputLarge,
    ::testing::Values(LargeWrite{"keyframe", 1000, 1 << 20, false},
                      LargeWrite{"index", 5000, 600 * 1000, true},
                      LargeWrite{"small", 1000, 4000, true}),
    [](const testing::TestParamInfo<LargeWrite>& info) { return std::string(info.param.name); });

}  // namespace
