// Linux records its inputs through PortAudio (engine/audio_clock.cpp).
#include "platform/microphone.h"

namespace platform {

bool Microphone::Available() { return false; }

std::vector<SoundInput> Microphone::Inputs() { return {}; }

std::unique_ptr<Microphone> Microphone::Open(const std::string&, int, int, int, std::string* why) {
  if (why) *why = "the inputs are reached through PortAudio here";
  return nullptr;
}

}  // namespace platform
