// Which picture a recording's grab takes from a screen cast. The desktop
// sends pictures at its own uneven pace (with a 29 per second stream, in
// pairs 20-30 ms apart, then a gap of 40-50 ms), the recording grabs on its
// own clock: a grab that took whatever was newest took the same picture twice
// now and then and missed the one after it. A grab that finds nothing newer
// than the picture it took last waits a moment for the next one; when none
// comes it takes nothing, and the frame is a repeat.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform::cast {

// Pictures are numbered from 1 in the order they arrive; 0: none yet.
class NewerPictureWait {
 public:
  using Clock = std::chrono::steady_clock;

  // `longest`: the most a grab waits.
  explicit NewerPictureWait(Clock::duration longest = std::chrono::milliseconds(10));

  // A grab begins at `now`: the latest time it waits until for a picture
  // newer than the one taken last. A quarter of the time since the grab
  // before, at most `longest`, so that with the conversion after it the
  // wait stays well inside a fast recording's frame period. The first grab
  // does not wait.
  Clock::time_point Deadline(Clock::time_point now);
  // The last picture taken (0: none), and whether `picture` is newer.
  uint64_t Taken() const { return taken; }
  bool IsNew(uint64_t picture) const { return picture > taken; }
  // The grab ended with `picture` as the newest one at hand: true when it is
  // newer than the one taken last (it is taken now); false when there is
  // nothing new to take.
  bool Take(uint64_t picture);

 private:
  Clock::duration longest;
  std::optional<Clock::time_point> lastStart;
  uint64_t taken = 0;
};

}  // namespace platform::cast
