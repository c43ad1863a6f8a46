/*
 * Checks that arguments joined into one Windows command line are split into the same arguments
 * again. One table fixes the exact quoting of single arguments; the round trip hands whole lines
 * to the system's own splitter.
 */
#include "platform/win32/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::win32::CommandLine;
using platform::win32::QuoteArgument;

// What the started program's runtime makes of the line again.
std::vector<std::wstring> SplitAgain(const std::wstring& line) {
  int count = 0;
  // Returns one block holding the pointers and the texts, so a single LocalFree releases it all,
  // after the words have been copied. On failure it is null, and the empty result then fails the
  // comparison.
  LPWSTR* words = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> split;
  for (int i = 0; words && i < count; ++i) split.emplace_back(words[i]);
  LocalFree(words);
  return split;
}

TEST(QuoteArgument, QuotesOnlyWhatWouldSplitOrVanish) {
  const struct {
    const wchar_t* argument;
    const wchar_t* quoted;
  } cases[] = {
      {L"plain", L"plain"},
      {L"C:\\dir\\file.avi", L"C:\\dir\\file.avi"},  // backslashes alone stay as they are
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {L"tab\there", L"\"tab\there\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"a\"b", L"\"a\\\"b\""},
      {L"C:\\My Videos\\", L"\"C:\\My Videos\\\\\""},  // the last backslash would eat the quote
      {L"x\\\"y", L"\"x\\\\\\\"y\""},                  // a backslash before a quote: both escaped
      {L"end\\\\", L"end\\\\"},
      {L"sp \\\\", L"\"sp \\\\\\\\\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
}

TEST(CommandLine, EveryArgumentComesBackAsItWas) {
  // Each list starts with a program name because the splitter reads the first word by simpler
  // rules, in which a backslash does not escape a quote.
  const std::vector<std::vector<std::wstring>> cases = {
      {L"mspaint.exe", L"C:\\Users\\me\\Pictures\\Snapshot - 1.png"},
      {L"C:\\Program Files\\Windows Media Player\\wmplayer.exe", L"/prefetch:1",
       L"C:\\Users\\me\\Videos\\Movie 20260101 120000.avi"},
      {L"p.exe", L"", L"after empty"},
      {L"p.exe", L"trailing\\", L"spaced trailing\\", L"two\\\\"},
      {L"p.exe", L"\"quoted\"", L"in\"side", L"\\\"", L"\\\\\"x"},
      {L"p.exe", L"ÄÖ ü €", L"tab\tand\nnewline"},
  };
  for (const auto& words : cases) {
    const std::wstring line = CommandLine(words);
    EXPECT_EQ(SplitAgain(line), words) << std::string(line.begin(), line.end());
  }
}

TEST(CommandLine, ProgramWithBlanksIsQuotedWithoutEscapes) {
  EXPECT_EQ(CommandLine({L"C:\\Program Files\\x.exe", L"a"}), L"\"C:\\Program Files\\x.exe\" a");
  EXPECT_EQ(CommandLine({L"x.exe"}), L"x.exe");
}

}  // namespace
