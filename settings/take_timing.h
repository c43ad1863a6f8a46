// The timing of a take the user sets: a delay before it starts and a length
// after which it stops by itself.
#pragma once

#include <wx/string.h>

#include <optional>

// The longest delay before a take ("StartDelay", seconds).
inline constexpr int kMaxStartDelay = 10;

// A take length as typed, "hh:mm:ss" (also "mm:ss" or "ss"; blanks around
// it ignored): its seconds; 0 for the empty text (no set length); nothing
// when the text is no length (letters, a part out of range, zero).
std::optional<int> ParseTakeLength(const wxString& text);
// Seconds as "hh:mm:ss"; the empty text for 0.
wxString FormatTakeLength(int seconds);
