// Where the grabber last found the window a take follows (RecordWindow). The
// grabber asks the display once per grab and publishes what it used; the
// user-interface thread reads it to move the corner markers and to tell the
// user when the window is gone. No other thread asks the display for it.
#pragma once

#include "platform/screen.h"

#include <functional>
#include <mutex>
#include <optional>

struct FollowedWindow {
  bool seen = false;    // a grab has looked for the window
  bool gone = false;    // the last look did not find it
  platform::Rect rect;  // its frame at the last look that found it
};

class FollowedWindowReport {
 public:
  // Runs on the grabber thread when what is published changes; must not
  // wait (hand it to the user-interface thread).
  using Changed = std::function<void()>;

  // Before the grabber starts: forgets the last take's window.
  void Reset(Changed changed);
  // Grabber thread, under the report's lock: what this grab found (nothing:
  // the window is gone).
  void Publish(const std::optional<platform::Rect>& rect);
  // Any thread, under the report's lock.
  FollowedWindow Latest() const;

 private:
  mutable std::mutex lock;
  FollowedWindow latest;  // under lock
  Changed changed;        // set while no grabber runs
};
