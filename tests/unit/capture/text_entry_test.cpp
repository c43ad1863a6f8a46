/*
 * Checks how key presses build up a text, how a font size is read from a string, and how a
 * snapshot's format and file name are chosen. Keys go through ApplyTextKey, which edits the string
 * in place and returns whether the key changed it, committed it or was ignored. One test looks at
 * the text after a row of keys, another at the returned results. File names are tried against a
 * set of paths instead of the disk.
 */
#include "capture/text_entry.h"
#include "capture/snapshot_name.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One key press: its key code and the character the layout produced.
struct Key {
  int code;
  wxUniChar produced;
};

// Drops the results of ApplyTextKey, so an ignored key shows here only by the text staying as it
// was.
wxString Type(std::initializer_list<Key> keys) {
  wxString text;
  for (const Key& k : keys) ApplyTextKey(text, k.code, k.produced);
  return text;
}

// Code and character are equal here, so these keys cannot show which of the two gets typed; the
// '9' that produces '(' in the next test does.
Key Char(wchar_t c) { return Key{static_cast<int>(c), wxUniChar(c)}; }

TEST(TextEntry, TheProducedCharacterIsTyped) {
  struct Case {
    std::initializer_list<Key> keys;
    const wchar_t* expected;
  };
  const Case cases[] = {
      // Shifted punctuation: a key-code table dropped "(", ")" and "<".
      {{Char('A'), Char('('), Char('b'), Char(')'), Char('c'), Char('<'), Char('d'), Char('>')},
       L"A(b)c<d>"},
      {{Char('a'), Char('!'), Char('{'), Char('~'), Char(' ')}, L"a!{~ "},
      {{Char(0xe9), Char(0x20ac)}, L"\u00e9\u20ac"},  // layout characters: e acute, euro
      {{Char('H'), Char('i'), {WXK_BACK, 0}}, L"H"},
      {{{WXK_BACK, 0}}, L""},  // Backspace on nothing
      {{Char('X'), {WXK_BACK, 0}}, L""},
      {{{WXK_LEFT, 0}, {WXK_SHIFT, 0}, {WXK_F1, 0}, {'Z', 26}}, L""},  // arrows, Shift, F1, Ctrl+Z
      {{Char('a'), {WXK_TAB, '\t'}, {WXK_DELETE, 127}}, L"a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Type(c.keys), wxString(c.expected)) << wxString(c.expected);
}

TEST(TextEntry, EnterCommitsAndOnlyRealChangesRefresh) {
  wxString text = "ab";
  EXPECT_EQ(ApplyTextKey(text, WXK_RETURN, '\r'), TextKeyResult::Commit);
  EXPECT_EQ(ApplyTextKey(text, WXK_NUMPAD_ENTER, '\r'), TextKeyResult::Commit);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(ApplyTextKey(text, WXK_RIGHT, 0), TextKeyResult::Ignored);
  // Code and character differ, as with Shift+9 on a US layout: the character must win, giving
  // "ab(" and not "ab9".
  EXPECT_EQ(ApplyTextKey(text, '9', '('), TextKeyResult::Changed);
  EXPECT_EQ(text, "ab(");
}

TEST(TextEntry, FontSizeIsTheLeadingNumber) {
  struct Case {
    const char* text;
    int size;
  };
  // Digits count only from the first character on: "14pt" gives 14, but " 9" gives 0, the same as
  // a text without a number.
  const Case cases[] = {{"12", 12}, {"30", 30}, {"14pt", 14}, {"big", 0}, {"", 0}, {" 9", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseFontSize(c.text), c.size) << c.text;
}

TEST(SnapshotFileName, NeverReusesAnExistingName) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the expected paths are written with /";
#endif
  std::set<wxString> existing;
  // Captures the set by reference, so a path inserted below counts as taken from the next call on.
  auto exists = [&](const wxString& p) { return existing.count(p) > 0; };
  wxString first = SnapshotFileName("/pics", "20210302 070405", exists);
  EXPECT_EQ(first, "/pics/Snapshot - 20210302 070405.bmp");
  existing.insert(first);
  wxString second = SnapshotFileName("/pics", "20210302 070405", exists);
  EXPECT_EQ(second, "/pics/Snapshot - 20210302 070405 (2).bmp");
  existing.insert(second);
  EXPECT_EQ(SnapshotFileName("/pics", "20210302 070405", exists),
            "/pics/Snapshot - 20210302 070405 (3).bmp");
  // Names are counted per extension: the plain .png is now taken, but (2) exists only as .bmp, so
  // the next .png gets (2) and not (3).
  existing.insert("/pics/Snapshot - 20210302 070405.png");
  EXPECT_EQ(SnapshotFileName("/pics", "20210302 070405", exists, "png"),
            "/pics/Snapshot - 20210302 070405 (2).png");
}

TEST(SnapshotFormat, OnlyPngChoosesPngAndEverythingElseKeepsBitmaps) {
  struct Case {
    const char* stored;
    SnapshotFormat format;
    const char* extension;
  };
  // Case does not matter but spaces are not trimmed: "PNG" means png, while "png " falls back to
  // bmp.
  const Case cases[] = {{"png", SnapshotFormat::Png, "png"}, {"PNG", SnapshotFormat::Png, "png"},
                        {"bmp", SnapshotFormat::Bmp, "bmp"}, {"", SnapshotFormat::Bmp, "bmp"},
                        {"gif", SnapshotFormat::Bmp, "bmp"}, {"png ", SnapshotFormat::Bmp, "bmp"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SnapshotFormatOf(c.stored), c.format) << c.stored;
    EXPECT_EQ(SnapshotExtension(SnapshotFormatOf(c.stored)), c.extension) << c.stored;
  }
}

}  // namespace
