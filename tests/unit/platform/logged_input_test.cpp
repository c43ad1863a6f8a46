#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What another process sends (a command over the session bus, a message in
// its answer) reaches the log only in part, and never as lines of its own.
TEST(LoggedInput, OutsideTextIsCutAndCannotAddLines) {
  const struct {
    std::string text;
    size_t limit;
    std::string logged;
  } cases[] = {
      {"record-screen", 200, "record-screen"},
      {"", 200, ""},
      {"abcdef", 4, "abcd ... (6 bytes in all)"},
      {"a\nFAKE LINE\r\t\x7f", 200, "a\\x0AFAKE LINE\\x0D\\x09\\x7F"},
      {"caf\xC3\xA9", 200, "caf\xC3\xA9"},
      // A character is never cut: the cut falls before it.
      {"caf\xC3\xA9", 4, "caf ... (5 bytes in all)"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4, "\xE6\x97\xA5 ... (6 bytes in all)"},
      // Bytes that are not UTF-8 are written as bytes.
      {"a\xFF\xC3", 200, "a\\xFF\\xC3"},
      {"\xC0\xAF\xED\xA0\x80", 200, "\\xC0\\xAF\\xED\\xA0\\x80"},
      // An escape is never cut either.
      {"ab\n", 4, "ab ... (3 bytes in all)"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::LoggedInput(c.text, c.limit), c.logged) << c.text;
}

TEST(LoggedInput, HugeCommandGivesShortLine) {
  const std::string command(64 << 20, 'x');
  const std::string logged = platform::LoggedInput(command);
  EXPECT_EQ(logged, std::string(platform::kLoggedInputLimit, 'x') + " ... (67108864 bytes in all)");
}

}  // namespace
