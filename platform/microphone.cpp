#include "platform/microphone.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// How long the old Windows multimedia functions (and PortAudio's WMME
// devices through them) let a device's name be.
constexpr size_t kShortNameLength = 31;

bool SameLetters(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

const SoundInput* FindSoundInput(const std::vector<SoundInput>& inputs, const std::string& stored) {
  if (stored.empty()) return nullptr;
  for (const SoundInput& input : inputs)
    if (input.id == stored || input.name == stored) return &input;
  for (const SoundInput& input : inputs)
    if (SameLetters(input.name, stored)) return &input;
  if (stored.size() == kShortNameLength)
    for (const SoundInput& input : inputs)
      if (input.name.size() > stored.size() && input.name.compare(0, stored.size(), stored) == 0)
        return &input;
  return nullptr;
}

}  // namespace platform
