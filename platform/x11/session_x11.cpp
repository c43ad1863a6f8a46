#include "platform/x11/session_x11.h"

#include <X11/Xlib.h>

#include <unistd.h>
#include <mutex>

namespace platform {
namespace {

std::function<void()>& DisplayLostCallback() {
  static std::function<void()> callback;
  return callback;
}

// Xlib ends the process when this returns, and no Xlib call may be made on
// the lost connection: finish what must be kept, then leave at once.
int OnIoError(Display*) {
  static std::mutex once;
  once.lock();  // never released: later callers wait for the end
  if (DisplayLostCallback()) DisplayLostCallback()();
  _exit(1);
}

}  // namespace

void OnX11DisplayLost(std::function<void()> onLost) {
  DisplayLostCallback() = std::move(onLost);
  XSetIOErrorHandler(OnIoError);
}

}  // namespace platform
