// Windows programs read the screen themselves: no desktop hands out
// pictures on request, and these are never asked for (Capabilities says so).
#include "platform/screen_cast.h"
#include "platform/screen_picture_request.h"

namespace platform {

bool ScreenCast::OffersWindows() { return false; }

std::unique_ptr<DesktopRequest> ScreenCast::Ask(const ScreenCastRequest&,
                                                std::function<void(ScreenCastStart)> done) {
  ScreenCastStart start;
  start.error = "This desktop does not share its screen through a cast.";
  if (done) done(std::move(start));
  return nullptr;
}

std::unique_ptr<DesktopRequest> AskScreenPicture(std::function<void(ScreenPictureAnswer)> done) {
  ScreenPictureAnswer answer;
  answer.error = "This desktop does not hand out screen pictures on request.";
  if (done) done(std::move(answer));
  return nullptr;
}

bool ForgetScreenPictureRefusal(std::string* error) {
  if (error) *error = "This desktop keeps no refusal to forget.";
  return false;
}

}  // namespace platform
