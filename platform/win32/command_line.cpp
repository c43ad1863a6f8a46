#include "platform/win32/command_line.h"

namespace platform {
namespace win32 {

std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled, and
    // one more escapes the quote itself.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring CommandLine(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i == 0) {
      const bool blank = words[0].empty() || words[0].find_first_of(L" \t") != std::wstring::npos;
      line = blank ? L"\"" + words[0] + L"\"" : words[0];
    } else {
      line += L' ';
      line += QuoteArgument(words[i]);
    }
  }
  return line;
}

}  // namespace win32
}  // namespace platform
