// A question put to the desktop, which may ask the user before it answers:
// the program goes on meanwhile, and the answer comes later as an event on
// the user-interface thread. Destroying the request cancels it (the desktop
// takes its question away) and no answer comes.
#pragma once

namespace platform {

class DesktopRequest {
 public:
  virtual ~DesktopRequest() = default;
};

}  // namespace platform
