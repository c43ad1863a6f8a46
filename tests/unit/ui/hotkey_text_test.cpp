#include "ui/hotkey_text.h"

#include "platform/linux/key_names.h"

#include <gtest/gtest.h>

#include <iterator>

#include <wx/defs.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ParseCase {
  const char* text;
  bool registers;
  int modifiers;
  long virtualKey;
};

TEST(HotKeyText, ParsesStoredTexts) {
  const ParseCase cases[] = {
      {"Ctrl + Alt + R", true, wxMOD_CONTROL | wxMOD_ALT, 82},
      {"Ctrl + 112", true, wxMOD_CONTROL, 112},
      {"Ctrl + r", true, wxMOD_CONTROL, 114},  // lower case is its own code, not R
      {"Ctrl + Shift + 7", true, wxMOD_CONTROL | wxMOD_SHIFT, 55},
      {"Shift + A", true, wxMOD_SHIFT, 65},  // a combination, although one that never acts
      {"46", true, 0, 46},
      {"Ctrl + 12abc", true, wxMOD_CONTROL, 12},  // read as strtol reads it
      {"Ctrl+Alt+Z", false, 0, 0},                // no blank: the whole text is the key
      {"None", false, 0, 0},
      {"", false, 0, 0},
      {"none", false, 0, 0},
      {"Ctrl + ", false, 0, 0},
      {"Ctrl + 0", true, wxMOD_CONTROL, 48},  // one character: the digit key
      {"Ctrl + 00", false, 0, 0},
      {"Ctrl + -5", false, 0, 0},
      {"Ctrl + F1", false, 0, 0},
      {"ctrl + alt + R", true, 0, 82},  // the modifier words are case-sensitive
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto combination = ParseHotKeyText(c.text);
    ASSERT_EQ(combination.has_value(), c.registers);
    if (!c.registers) continue;
    EXPECT_EQ(combination->modifiers, c.modifiers);
    EXPECT_EQ(combination->virtualKey, c.virtualKey);
  }
}

struct PressCase {
  int keyCode;
  bool ctrl, shift, alt;
  const char* text;  // nullptr: the field stays as it is
};

TEST(HotKeyText, TextOfKeyPress) {
  const PressCase cases[] = {
      {WXK_CONTROL_A, true, false, false, "Ctrl + A"},
      {WXK_CONTROL_A, true, true, false, "Ctrl + Shift + A"},
      {WXK_CONTROL_A, true, true, true, "Ctrl + Alt + A"},  // Alt wins, Shift is not mentioned
      {WXK_CONTROL_R, true, false, true, "Ctrl + Alt + R"},
      {'a', false, false, false, "97"},
      {WXK_BACK, false, false, false, "8"},
      {'1', false, false, false, "49"},
      {'1', true, false, false, "Ctrl + 1"},
      {'!', true, true, false, "Ctrl + Shift + 1"},  // the key, not its shifted character
      {'r', true, false, true, "Ctrl + Alt + R"},
      // Keys without a character are written as their virtual-key code.
      {WXK_F1, true, false, false, "Ctrl + 112"},
      {WXK_F24, true, false, false, "Ctrl + 135"},
      {WXK_F5, false, false, false, "116"},
      {WXK_HOME, true, false, false, "Ctrl + 36"},
      {WXK_NUMPAD_HOME, true, false, false, "Ctrl + 36"},
      {WXK_DELETE, false, false, false, "46"},
      {WXK_LEFT, true, true, false, "Ctrl + Shift + 37"},
      {WXK_NUMPAD5, true, false, false, "Ctrl + 101"},
      {WXK_SPACE, true, false, false, "Ctrl + 32"},
      {',', true, false, false, "Ctrl + 188"},
      {'?', true, true, false, "Ctrl + Shift + 191"},
      {WXK_WINDOWS_LEFT, true, false, false, nullptr},
      {WXK_NONE, false, false, false, nullptr},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.keyCode << " ctrl " << c.ctrl << " shift "
                                    << c.shift << " alt " << c.alt);
    const auto text = HotKeyTextForKeyPress(c.keyCode, c.ctrl, c.shift, c.alt);
    if (c.text == nullptr) {
      EXPECT_FALSE(text.has_value());
    } else {
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(text->ToStdString(), c.text);
    }
  }
}

// What the page writes with Ctrl must register the key that was pressed.
TEST(HotKeyText, EveryCtrlPressRegistersThePressedKey) {
  const int keys[] = {'A',
                      'Z',
                      '0',
                      '9',
                      WXK_F1,
                      WXK_F12,
                      WXK_F24,
                      WXK_LEFT,
                      WXK_DOWN,
                      WXK_HOME,
                      WXK_END,
                      WXK_PAGEUP,
                      WXK_PAGEDOWN,
                      WXK_INSERT,
                      WXK_DELETE,
                      WXK_SPACE,
                      WXK_NUMPAD0,
                      WXK_NUMPAD9,
                      WXK_NUMPAD_ADD,
                      WXK_NUMPAD_DIVIDE,
                      ',',
                      '/',
                      '`',
                      '[',
                      '\\',
                      '\'',
                      ';',
                      '=',
                      '-',
                      '.',
                      ']',
                      WXK_ESCAPE};
  for (int key : keys) {
    SCOPED_TRACE(key);
    const auto text = HotKeyTextForKeyPress(key, true, false, false);
    ASSERT_TRUE(text.has_value());
    const auto combination = ParseHotKeyText(*text);
    ASSERT_TRUE(combination.has_value());
    EXPECT_EQ(combination->modifiers, wxMOD_CONTROL);
    EXPECT_EQ(ToolkitKeyForVirtualKey(combination->virtualKey), key);
  }
}

// Only what acts may be taken from the desktop: every text the page writes
// with Ctrl acts, every text it writes for a key alone does not.
TEST(HotKeyText, OnlyCtrlCombinationsAct) {
  const std::pair<const char*, bool> cases[] = {
      {"Ctrl + Alt + R", true},
      {"Ctrl + 112", true},
      {"Ctrl + Shift + 7", true},
      {"Shift + A", false},
      {"Alt + F", false},
      {"36", false},
      {"97", false},
      {"Shift + Alt + 112", false},
  };
  for (const auto& [text, acts] : cases) {
    SCOPED_TRACE(text);
    const auto combination = ParseHotKeyText(text);
    ASSERT_TRUE(combination.has_value());
    EXPECT_EQ(HotKeyActs(combination->modifiers), acts);
  }
  const int keys[] = {'A', '7', WXK_HOME, WXK_F1, WXK_NUMPAD_ADD};
  for (int key : keys) {
    SCOPED_TRACE(key);
    const auto alone = HotKeyTextForKeyPress(key, false, false, false);
    ASSERT_TRUE(alone.has_value());
    EXPECT_FALSE(HotKeyActs(ParseHotKeyText(*alone)->modifiers));
    const auto withCtrl = HotKeyTextForKeyPress(key, true, false, true);
    ASSERT_TRUE(withCtrl.has_value());
    EXPECT_TRUE(HotKeyActs(ParseHotKeyText(*withCtrl)->modifiers));
  }
}

// The page's table and the platform's hot-key grabs know the same keys: a
// combination the page can write is one the desktop can be asked for.
TEST(KeyTable, PlatformKnowsEveryKeyThePageWrites) {
  for (long virtualKey = 0; virtualKey < 1024; ++virtualKey) {
    EXPECT_EQ(ToolkitKeyForVirtualKey(virtualKey) != 0,
              platform::KeySymNameForVirtualKey(virtualKey) != nullptr)
        << virtualKey;
  }
}

TEST(KeyTable, ToolkitCodesAreUnambiguous) {
  // Each toolkit code of a key maps back to that key, both ways round.
  for (long virtualKey = 1; virtualKey < 256; ++virtualKey) {
    const int toolkitKey = ToolkitKeyForVirtualKey(virtualKey);
    if (toolkitKey == 0) continue;
    EXPECT_EQ(VirtualKeyForToolkitKey(toolkitKey), virtualKey) << virtualKey;
  }
  EXPECT_EQ(VirtualKeyForToolkitKey('q'), 'Q');
  EXPECT_EQ(VirtualKeyForToolkitKey(WXK_NUMPAD_ENTER), 13);
  EXPECT_EQ(VirtualKeyForToolkitKey(WXK_NUMLOCK), 0);
}

// The identifiers follow the tray menu's order of the commands.
TEST(HotKeyPreferences, KeysInTheMenusOrder) {
  const std::vector<std::string> menuOrder = {
      "CaptureScreenHotkey", "CaptureRegionHotkey", "CaptureWindowHotkey",
      "CaptureScrollingHotkey", "CaptureTextHotkey", "CaptureLastRegionHotkey", "RecordScreenHotkey",
      "RecordRegionHotkey", "RecordWindowHotkey", "RecordLastRegionHotkey", "QuitRecordHotkey",
      "PauseRecordHotkey"};
  std::vector<std::string> keys;
  for (int id = 0; id < kHotKeyCount; ++id) keys.push_back(HotKeyPreferenceKey(id));
  // Keys of other commands may sit between these, in their own places.
  std::vector<std::string> ours;
  for (const std::string& key : keys)
    if (std::find(menuOrder.begin(), menuOrder.end(), key) != menuOrder.end()) ours.push_back(key);
  EXPECT_EQ(ours, menuOrder);
  EXPECT_EQ(HotKeyPreferenceKey(kHotKeyCount), nullptr);
  EXPECT_EQ(HotKeyPreferenceKey(-1), nullptr);
}

}  // namespace
