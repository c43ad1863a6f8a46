/*
 * Applies single key presses to the caller's string and reads a number from leading digits,
 * keeping no state between calls.
 */
#include "capture/text_entry.h"

#include <wx/defs.h>

TextKeyResult ApplyTextKey(wxString& text, int keyCode, wxUniChar produced) {
  if (keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER) return TextKeyResult::Commit;
  if (keyCode == WXK_BACK) {
    if (text.empty()) return TextKeyResult::Ignored;
    text.RemoveLast();
    return TextKeyResult::Changed;
  }
  const wxUint32 c = produced.GetValue();
  // Control characters (Ctrl combinations, Tab, Delete) type nothing.
  if (c < 32 || c == 127 || (c >= 0x80 && c < 0xa0)) return TextKeyResult::Ignored;
  text += produced;
  return TextKeyResult::Changed;
}

int ParseFontSize(const wxString& text) {
  int value = 0;
  for (wxUniChar c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<int>(c - '0');
    // At most 100000 enters the next multiplication, so the int cannot overflow: "1234567" stops
    // at 123456.
    if (value > 100000) break;
  }
  return value;
}
