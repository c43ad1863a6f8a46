// The desktop's sound on Windows would come from WASAPI's loopback capture
// of the default output; this build does not have it yet, and says so
// where the user chose it.
#include "platform/desktop_sound.h"

#include "platform/log.h"

namespace platform {

std::unique_ptr<DesktopSound> DesktopSound::Open(int, int, int, std::string* why) {
  const char* reason =
      "the desktop's sound cannot be recorded by this Windows version of the program yet; "
      "choose the microphone (or a \"Stereo Mix\" input, where the sound card offers one)";
  if (why) *why = reason;
  LogLine(std::string("The desktop sound is not available: ") + reason);
  return nullptr;
}

}  // namespace platform
