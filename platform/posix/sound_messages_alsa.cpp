// ALSA and JACK print a page of probing messages when PortAudio lists the
// devices (about a hundred lines without a sound server). They rarely
// concern the user, but the one that explains a silent recording is among
// them, so they go to the program's log.
#include "platform/log.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

namespace {

// Same shape as ALSA's own default handler's line.
void AlsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string message = "ALSA lib ";
  message += file ? file : "?";
  message += ":" + std::to_string(line) + ":(" + (function ? function : "?") + ") " + text;
  if (err != 0) message += std::string(": ") + snd_strerror(err);
  LogLine(message);
}

void JackMessage(const char* text) { LogLine(std::string("JACK: ") + (text ? text : "")); }

}  // namespace

void RouteSoundLibraryMessages() {
  snd_lib_error_set_handler(AlsaError);
  // JACK is not linked here; PortAudio loads it when it has a JACK host.
  using SetFn = void (*)(void (*)(const char*));
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
    if (auto set = reinterpret_cast<SetFn>(dlsym(RTLD_DEFAULT, name))) set(JackMessage);
}

}  // namespace platform
