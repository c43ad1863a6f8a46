/*
 * Keeps the previous grab's start and the last number taken, the two values that pace a grab and
 * tell a new picture from an old one.
 */
#include "platform/wayland/newer_picture.h"

#include <algorithm>

namespace platform::cast {

NewerPictureWait::NewerPictureWait(Clock::duration longest) : longest(longest) {}

NewerPictureWait::Clock::time_point NewerPictureWait::Deadline(Clock::time_point now) {
  Clock::duration wait{0};
  // Grabs 16 ms apart wait 4 ms; from 40 ms on the default cap of 10 ms holds.
  if (lastStart && now > *lastStart) wait = std::min(longest, (now - *lastStart) / 4);
  lastStart = now;
  return now + wait;
}

bool NewerPictureWait::Take(uint64_t picture) {
  if (!IsNew(picture)) return false;
  taken = picture;
  return true;
}

}  // namespace platform::cast
