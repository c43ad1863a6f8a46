// What a trim keeps of a stream, worked out from stamps alone, and the H.264
// parameter sets a spliced stream carries.
#include "engine/trim_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/avc_parameter_sets.h"

namespace {

// Pictures one tick apart, given in decoding order by their showing times;
// a "*" marks a key frame: "0* 3 1 2 6* 4 5".
std::vector<PictureStamp> Stream(const std::vector<std::string>& order) {
  // Decoding stamps run from -1 in list order, so in "0* 3 1 2" picture 3 is decoded at 0 and
  // picture 1 at 1, exactly when it is shown.
  std::vector<PictureStamp> pictures;
  int64_t decoded = -1;
  for (const std::string& p : order) {
    const bool key = p.back() == '*';
    pictures.push_back({std::stoll(key ? p.substr(0, p.size() - 1) : p), decoded++, key});
  }
  return pictures;
}

// `to` itself is left out, and showing order is decoding order. Range(0, 30, 10) gives 0 to 29
// with key frames at 0, 10 and 20, so there a picture's index equals its showing time.
std::vector<std::string> Range(int from, int to, int keyEvery) {
  std::vector<std::string> order;
  for (int i = from; i < to; ++i) order.push_back(std::to_string(i) + (i % keyEvery ? "" : "*"));
  return order;
}

// Walks to the end of the stream and not just to plan.lastPacket, so a packet wrongly copied after
// the end shows up in the list. One copied before firstPacket would not.
std::vector<int64_t> CopiedTimes(const TrimPlan& plan, const std::vector<PictureStamp>& pictures) {
  std::vector<int64_t> times;
  for (size_t i = plan.firstPacket; i < pictures.size(); ++i) {
    if (plan.Copied(i, pictures)) times.push_back(pictures[i].pts);
  }
  return times;
}

// cut, end, start and copied are showing times; firstPacket and decodeEnd are indexes in decoding
// order. The two differ once pictures are reordered: in "0* 3 1 2 6*" the key frame shown at 6 has
// index 4.
struct PlanCase {
  const char* what;
  std::vector<std::string> stream;
  int64_t cut, end;
  bool exact;
  // Expected:
  int64_t start;
  size_t firstPacket;
  bool reencode;
  // One past the last packet to decode. With a cut at 5 and key frames every 10 it is 11, so the
  // key frame at index 10 is decoded as well as copied.
  size_t decodeEnd;             // when reencode
  std::vector<int64_t> copied;  // showing times of the copied packets, in decoding order
};

// Two rows turn on reordering. With the end at 5, "0* 3 1 2 6 4 5" still copies 6, because 4 is
// decoded from it, but drops 5, the last in decoding order. In the open group, 4 and 5 follow key
// frame 6 but are shown before it, so the copy skips them; an exact cut at 2 decodes up to index 7
// to encode them.
TEST(PlanTrim, KeepsWhatTheCutsLeave) {
  // clang-format off
  const std::vector<PlanCase> cases = {
      {"quick: from the key frame before the cut", Range(0, 30, 10), 5, 25, false, 0, 0, false, 0,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"exact: the cut's group is decoded to its end", Range(0, 30, 10), 5, 25, true, 5, 0, true, 11,
       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"exact on a key frame: nothing to encode", Range(0, 30, 10), 10, 30, true, 10, 10, false, 0,
       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {"exact, the end before the next key frame: all encoded", Range(0, 30, 10), 12, 15, true, 12,
       10, true, 15, {}},
      {"B-pictures before the end keep the picture they need", {"0*", "3", "1", "2", "6", "4", "5"},
       0, 5, false, 0, 0, false, 0, {0, 3, 1, 2, 6, 4}},
      {"quick: the pictures that lead an open group's key frame go",
       {"0*", "3", "1", "2", "6*", "4", "5", "9", "7", "8"}, 6, 10, false, 6, 4, false, 0, {6, 9, 7, 8}},
      {"exact: they are encoded with the group before",
       {"0*", "3", "1", "2", "6*", "4", "5", "9", "7", "8"}, 2, 10, true, 2, 0, true, 7, {6, 9, 7, 8}},
      {"a cut before the first key frame starts at it", {"2*", "3", "4", "5*", "6"}, 0, 7, true, 2, 0,
       false, 0, {2, 3, 4, 5, 6}},
  };
  // clang-format on
  for (const PlanCase& c : cases) {
    const std::vector<PictureStamp> pictures = Stream(c.stream);
    const TrimPlan plan = PlanTrim(pictures, c.cut, c.end, c.exact, 0);
    ASSERT_TRUE(plan.valid) << c.what;
    EXPECT_EQ(plan.start, c.start) << c.what;
    EXPECT_EQ(plan.firstPacket, c.firstPacket) << c.what;
    EXPECT_EQ(plan.reencode, c.reencode) << c.what;
    if (c.reencode) {
      // Rows without encoding hold a filler 0 here, so the value is compared only when something
      // is encoded.
      EXPECT_EQ(plan.decodeEnd, c.decodeEnd) << c.what;
    }
    EXPECT_EQ(CopiedTimes(plan, pictures), c.copied) << c.what;
  }
}

TEST(PlanTrim, HidesOnlyWhatIsShownAfterTheEnd) {
  const std::vector<PictureStamp> pictures = Stream({"0*", "3", "1", "2", "6", "4", "5"});
  const TrimPlan plan = PlanTrim(pictures, 0, 5, true, 0);
  std::vector<int64_t> hidden;
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Both conditions are needed: 5 is also past the end but is not copied at all, so only 6
    // counts as hidden.
    if (plan.Copied(i, pictures) && plan.HiddenAtEnd(i, pictures))
      hidden.push_back(pictures[i].pts);
  }
  EXPECT_EQ(hidden, std::vector<int64_t>{6});
  EXPECT_EQ(plan.HiddenTime(4, pictures), 5) << "at the end, with no gap before it";

  // Two of them keep their order, a tick apart: 0 4 2 1 3 8 6 5 7, cut at 6.
  const std::vector<PictureStamp> pyramid = Stream({"0*", "4", "2", "1", "3", "8", "6", "5", "7"});
  // Picture 5 at index 7 is the last one shown before the end, so 7 at index 8 is dropped.
  // Pictures 8 and 6 must be copied ahead of it and are hidden: 6 moves to the end itself and 8 to
  // one tick later, although 8 is decoded first.
  const TrimPlan cut = PlanTrim(pyramid, 0, 6, false, 0);
  EXPECT_EQ(cut.lastPacket, 7u);
  EXPECT_EQ(cut.HiddenTime(5, pyramid), 7);
  EXPECT_EQ(cut.HiddenTime(6, pyramid), 6);
}

// An empty range, an end before the cut, no pictures, and pictures without a key frame to start
// from each give an invalid plan.
TEST(PlanTrim, NothingLeft) {
  const std::vector<PictureStamp> pictures = Stream(Range(0, 30, 10));
  EXPECT_FALSE(PlanTrim(pictures, 20, 20, true, 0).valid);
  EXPECT_FALSE(PlanTrim(pictures, 25, 22, false, 0).valid);
  EXPECT_FALSE(PlanTrim({}, 0, 10, false, 0).valid);
  EXPECT_FALSE(PlanTrim(Stream({"0", "1"}), 0, 2, false, 0).valid) << "no key frame";
}

TEST(PlanTrim, AKeyFrameWithinTheToleranceIsAtTheCut) {
  const std::vector<PictureStamp> pictures = Stream(Range(0, 30, 10));
  // The cut is one tick past the key frame at 10 and the tolerance is 1, so the start moves back
  // to 10 and even an exact trim encodes nothing.
  const TrimPlan plan = PlanTrim(pictures, 11, 30, true, 1);
  EXPECT_FALSE(plan.reencode);
  EXPECT_EQ(plan.start, 10);
}

TEST(PlanTrim, LongestReorderedRun) {
  EXPECT_EQ(LongestReorderedRun(Stream(Range(0, 10, 5))), 0);
  EXPECT_EQ(LongestReorderedRun(Stream({"0*", "3", "1", "2", "6", "4", "5"})), 2);
  // 2, 1 and 3 are all decoded after 4 and shown before it, which makes a run of three.
  EXPECT_EQ(LongestReorderedRun(Stream({"0*", "4", "2", "1", "3", "5"})), 3);
}

// Sequence parameter set with id `id` (values below 8): a NAL header, High
// profile, level 3.1, then the id's Exp-Golomb bits.
avc::Bytes Sps(int id) {
  const int bits = id + 1;  // ue(id) is (width - 1) zeros and `bits` in `width` bits
  int width = 0;
  while ((bits >> width) > 0) ++width;
  const int length = 2 * width - 1;
  // The shift puts the code at the top of the byte. Id 2 is 3 in two bits, so the code is 011 and
  // the byte 0x60.
  return {0x67, 100, 0, 31, static_cast<uint8_t>(bits << (8 - length)), 0x11};
}

avc::Bytes Pps(int id) {
  const int bits = id + 1;
  int width = 0;
  while ((bits >> width) > 0) ++width;
  const int length = 2 * width - 1;
  // The extra 1 right after the id is the code for 0, the sequence parameter set this one refers
  // to. Id 2 gives 0111, or 0x70.
  return {0x68, static_cast<uint8_t>(bits << (8 - length) | 1 << (7 - length)), 0x22};
}

TEST(AvcParameterSets, IdsAndTheConfigurationRecord) {
  for (int id : {0, 1, 2, 5}) {
    EXPECT_EQ(avc::ParameterSetId(Sps(id)), id);
    EXPECT_EQ(avc::ParameterSetId(Pps(id)), id);
  }
  EXPECT_EQ(avc::ParameterSetId({0x65, 0x88}), -1) << "a picture";

  avc::Configuration c;
  c.profile = 100;
  c.compatibility = 0;
  c.level = 31;
  c.sps = {Sps(0)};
  c.pps = {Pps(0)};
  c.rest = {0xfd, 0xf8, 0xf8, 0};
  EXPECT_EQ(avc::FreeParameterSetId(c), 1);
  c.sps.push_back(Sps(1));
  c.pps.push_back(Pps(2));
  // An id must be free in both lists: 1 is taken only by a sequence set and 2 only by a picture
  // set, yet both are passed over.
  EXPECT_EQ(avc::FreeParameterSetId(c), 3);

  const avc::Bytes record = avc::WriteConfiguration(c);
  ASSERT_TRUE(avc::IsConfiguration(record.data(), record.size()));
  avc::Configuration back;
  ASSERT_TRUE(avc::ParseConfiguration(record.data(), record.size(), back));
  EXPECT_EQ(back.sps, c.sps);
  EXPECT_EQ(back.pps, c.pps);
  EXPECT_EQ(back.rest, c.rest);
  EXPECT_EQ(back.lengthSize, 4);
  EXPECT_EQ(back.level, 31);
  // A record cut short is not read.
  EXPECT_FALSE(avc::ParseConfiguration(record.data(), record.size() - 6, back));
}

TEST(AvcParameterSets, StartCodesBecomeLengths) {
  // Mixes four-byte and three-byte start codes and ends in a stray zero; none of those zeros may
  // end up in a unit.
  const avc::Bytes annexB = {0,    0,    0, 1, 0x67, 0xaa, 0,    0,    1,
                             0x68, 0xbb, 0, 0, 0,    1,    0x65, 0xcc, 0};
  const std::vector<avc::Bytes> units = avc::AnnexBUnits(annexB.data(), annexB.size());
  EXPECT_EQ(units, (std::vector<avc::Bytes>{{0x67, 0xaa}, {0x68, 0xbb}, {0x65, 0xcc}}));
  EXPECT_EQ(avc::ToLengthPrefixed(annexB.data(), annexB.size(), 4),
            (avc::Bytes{0, 0, 0, 2, 0x67, 0xaa, 0, 0, 0, 2, 0x68, 0xbb, 0, 0, 0, 2, 0x65, 0xcc}));
  EXPECT_EQ(avc::ToLengthPrefixed(annexB.data(), annexB.size(), 2),
            (avc::Bytes{0, 2, 0x67, 0xaa, 0, 2, 0x68, 0xbb, 0, 2, 0x65, 0xcc}));
}

}  // namespace
