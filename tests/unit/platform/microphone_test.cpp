#include "platform/microphone.h"

#include <gtest/gtest.h>

namespace {

// The "AudioDevice" an earlier version stored still finds its input: the
// old Windows functions (PortAudio's WMME devices) cut names at 31
// characters, the audio client gives them whole.
TEST(FindSoundInput, AStoredChoiceKeepsFindingItsInput) {
  const std::vector<platform::SoundInput> inputs = {
      {"{0.0.1.00000000}.{aaaa}", "Microphone (Realtek High Definition Audio)", true},
      {"{0.0.1.00000000}.{bbbb}", "Line In (USB Audio CODEC)", false},
      {"{0.0.1.00000000}.{cccc}", "Microphone (USB Audio CODEC)", false},
  };
  struct Case {
    const char* stored;
    const char* id;  // nullptr: none
  } cases[] = {
      {"Microphone (Realtek High Defini", "{0.0.1.00000000}.{aaaa}"},  // WMME's 31 characters
      {"Microphone (Realtek High Definition Audio)", "{0.0.1.00000000}.{aaaa}"},
      {"{0.0.1.00000000}.{cccc}", "{0.0.1.00000000}.{cccc}"},
      {"line in (usb audio codec)", "{0.0.1.00000000}.{bbbb}"},
      {"Microphone", nullptr},  // a beginning shorter than the cut is no name
      {"Microphone (Realtek High Defini-", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const platform::SoundInput* found = platform::FindSoundInput(inputs, c.stored);
    if (!c.id) {
      EXPECT_EQ(found, nullptr) << c.stored;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.stored;
    EXPECT_EQ(found->id, c.id) << c.stored;
  }
}

}  // namespace
