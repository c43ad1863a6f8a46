// What a notification of Copy Text shows: the first line that holds text,
// cut to its length.
#include "capture/text_copy.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCopy, TheNotificationShowsTheFirstLineThatHoldsText) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Recording settings\nFrames per second: 30", "Recording settings"},
      {"\n  \n  Saved as PNG  \n\nmore", "Saved as PNG"},
      {"one line", "one line"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLineOf(c.text), c.shown) << c.text;
  const wxString shortened = FirstLineOf(wxString('x', 200) + "\nnext", 80);
  EXPECT_EQ(shortened.length(), 80u);
  EXPECT_EQ(shortened.Last(), wxUniChar(0x2026));
}

}  // namespace
