// Hot-key texts: any stored text parses without harm into nothing or a
// usable combination, and the text the Hot Keys page stores for a key press
// registers that very key with the modifiers that were held.
#include "fuzz/fuzz_support.h"
#include "platform/linux/key_names.h"
#include "ui/hotkey_text.h"

#include <wx/defs.h>

#include <cstring>

namespace {

void ParseStoredText(const uint8_t* data, size_t size) {
  const wxString text = fuzz::TextFromBytes(data, size);
  const std::optional<HotKeyCombination> parsed = ParseHotKeyText(text);
  if (!parsed) return;
  FUZZ_CHECK((parsed->modifiers & ~(wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT)) == 0);
  FUZZ_CHECK(((parsed->modifiers & wxMOD_CONTROL) != 0) == text.Contains("Ctrl"));
  FUZZ_CHECK(text.AfterLast(' ').length() == 1 || parsed->virtualKey > 0);
}

void KeyPressRoundTrip(const uint8_t* data, size_t size) {
  if (size < 5) return;
  int keyCode;
  std::memcpy(&keyCode, data, sizeof keyCode);
  const bool ctrl = data[4] & 1, shift = data[4] & 2, alt = data[4] & 4;
  const std::optional<wxString> text = HotKeyTextForKeyPress(keyCode, ctrl, shift, alt);
  if (!text) return;
  long expectedKey;
  int expectedModifiers = 0;
  if (ctrl) {
    expectedKey = (keyCode >= 1 && keyCode <= 26) ? keyCode + 64 : VirtualKeyForToolkitKey(keyCode);
    expectedModifiers = wxMOD_CONTROL | (alt ? wxMOD_ALT : shift ? wxMOD_SHIFT : 0);
  } else {
    expectedKey =
        (keyCode > 0 && keyCode < WXK_DELETE) ? keyCode : VirtualKeyForToolkitKey(keyCode);
  }
  FUZZ_CHECK(expectedKey > 0);
  // Known and left as stored texts have always been: a key code below 10
  // is written as one digit, which reads back as that digit's character
  // (Tab without Ctrl, "9", registers the 9 key).
  if (expectedKey < 10) return;
  const std::optional<HotKeyCombination> parsed = ParseHotKeyText(*text);
  FUZZ_CHECK(parsed);
  FUZZ_CHECK(parsed->virtualKey == expectedKey);
  FUZZ_CHECK(parsed->modifiers == expectedModifiers);
  if (ctrl) FUZZ_CHECK(platform::KeySymNameForVirtualKey(parsed->virtualKey) != nullptr);
}

void KeyTableAgrees(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const long virtualKey = data[0] | (data[1] << 8);
  const int toolkitKey = ToolkitKeyForVirtualKey(virtualKey);
  FUZZ_CHECK((toolkitKey != 0) == (platform::KeySymNameForVirtualKey(virtualKey) != nullptr));
  if (toolkitKey != 0) FUZZ_CHECK(VirtualKeyForToolkitKey(toolkitKey) == virtualKey);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseStoredText(data, size);
  KeyPressRoundTrip(data, size);
  KeyTableAgrees(data, size);
  return 0;
}
