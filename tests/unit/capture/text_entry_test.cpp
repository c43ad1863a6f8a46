#include "capture/snapshot_name.h"
#include "capture/text_entry.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Key {
  int code;
  bool shift;
};

wxString Type(std::initializer_list<Key> keys) {
  wxString text;
  for (const Key& k : keys) ApplyTextKey(text, k.code, k.shift);
  return text;
}

TEST(TextEntry, KeysBecomeCharacters) {
  struct Case { std::initializer_list<Key> keys; const char* expected; };
  const Case cases[] = {
      {{{'A', false}}, "a"},
      {{{'A', true}}, "A"},
      {{{'1', true}}, "!"},
      {{{'1', false}}, "1"},
      {{{'[', true}}, ""},                 // no shifted character in the table
      {{{';', true}, {'/', true}}, ":?"},
      {{{'H', true}, {'I', false}, {8, false}}, "H"},
      {{{8, false}}, ""},                  // Backspace on nothing
      {{{'X', false}, {8, false}}, ""},    // fewer than two characters: empty
      {{{' ', false}}, " "},
      {{{314, false}, {306, true}, {340, false}}, ""},  // arrows, Shift, F1: nothing
  };
  for (const Case& c : cases) EXPECT_EQ(Type(c.keys), wxString(c.expected)) << c.expected;
}

TEST(TextEntry, EnterCommitsAndOnlyRealChangesRefresh) {
  wxString text = "ab";
  EXPECT_EQ(ApplyTextKey(text, 13, false), TextKeyResult::Commit);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(ApplyTextKey(text, 400, true), TextKeyResult::Ignored);
  EXPECT_EQ(ApplyTextKey(text, 400, false), TextKeyResult::Ignored);
  EXPECT_EQ(ApplyTextKey(text, '[', true), TextKeyResult::Changed);  // refreshes, types nothing
  EXPECT_EQ(text, "ab");
}

TEST(TextEntry, ShiftTableHasExactlyItsSixteenEntries) {
  int count = 0;
  for (int k = 0; k < 256; ++k)
    if (ShiftedCharacter(k)) ++count;
  EXPECT_EQ(count, 16);
  EXPECT_EQ(ShiftedCharacter('0'), ')');
  EXPECT_EQ(ShiftedCharacter('`'), '~');
  EXPECT_EQ(ShiftedCharacter('\''), '"');
}

TEST(TextEntry, FontSizeIsTheLeadingNumber) {
  struct Case { const char* text; int size; };
  const Case cases[] = {{"12", 12}, {"30", 30}, {"14pt", 14}, {"big", 0}, {"", 0}, {" 9", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseFontSize(c.text), c.size) << c.text;
}

TEST(SnapshotFileName, NeverReusesAnExistingName) {
  std::set<wxString> existing;
  auto exists = [&](const wxString& p) { return existing.count(p) > 0; };
  wxString first = SnapshotFileName("/pics", "20210302 070405", exists);
  EXPECT_EQ(first, "/pics/Snapshot - 20210302 070405.bmp");
  existing.insert(first);
  wxString second = SnapshotFileName("/pics", "20210302 070405", exists);
  EXPECT_EQ(second, "/pics/Snapshot - 20210302 070405 (2).bmp");
  existing.insert(second);
  EXPECT_EQ(SnapshotFileName("/pics", "20210302 070405", exists), "/pics/Snapshot - 20210302 070405 (3).bmp");
}

}  // namespace
