// Which picture packets a trim keeps, copies or encodes again: worked out
// from the stamps of the video stream's packets (in decoding order) and the
// times of the cuts, with no file at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PictureStamp {
  int64_t pts = 0;  // when it is shown (its decoding time when the file has no other)
  int64_t dts = 0;
  bool key = false;
};

struct TrimPlan {
  bool valid = false;  // false: no picture is left between the cuts
  // The trimmed movie's time zero: the first picture shown.
  int64_t start = 0;
  // Pictures shown at or after this are cut off.
  int64_t end = 0;
  // Decoding starts at this packet (a key frame); nothing before it is read.
  size_t firstPacket = 0;

  // Exact: the pictures shown in [start, copyFrom) are decoded from packets
  // [firstPacket, decodeEnd) and encoded again.
  bool reencode = false;
  size_t decodeEnd = 0;

  // Packets copied: from copyPacket (a key frame, shown at copyFrom) to
  // lastPacket, both included, except those shown before copyFrom (pictures
  // that lead a key frame of an open group and refer to the group before
  // it). None when copyPacket > lastPacket.
  size_t copyPacket = 0;
  int64_t copyFrom = 0;
  size_t lastPacket = 0;

  bool Copies() const { return copyPacket <= lastPacket; }
  // Whether packet `i` (at or after copyPacket) goes into the trimmed movie.
  bool Copied(size_t i, const std::vector<PictureStamp>& pictures) const {
    return Copies() && i >= copyPacket && i <= lastPacket &&
           (i == copyPacket || pictures[i].pts >= copyFrom);
  }
  // A copied packet shown at or after `end`: a picture that the B-pictures
  // before it need, kept for them but not meant to be seen.
  bool HiddenAtEnd(size_t i, const std::vector<PictureStamp>& pictures) const {
    return pictures[i].pts >= end;
  }
  // When such a picture is shown in the trimmed movie: right at the end, in
  // its order among the others (a tick apart), so that a container that
  // cannot hide it shows it for no longer than a picture, with no gap
  // before it. MP4's edit list hides it there.
  int64_t HiddenTime(size_t i, const std::vector<PictureStamp>& pictures) const;

  std::vector<int64_t> hidden;  // showing times of the hidden pictures, in order
};

// The most pictures in a row, in decoding order, that are shown before one
// decoded ahead of them: the stream's B-pictures between two others.
int LongestReorderedRun(const std::vector<PictureStamp>& pictures);

// `pictures` in decoding order; `cutStart` and `cutEnd` are the times (in the
// stamps' time base) of the first picture wanted and of the end; `tolerance`
// (half a picture) absorbs rounding: a key frame within it of the cut counts
// as at the cut.
TrimPlan PlanTrim(const std::vector<PictureStamp>& pictures, int64_t cutStart, int64_t cutEnd,
                  bool exact, int64_t tolerance);
