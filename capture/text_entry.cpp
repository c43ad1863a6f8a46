#include "capture/text_entry.h"

namespace {
struct ShiftPair {
  int key;
  char shifted;
};
const ShiftPair kShiftTable[] = {
    {48, ')'}, {49, '!'}, {50, '@'}, {51, '#'}, {52, '$'}, {53, '%'}, {54, '^'}, {55, '&'},
    {56, '*'}, {57, '('}, {59, ':'}, {96, '~'}, {39, '"'}, {44, '<'}, {46, '>'}, {47, '?'},
};
const int kEnter = 13, kBackspace = 8;
}  // namespace

char ShiftedCharacter(int keyCode) {
  for (const ShiftPair& p : kShiftTable)
    if (p.key == keyCode) return p.shifted;
  return 0;
}

TextKeyResult ApplyTextKey(wxString& text, int k, bool shift) {
  if (k == kEnter) return TextKeyResult::Commit;
  if (k == kBackspace) {
    if (text.length() < 2) text.clear();
    else text.RemoveLast();
    return TextKeyResult::Changed;
  }
  if (shift && k > 300) return TextKeyResult::Ignored;
  if (k >= 'A' && k <= 'Z') {
    text += wxUniChar(shift ? k : k + 32);
    return TextKeyResult::Changed;
  }
  if (shift) {
    if (k >= 0 && k < 256 && ShiftedCharacter(k)) text += wxUniChar(ShiftedCharacter(k));
    return TextKeyResult::Changed;
  }
  if (k < 0 || k >= 256) return TextKeyResult::Ignored;
  text += wxUniChar(k);
  return TextKeyResult::Changed;
}

int ParseFontSize(const wxString& text) {
  int value = 0;
  for (wxUniChar c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<int>(c - '0');
    if (value > 100000) break;
  }
  return value;
}
