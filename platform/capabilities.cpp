// The capability questions that grew up beside their own features, each
// now a reading of the one record.
#include "platform/capabilities.h"

#include "platform/screen_cast.h"
#include "platform/screen_picture_request.h"

namespace platform {

bool ScreenCast::Needed() { return Capabilities().screenCast; }

bool ScreenPicturesAskDesktop() { return Capabilities().picturesOnRequest; }

}  // namespace platform
