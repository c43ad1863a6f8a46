// Keyboard input of the text tool and the font picker's size text.
#pragma once

#include <wx/string.h>

enum class TextKeyResult { Ignored, Changed, Commit };

// Applies one key press to the typed text: `keyCode` is the toolkit's key
// code of the key-down, `produced` the character the keyboard layout made
// of it (the character event's Unicode key; 0 for none). Enter commits;
// Backspace drops the last character; any other printable character is
// taken as it was produced, so Shift, AltGr and the layout all count. Keys
// that produce nothing (arrows, function keys, Ctrl combinations) change
// nothing.
TextKeyResult ApplyTextKey(wxString& text, int keyCode, wxUniChar produced);

// The decimal number at the start of `text`; 0 when it starts otherwise.
int ParseFontSize(const wxString& text);
