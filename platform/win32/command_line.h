// Windows hands a program one command line, which the program's C runtime
// (or CommandLineToArgvW) splits into arguments again. Every argument we
// pass is quoted so that it comes back exactly as it was: blanks, quotes,
// backslashes before quotes and empty arguments included.
#pragma once

#include <string>
#include <vector>

namespace platform {
namespace win32 {

// One argument after the program: as it is when it needs no quoting, else
// in double quotes, with each quote escaped and the backslashes before a
// quote (or before the closing quote) doubled.
std::wstring QuoteArgument(const std::wstring& argument);

// The whole command line: the program (quoted when it holds a blank; the
// program's own name is read up to the closing quote, with no escapes), then
// each argument quoted as above, separated by single blanks.
std::wstring CommandLine(const std::vector<std::wstring>& words);

}  // namespace win32
}  // namespace platform
