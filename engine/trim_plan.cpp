#include "engine/trim_plan.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The last key frame shown at or before `time`, else the first key frame.
std::optional<size_t> KeyFrameAtOrBefore(const std::vector<PictureStamp>& pictures, int64_t time) {
  std::optional<size_t> found;
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (!pictures[i].key) continue;
    if (pictures[i].pts <= time)
      found = i;
    else if (!found)
      return i;
  }
  return found;
}

// The first key frame after packet `from` that is shown after `time`.
std::optional<size_t> KeyFrameAfter(const std::vector<PictureStamp>& pictures, size_t from,
                                    int64_t time) {
  for (size_t i = from + 1; i < pictures.size(); ++i) {
    if (pictures[i].key && pictures[i].pts > time) return i;
  }
  return std::nullopt;
}

// The earliest picture decoded from `from` on that is shown at or after `time`.
std::optional<int64_t> FirstShownFrom(const std::vector<PictureStamp>& pictures, size_t from,
                                      int64_t time) {
  std::optional<int64_t> first;
  for (size_t i = from; i < pictures.size(); ++i) {
    if (pictures[i].pts >= time && (!first || pictures[i].pts < *first)) first = pictures[i].pts;
  }
  return first;
}

void CopyFrom(TrimPlan& plan, const std::vector<PictureStamp>& pictures, size_t key) {
  plan.copyPacket = key;
  plan.copyFrom = pictures[key].pts;
}

// The last packet worth copying: the last one decoded that is shown before
// the end. Packets after it are shown at or after the end and no picture
// before the end needs them.
void FindLastPacket(TrimPlan& plan, const std::vector<PictureStamp>& pictures) {
  plan.lastPacket = 0;
  for (size_t i = pictures.size(); i-- > plan.copyPacket;) {
    if (pictures[i].pts < plan.end && (i == plan.copyPacket || pictures[i].pts >= plan.copyFrom)) {
      plan.lastPacket = i;
      return;
    }
  }
  plan.copyPacket = pictures.size();  // nothing to copy
}

}  // namespace

int LongestReorderedRun(const std::vector<PictureStamp>& pictures) {
  int longest = 0, run = 0;
  int64_t latest = std::numeric_limits<int64_t>::min();
  for (const PictureStamp& p : pictures) {
    if (p.pts < latest) {
      longest = std::max(longest, ++run);
    } else {
      run = 0;
      latest = p.pts;
    }
  }
  return longest;
}

int64_t TrimPlan::HiddenTime(size_t i, const std::vector<PictureStamp>& pictures) const {
  const auto rank =
      std::lower_bound(hidden.begin(), hidden.end(), pictures[i].pts) - hidden.begin();
  return end + rank;
}

TrimPlan PlanTrim(const std::vector<PictureStamp>& pictures, int64_t cutStart, int64_t cutEnd,
                  bool exact, int64_t tolerance) {
  TrimPlan plan;
  plan.end = cutEnd;
  if (cutStart >= cutEnd) return plan;
  const std::optional<size_t> k0 = KeyFrameAtOrBefore(pictures, cutStart + tolerance);
  if (!k0) return plan;
  plan.firstPacket = *k0;
  const int64_t keyTime = pictures[*k0].pts;
  // A key frame at the cut (or none before it) leaves nothing to encode.
  if (!exact || keyTime + tolerance >= cutStart) {
    plan.start = keyTime;
    CopyFrom(plan, pictures, *k0);
  } else {
    const std::optional<int64_t> first = FirstShownFrom(pictures, *k0, cutStart - tolerance);
    if (!first) return plan;
    plan.start = *first;
    const std::optional<size_t> k1 = KeyFrameAfter(pictures, *k0, cutStart + tolerance);
    if (k1 && pictures[*k1].pts <= plan.start) {
      // No picture between the cut and the next key frame.
      plan.firstPacket = *k1;
      plan.start = pictures[*k1].pts;
      CopyFrom(plan, pictures, *k1);
    } else if (k1 && pictures[*k1].pts < cutEnd) {
      plan.reencode = true;
      CopyFrom(plan, pictures, *k1);
      // The pictures that lead the key frame (shown before it, decoded after
      // it) belong to the encoded part; the decoder needs the key frame too.
      plan.decodeEnd = *k1 + 1;
      while (plan.decodeEnd < pictures.size() && pictures[plan.decodeEnd].pts < plan.copyFrom)
        ++plan.decodeEnd;
    } else {
      // The end comes before the next key frame: everything left is encoded.
      plan.reencode = true;
      plan.copyPacket = pictures.size();
      plan.copyFrom = std::numeric_limits<int64_t>::max();
      plan.decodeEnd = *k0 + 1;
      for (size_t i = *k0; i < pictures.size(); ++i) {
        if (pictures[i].pts < cutEnd) plan.decodeEnd = i + 1;
      }
    }
  }
  if (plan.copyPacket < pictures.size()) FindLastPacket(plan, pictures);
  for (size_t i = plan.copyPacket; plan.Copies() && i <= plan.lastPacket; ++i) {
    if (plan.Copied(i, pictures) && plan.HiddenAtEnd(i, pictures))
      plan.hidden.push_back(pictures[i].pts);
  }
  std::sort(plan.hidden.begin(), plan.hidden.end());
  plan.valid = plan.start < cutEnd && (plan.reencode || plan.Copies());
  return plan;
}
