#include "ui/hotkey_text.h"

#include <wx/defs.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kPreferenceKeys[kHotKeyCount] = {
    "CaptureScreenHotkey", "CaptureRegionHotkey", "CaptureWindowHotkey", "RecordScreenHotkey",
    "RecordRegionHotkey",  "RecordWindowHotkey",  "QuitRecordHotkey",
};

// One key: its Windows virtual-key code, its X key sym name and the toolkit
// key codes that stand for it. The first toolkit code is the key's own; the
// others are what the toolkit reports for it in other states (lower case,
// shifted on a US layout, the keypad's copy of a navigation key).
struct KeyRow {
  long virtualKey;
  std::string keySym;
  std::vector<int> toolkitKeys;
};

std::vector<KeyRow> BuildKeyTable() {
  std::vector<KeyRow> rows;
  for (char c = 'A'; c <= 'Z'; ++c) {
    rows.push_back({c, std::string(1, static_cast<char>(c - 'A' + 'a')), {c, c - 'A' + 'a'}});
  }
  const char* shiftedDigits = ")!@#$%^&*(";
  for (int d = 0; d <= 9; ++d) {
    rows.push_back({'0' + d, std::string(1, static_cast<char>('0' + d)), {'0' + d, shiftedDigits[d]}});
  }
  for (int f = 0; f < 24; ++f) {
    rows.push_back({112 + f, "F" + std::to_string(f + 1), {WXK_F1 + f}});
  }
  for (int d = 0; d <= 9; ++d) {
    rows.push_back({96 + d, "KP_" + std::to_string(d), {WXK_NUMPAD0 + d}});
  }
  const std::vector<KeyRow> fixed = {
      {8, "BackSpace", {WXK_BACK}},
      {9, "Tab", {WXK_TAB, WXK_NUMPAD_TAB}},
      {13, "Return", {WXK_RETURN, WXK_NUMPAD_ENTER}},
      {19, "Pause", {WXK_PAUSE}},
      {27, "Escape", {WXK_ESCAPE}},
      {32, "space", {WXK_SPACE, WXK_NUMPAD_SPACE}},
      {33, "Prior", {WXK_PAGEUP, WXK_NUMPAD_PAGEUP}},
      {34, "Next", {WXK_PAGEDOWN, WXK_NUMPAD_PAGEDOWN}},
      {35, "End", {WXK_END, WXK_NUMPAD_END}},
      {36, "Home", {WXK_HOME, WXK_NUMPAD_HOME}},
      {37, "Left", {WXK_LEFT, WXK_NUMPAD_LEFT}},
      {38, "Up", {WXK_UP, WXK_NUMPAD_UP}},
      {39, "Right", {WXK_RIGHT, WXK_NUMPAD_RIGHT}},
      {40, "Down", {WXK_DOWN, WXK_NUMPAD_DOWN}},
      {44, "Print", {WXK_SNAPSHOT, WXK_PRINT}},
      {45, "Insert", {WXK_INSERT, WXK_NUMPAD_INSERT}},
      {46, "Delete", {WXK_DELETE, WXK_NUMPAD_DELETE}},
      {93, "Menu", {WXK_WINDOWS_MENU}},
      {106, "KP_Multiply", {WXK_NUMPAD_MULTIPLY, WXK_MULTIPLY}},
      {107, "KP_Add", {WXK_NUMPAD_ADD, WXK_ADD}},
      {108, "KP_Separator", {WXK_NUMPAD_SEPARATOR, WXK_SEPARATOR}},
      {109, "KP_Subtract", {WXK_NUMPAD_SUBTRACT, WXK_SUBTRACT}},
      {110, "KP_Decimal", {WXK_NUMPAD_DECIMAL, WXK_DECIMAL}},
      {111, "KP_Divide", {WXK_NUMPAD_DIVIDE, WXK_DIVIDE}},
      {186, "semicolon", {';', ':'}},
      {187, "equal", {'=', '+'}},
      {188, "comma", {',', '<'}},
      {189, "minus", {'-', '_'}},
      {190, "period", {'.', '>'}},
      {191, "slash", {'/', '?'}},
      {192, "grave", {'`', '~'}},
      {219, "bracketleft", {'[', '{'}},
      {220, "backslash", {'\\', '|'}},
      {221, "bracketright", {']', '}'}},
      {222, "apostrophe", {'\'', '"'}},
  };
  rows.insert(rows.end(), fixed.begin(), fixed.end());
  return rows;
}

const std::vector<KeyRow>& KeyTable() {
  static const std::vector<KeyRow> table = BuildKeyTable();
  return table;
}

const KeyRow* FindByVirtualKey(long virtualKey) {
  for (const KeyRow& row : KeyTable()) {
    if (row.virtualKey == virtualKey) return &row;
  }
  return nullptr;
}

bool IsLetterOrDigit(long virtualKey) {
  return (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
}

wxString ModifierText(bool shift, bool alt) {
  if (alt) return "Ctrl + Alt";
  if (shift) return "Ctrl + Shift";
  return "Ctrl";
}

}  // namespace

const char* HotKeyPreferenceKey(int identifier) {
  if (identifier < 0 || identifier >= kHotKeyCount) return nullptr;
  return kPreferenceKeys[identifier];
}

std::optional<HotKeyCombination> ParseHotKeyText(const wxString& text) {
  if (text.empty() || text == "None") return std::nullopt;
  HotKeyCombination combination;
  if (text.Contains("Ctrl")) combination.modifiers |= wxMOD_CONTROL;
  if (text.Contains("Shift")) combination.modifiers |= wxMOD_SHIFT;
  if (text.Contains("Alt")) combination.modifiers |= wxMOD_ALT;
  const wxString key = text.AfterLast(' ');
  if (key.length() == 1) {
    combination.virtualKey = static_cast<long>(static_cast<wxUniChar>(key[0]).GetValue());
    return combination;
  }
  const long number = std::strtol(key.utf8_str().data(), nullptr, 10);
  if (number <= 0) return std::nullopt;
  combination.virtualKey = number;
  return combination;
}

bool HotKeyActs(int modifiers) { return (modifiers & wxMOD_CONTROL) != 0; }

std::optional<wxString> HotKeyTextForKeyPress(int keyCode, bool ctrl, bool shift, bool alt) {
  if (!ctrl) {
    // Character keys keep their character code; Delete (127) and the keys
    // above the character range get the code of the key that was pressed.
    if (keyCode > 0 && keyCode < WXK_DELETE) return wxString::Format("%d", keyCode);
    const int virtualKey = VirtualKeyForToolkitKey(keyCode);
    if (virtualKey == 0) return std::nullopt;
    return wxString::Format("%d", virtualKey);
  }
  // Ctrl with a letter arrives as the control code 1 to 26.
  long virtualKey = (keyCode >= 1 && keyCode <= 26) ? keyCode + 64 : VirtualKeyForToolkitKey(keyCode);
  if (virtualKey == 0) return std::nullopt;
  const wxString key = IsLetterOrDigit(virtualKey) ? wxString(static_cast<char>(virtualKey), 1)
                                                   : wxString::Format("%ld", virtualKey);
  return ModifierText(shift, alt) + " + " + key;
}

const char* KeySymNameForVirtualKey(long virtualKey) {
  const KeyRow* row = FindByVirtualKey(virtualKey);
  return row ? row->keySym.c_str() : nullptr;
}

int VirtualKeyForToolkitKey(int keyCode) {
  if (keyCode == 0) return 0;
  for (const KeyRow& row : KeyTable()) {
    for (int code : row.toolkitKeys) {
      if (code == keyCode) return static_cast<int>(row.virtualKey);
    }
  }
  return 0;
}

int ToolkitKeyForVirtualKey(long virtualKey) {
  const KeyRow* row = FindByVirtualKey(virtualKey);
  return row ? row->toolkitKeys.front() : 0;
}
