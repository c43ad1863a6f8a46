#include "settings/take_timing.h"

#include <wx/tokenzr.h>

#include <vector>

namespace {
// A whole take of more than this is surely a typing mistake.
const long kMaxTakeSeconds = 100L * 3600 - 1;
}  // namespace

std::optional<int> ParseTakeLength(const wxString& typed) {
  const wxString text = wxString(typed).Trim(true).Trim(false);
  if (text.empty()) return 0;
  const wxArrayString parts = wxSplit(text, ':', '\0');
  if (parts.size() > 3) return std::nullopt;
  long total = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const wxString& part = parts[i];
    if (part.empty() || part.length() > 2 + (i == 0 ? 1 : 0) ||
        part.find_first_not_of("0123456789") != wxString::npos)
      return std::nullopt;
    long value = 0;
    part.ToLong(&value);
    // Minutes and seconds after the first part stay below 60.
    if (i > 0 && value >= 60) return std::nullopt;
    total = total * 60 + value;
  }
  if (total <= 0 || total > kMaxTakeSeconds) return std::nullopt;
  return static_cast<int>(total);
}

wxString FormatTakeLength(int seconds) {
  if (seconds <= 0) return wxString();
  return wxString::Format("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}
