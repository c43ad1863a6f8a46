#include "ui/hotkey_text.h"

#include <wx/defs.h>

#include <cstdlib>
#include <vector>

namespace {

// One a line, in the order of kHotKeyPreferenceKeys: what each hot key does,
// as the Hot Keys page names its row and the start's notice names a dead key.
const char* const kActionNames[] = {
    "Capture Screen",
    "Capture Region",
    "Capture Window",
    "Capture Scrolling",
    "Capture Text",
    "Capture Last Region",
    "Record Screen",
    "Record Region",
    "Record Window",
    "Record Last Region",
    "Quit Recording",
    "Pause Recording",
};
static_assert(sizeof kActionNames / sizeof kActionNames[0] == kHotKeyCount,
              "one name for every hot key");

// One key: its Windows virtual-key code and the toolkit key codes that stand
// for it (the platform's hot-key grabs know the same virtual-key codes). The
// first toolkit code is the key's own; the others are what the toolkit reports for it in other
// states (lower case, shifted on a US layout, the keypad's copy of a navigation key).
struct KeyRow {
  long virtualKey;
  std::vector<int> toolkitKeys;
};

// Lookups return the first match, so a toolkit code listed in two rows would only ever lead to the
// earlier one.
std::vector<KeyRow> BuildKeyTable() {
  std::vector<KeyRow> rows;
  for (char c = 'A'; c <= 'Z'; ++c) {
    rows.push_back({c, {c, c - 'A' + 'a'}});
  }
  // Indexed by digit, hence the start with ')', which is Shift+0 on a US layout; index 1 is '!'
  // and index 9 is '('.
  const char* shiftedDigits = ")!@#$%^&*(";
  for (int d = 0; d <= 9; ++d) {
    rows.push_back({'0' + d, {'0' + d, shiftedDigits[d]}});
  }
  // F1 to F24 become 112 to 135, relying on the WXK_F codes being consecutive.
  for (int f = 0; f < 24; ++f) {
    rows.push_back({112 + f, {WXK_F1 + f}});
  }
  for (int d = 0; d <= 9; ++d) {
    rows.push_back({96 + d, {WXK_NUMPAD0 + d}});
  }
  const std::vector<KeyRow> fixed = {
      {8, {WXK_BACK}},
      {9, {WXK_TAB, WXK_NUMPAD_TAB}},
      {13, {WXK_RETURN, WXK_NUMPAD_ENTER}},
      {19, {WXK_PAUSE}},
      {27, {WXK_ESCAPE}},
      {32, {WXK_SPACE, WXK_NUMPAD_SPACE}},
      {33, {WXK_PAGEUP, WXK_NUMPAD_PAGEUP}},
      {34, {WXK_PAGEDOWN, WXK_NUMPAD_PAGEDOWN}},
      {35, {WXK_END, WXK_NUMPAD_END}},
      {36, {WXK_HOME, WXK_NUMPAD_HOME}},
      {37, {WXK_LEFT, WXK_NUMPAD_LEFT}},
      {38, {WXK_UP, WXK_NUMPAD_UP}},
      {39, {WXK_RIGHT, WXK_NUMPAD_RIGHT}},
      {40, {WXK_DOWN, WXK_NUMPAD_DOWN}},
      {44, {WXK_SNAPSHOT, WXK_PRINT}},
      {45, {WXK_INSERT, WXK_NUMPAD_INSERT}},
      {46, {WXK_DELETE, WXK_NUMPAD_DELETE}},
      {93, {WXK_WINDOWS_MENU}},
      {106, {WXK_NUMPAD_MULTIPLY, WXK_MULTIPLY}},
      {107, {WXK_NUMPAD_ADD, WXK_ADD}},
      {108, {WXK_NUMPAD_SEPARATOR, WXK_SEPARATOR}},
      {109, {WXK_NUMPAD_SUBTRACT, WXK_SUBTRACT}},
      {110, {WXK_NUMPAD_DECIMAL, WXK_DECIMAL}},
      {111, {WXK_NUMPAD_DIVIDE, WXK_DIVIDE}},
      {186, {';', ':'}},
      {187, {'=', '+'}},
      {188, {',', '<'}},
      {189, {'-', '_'}},
      {190, {'.', '>'}},
      {191, {'/', '?'}},
      {192, {'`', '~'}},
      {219, {'[', '{'}},
      {220, {'\\', '|'}},
      {221, {']', '}'}},
      {222, {'\'', '"'}},
  };
  rows.insert(rows.end(), fixed.begin(), fixed.end());
  return rows;
}

const std::vector<KeyRow>& KeyTable() {
  // Built once and never changed, so the row pointers FindByVirtualKey returns stay valid while
  // the program runs.
  static const std::vector<KeyRow> table = BuildKeyTable();
  return table;
}

const KeyRow* FindByVirtualKey(long virtualKey) {
  for (const KeyRow& row : KeyTable()) {
    if (row.virtualKey == virtualKey) return &row;
  }
  return nullptr;
}

// For these keys the virtual-key code equals the capital character's own code, so the text can
// show the character. The ';' key is 186 and has to be written as a number.
bool IsLetterOrDigit(long virtualKey) {
  return (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
}

wxString ModifierText(bool shift, bool alt) {
  // Alt is tested first, so with both held the text is "Ctrl + Alt" and Shift is left out.
  if (alt) return "Ctrl + Alt";
  if (shift) return "Ctrl + Shift";
  return "Ctrl";
}

}  // namespace

const char* HotKeyActionName(int identifier) {
  if (identifier < 0 || identifier >= kHotKeyCount) return "";
  return kActionNames[identifier];
}

const char* HotKeyPreferenceKey(int identifier) {
  if (identifier < 0 || identifier >= kHotKeyCount) return nullptr;
  return kHotKeyPreferenceKeys[identifier];
}

std::optional<HotKeyCombination> ParseHotKeyText(const wxString& text) {
  if (text.empty() || text == "None") return std::nullopt;
  HotKeyCombination combination;
  if (text.Contains("Ctrl")) combination.modifiers |= wxMOD_CONTROL;
  if (text.Contains("Shift")) combination.modifiers |= wxMOD_SHIFT;
  if (text.Contains("Alt")) combination.modifiers |= wxMOD_ALT;
  // "Ctrl + Alt + R" yields "R", stored as 82 with modifiers 2 | 1 = 3. A text without a blank,
  // such as "112", comes back whole.
  const wxString key = text.AfterLast(' ');
  if (key.length() == 1) {
    combination.virtualKey = static_cast<long>(static_cast<wxUniChar>(key[0]).GetValue());
    return combination;
  }
  const long number = std::strtol(key.utf8_str().data(), nullptr, 10);
  // strtol gives 0 for an empty or non-numeric key, so "Ctrl + " and "Ctrl + Foo" both end here.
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
  long virtualKey =
      (keyCode >= 1 && keyCode <= 26) ? keyCode + 64 : VirtualKeyForToolkitKey(keyCode);
  if (virtualKey == 0) return std::nullopt;
  const wxString key = IsLetterOrDigit(virtualKey) ? wxString(static_cast<char>(virtualKey), 1)
                                                   : wxString::Format("%ld", virtualKey);
  return ModifierText(shift, alt) + " + " + key;
}

// Searches all codes of each row, so 'r' and 'R' both give 82. 0 can mean "unknown" because no row
// has that virtual-key code.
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
  // front() needs a non-empty list: each row must name at least one toolkit code, with the key's
  // own code first.
  return row ? row->toolkitKeys.front() : 0;
}
