// Where the desktop hands out pictures of the screen only when asked
// (Wayland), perhaps after asking the user, the overlay's frozen picture is
// asked for without waiting: the program goes on while the desktop asks.
#pragma once

#include "platform/desktop_request.h"
#include "platform/screen.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

struct ScreenPictureAnswer {
  enum class Outcome {
    Taken,       // `picture` holds the whole desktop
    Declined,    // the user closed the desktop's question without answering
    Refused,     // the desktop (or the user through it) refused
    Unanswered,  // no answer within the time allowed
    Failed,      // something broke; `error` says what
  };
  Outcome outcome = Outcome::Failed;
  Picture picture;    // Taken: the desktop's area in device pixels, B, G, R, X
  std::string error;  // for the user, when not taken
  // Refused: the desktop keeps that answer for this program and refuses
  // every later request without asking (ForgetScreenPictureRefusal undoes it).
  bool refusalKept = false;
  int secondsAllowed = 0;  // Unanswered: how long the user was given
};

// True where screen pictures come from the desktop on request:
// Capabilities().picturesOnRequest.
bool ScreenPicturesAskDesktop();

// User-interface thread. `done` gets the answer on the user-interface thread,
// unless the returned request was destroyed first.
std::unique_ptr<DesktopRequest> AskScreenPicture(std::function<void(ScreenPictureAnswer)> done);

// Removes the desktop's kept refusal, so that its next request asks the user
// again (it grants nothing by itself). False, with `error` set, when the
// desktop cannot be told.
bool ForgetScreenPictureRefusal(std::string* error);

}  // namespace platform
