// Keyboard input of the text tool and the font picker's size text.
#pragma once

#include <wx/string.h>

// The character Shift gives on the key with this code, or 0 for none.
char ShiftedCharacter(int keyCode);

enum class TextKeyResult { Ignored, Changed, Commit };

// Applies one key-down (toolkit key code, Shift state) to the typed text.
// Enter commits; Backspace drops the last character; letters come lower-case
// unless Shift is held; with Shift only the shift table's characters count;
// other codes below 256 are taken as characters. Codes of 256 and above
// (arrows, function and modifier keys) never change the text.
TextKeyResult ApplyTextKey(wxString& text, int keyCode, bool shift);

// The decimal number at the start of `text`; 0 when it starts otherwise.
int ParseFontSize(const wxString& text);
