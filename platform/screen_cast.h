// A live picture of a monitor or a window that the desktop streams to the
// program, for sessions where a program may not read the screen itself
// (Wayland): the desktop asks the user what to share, once, and then sends a
// picture whenever the shared content changes. Recordings grab from the
// newest picture on their own clock, so an unchanged screen repeats it.
#pragma once

#include "platform/desktop_request.h"
#include "platform/screen.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

struct ScreenCastRequest {
  bool window = false;        // a window rather than a monitor
  bool cursorVisible = true;  // the pointer drawn into the pictures
  // From an earlier cast of the same kind: the desktop then shares the same
  // source again without asking. Empty: the desktop asks.
  std::string restoreToken;
};

class ScreenCast;

struct ScreenCastStart {
  std::unique_ptr<ScreenCast> cast;  // null when nothing is shared
  std::string restoreToken;          // to keep for the next request
  std::string error;                 // for the user, when `cast` is null
  bool cancelled = false;            // the user declined: no error to tell
  // The desktop's question was not answered within the time allowed; `error`
  // says so.
  bool unanswered = false;
  // A window was asked for but the desktop shares only whole monitors, so a
  // monitor is shared instead; the caller tells the user.
  bool monitorInsteadOfWindow = false;
};

class ScreenCast {
 public:
  // True where screen pictures must come through a cast (a Wayland
  // session): Capabilities().screenCast.
  static bool Needed();
  // True when the desktop can share a single window (not only monitors).
  // User-interface thread.
  static bool OffersWindows();
  // User-interface thread. Asks the desktop for the cast without waiting:
  // `done` gets the outcome on the user-interface thread once the desktop
  // (perhaps the user) answered and the first picture came, unless the
  // returned request was destroyed first.
  static std::unique_ptr<DesktopRequest> Ask(const ScreenCastRequest& request,
                                             std::function<void(ScreenCastStart)> done);

  virtual ~ScreenCast() = default;
  // Size of the shared pictures in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // A connection for one grabbing thread: Grab and GrabInPlace read an area
  // of the newest picture (outside parts black); GrabInPlace only of one
  // newer than its last, false when none comes; Cursor, WindowRect and the
  // window list give nothing (the pointer is in the pictures when asked).
  // Must not outlive the cast.
  virtual std::unique_ptr<ScreenConnection> OpenConnection() = 0;
  // Any thread: the desktop ended the cast (the user stopped sharing, the
  // compositor went away). The last picture stays readable.
  virtual bool Ended() const = 0;
};

}  // namespace platform
