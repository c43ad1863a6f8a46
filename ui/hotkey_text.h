// The stored form of the global hot keys and the key table behind it. A hot
// key is kept as a text ("Ctrl + Alt + R", "Ctrl + 112", "None") whose key is
// a Windows virtual-key code; this file turns such texts into combinations,
// turns key presses on the Hot Keys page into such texts, and maps the
// virtual-key codes onto the toolkit's key codes. The platform's hot-key
// grabs take the virtual-key code itself.
// No windows here: tests call all of it directly.
#pragma once

#include <wx/string.h>

#include <optional>

// The global hot keys' preference keys (section "Preferences"), one a line,
// in the order of the tray menu's commands and the Hot Keys page's rows;
// a key's index is its registration identifier.
inline constexpr const char* kHotKeyPreferenceKeys[] = {
    "CaptureScreenHotkey",
    "CaptureRegionHotkey",
    "CaptureWindowHotkey",
    "CaptureScrollingHotkey",
    "CaptureTextHotkey",
    "CaptureLastRegionHotkey",
    "RecordScreenHotkey",
    "RecordRegionHotkey",
    "RecordWindowHotkey",
    "RecordLastRegionHotkey",
    "QuitRecordHotkey",
    "PauseRecordHotkey",
};
inline constexpr int kHotKeyCount =
    static_cast<int>(sizeof kHotKeyPreferenceKeys / sizeof kHotKeyPreferenceKeys[0]);

// Preference key of hot key `identifier`, or nullptr outside 0 to
// kHotKeyCount - 1.
const char* HotKeyPreferenceKey(int identifier);

// What hot key `identifier` does, as the Hot Keys page names its row
// ("Record Screen"), or "" outside 0 to kHotKeyCount - 1.
const char* HotKeyActionName(int identifier);

// Modifiers are the toolkit's wxMOD_ALT (1), wxMOD_CONTROL (2) and
// wxMOD_SHIFT (4), combined by bitwise or.
struct HotKeyCombination {
  int modifiers = 0;
  long virtualKey = 0;
  bool operator==(const HotKeyCombination& o) const {
    return modifiers == o.modifiers && virtualKey == o.virtualKey;
  }
};

// The combination a stored text registers, or nothing for "None", the empty
// text and texts without a usable key. The key is the part after the last
// blank: one character stands for its own code, anything longer is read as
// a decimal number as strtol does and must be positive. The modifiers come
// from the words "Ctrl", "Shift" and "Alt" anywhere in the text.
std::optional<HotKeyCombination> ParseHotKeyText(const wxString& text);

// Whether a pressed combination runs its command: only combinations with
// Ctrl do. A combination that never acts must not be taken from the desktop
// either, or its key is lost to every other program.
bool HotKeyActs(int modifiers);

// The text the Hot Keys page stores for a character event with the toolkit's
// key code `keyCode`. With Ctrl: "Ctrl", "Ctrl + Shift" or "Ctrl + Alt",
// " + ", then a letter or digit as its capital character and any other key as
// its virtual-key number. Without Ctrl: a character key as its character
// code, any other key as its virtual-key number. Nothing for a key the table
// does not know.
std::optional<wxString> HotKeyTextForKeyPress(int keyCode, bool ctrl, bool shift, bool alt);

// The virtual-key code of a toolkit key code (WXK_* or a character, either
// case, shifted or not on a US layout), or 0 when unknown.
int VirtualKeyForToolkitKey(int keyCode);

// The toolkit key code of a virtual-key code (WXK_* or the key's unshifted,
// upper-case character), or 0 when unknown.
int ToolkitKeyForVirtualKey(long virtualKey);
