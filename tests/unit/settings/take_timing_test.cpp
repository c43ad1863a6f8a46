// The take length typed in the start dialog: what is a length, what is
// "no set length", and what is refused.
#include "settings/take_timing.h"

#include <gtest/gtest.h>

namespace {

TEST(TakeLength, ReadsHoursMinutesAndSeconds) {
  struct Case {
    const char* text;
    std::optional<int> seconds;
  } cases[] = {
      {"", 0},
      {"  ", 0},
      {"00:00:05", 5},
      {"00:05:00", 300},
      {"1:02:03", 3723},
      {"05:00", 300},
      {"45", 45},
      {" 00:01:00 ", 60},
      {"99:59:59", 359999},
      // Refused: no length, parts out of range, not numbers, zero.
      {"00:00:00", std::nullopt},
      {"0", std::nullopt},
      {"00:60:00", std::nullopt},
      {"00:00:61", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"5s", std::nullopt},
      {"-5", std::nullopt},
      {"::", std::nullopt},
      {"00:5 :00", std::nullopt},
      {"100:00:00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTakeLength(c.text), c.seconds) << '"' << c.text << '"';
}

TEST(TakeLength, FormatsWhatItReads) {
  EXPECT_EQ(FormatTakeLength(0), "");
  EXPECT_EQ(FormatTakeLength(5), "00:00:05");
  EXPECT_EQ(FormatTakeLength(3723), "01:02:03");
  for (int seconds : {1, 59, 60, 3599, 3600, 359999})
    EXPECT_EQ(ParseTakeLength(FormatTakeLength(seconds)), seconds);
}

}  // namespace
