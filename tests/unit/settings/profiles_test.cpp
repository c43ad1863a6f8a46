/*
 * Writes small plist files into a temporary folder, loads them through NWProfileManager and checks
 * which categories, profiles, parameter values and extensions come out. The fixture turns bytes
 * into a file path, a manager is built over that path, and the tests read its arrays through
 * pointers while the manager is still in scope. The later tests feed input that has to end in zero
 * categories: an absent file, cut-off XML, a file over the size limit and one nested past the
 * depth limit.
 */
#include "settings/profiles.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class Profiles : public ::testing::Test {
 protected:
  // Each call overwrites the same profiles.cfg, so a test that builds several managers finishes
  // its checks on one file's content before relying on the next. The stream is a temporary that
  // closes at the end of its statement, which puts all bytes on disk before the path is returned.
  wxString Write(const std::string& bytes) {
    const fs::path path = dir_ / "profiles.cfg";
    std::ofstream(path, std::ios::binary) << bytes;
    return wxString::FromUTF8(path.string().c_str());
  }
  testsupport::TempDir dir_{"lv-profiles"};
};

// Each oddity here serves a check. "b-first" precedes "a-nameless", so sorting by key would show.
// "Common Video" occurs twice with "common video" between them, "Empty" holds no profile, and "no
// value" and "Trailing" are keys with nothing after them. "ab" sits directly in "Parameter",
// outside any group.
const char* kProfiles = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
 <key>Common Video</key>
 <dict>
  <key>b-first</key>
  <dict>
   <key>Main</key>
   <dict><key>name</key><string>First</string><key>extension</key><string>mkv</string></dict>
   <key>Parameter</key>
   <dict>
    <key>Video</key>
    <dict>
     <key>s</key>
     <dict><key>default</key><string>640x480</string>
      <key>options</key><array><string>320x240</string><string>640x480</string></array></dict>
    </dict>
    <key>ab</key>
    <dict><key>default</key><string>64000</string>
     <key>options</key><array><string>64000</string></array></dict>
   </dict>
  </dict>
  <key>a-nameless</key>
  <dict><key>Parameter</key><dict/></dict>
 </dict>
 <key>common video</key>
 <dict><key>x</key><dict/></dict>
 <key>Empty</key>
 <dict/>
 <key>Common Video</key>
 <dict>
  <key>c</key><dict><key>Main</key><dict><key>name</key><string>Third</string></dict></dict>
  <key>no value</key>
 </dict>
 <key>Trailing</key>
</dict></plist>
)";

TEST_F(Profiles, CategoriesKeepFileOrderAndMergeDuplicates) {
  NWProfileManager manager(Write(kProfiles));
  // The two are "Common Video", merged from both of its dicts, and "common video"; names that
  // differ in case stay separate.
  EXPECT_EQ(manager.GetCategoryCount(), 2u);
  EXPECT_EQ(manager.FindCategory("COMMON VIDEO"), nullptr);
  EXPECT_EQ(manager.FindCategory("Empty"), nullptr);
  EXPECT_EQ(manager.FindCategory("Trailing"), nullptr);
  ASSERT_NE(manager.FindCategory("common video"), nullptr);
  const NWProfileArray* profiles = manager.FindCategory("Common Video");
  ASSERT_NE(profiles, nullptr);
  ASSERT_EQ(profiles->size(), 3u);  // "no value" ends the walk of its category
  EXPECT_EQ((*profiles)[0]->GetName(), "First");
  EXPECT_EQ((*profiles)[0]->GetExtension(), "mkv");
  // "a-nameless" has no "Main" dict, yet it still counts as a profile and answers with empty
  // texts.
  EXPECT_EQ((*profiles)[1]->GetName(), "");
  EXPECT_EQ((*profiles)[1]->GetExtension(), "");
  EXPECT_EQ((*profiles)[2]->GetName(), "Third");
  EXPECT_EQ((*profiles)[2]->GetCategory(), "Common Video");
}

// The fallback depends on the group being absent, not the key: a group that exists but lacks the
// key ends the search with an empty default and no options.
TEST_F(Profiles, ParameterLookupFallsBackThroughGroupAndKey) {
  NWProfileManager manager(Write(kProfiles));
  const NWProfileArray* profiles = manager.FindCategory("Common Video");
  ASSERT_NE(profiles, nullptr);
  const NWProfile* first = (*profiles)[0];

  EXPECT_EQ(first->GetDefault("Video", "s"), "640x480");
  auto sizes = first->GetOptions("Video", "s");
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->GetItems(),
            wxArrayString(2, std::array<wxString, 2>{"320x240", "640x480"}.data()));

  // No "aspect": the lookup stays in "Video", which has no options.
  EXPECT_FALSE(first->GetOptions("Video", "aspect"));
  EXPECT_EQ(first->GetDefault("Video", "aspect"), "");

  // No "Audio" group: the key is looked up in "Parameter" itself.
  EXPECT_EQ(first->GetDefault("Audio", "ab"), "64000");
  auto rates = first->GetOptions("Audio", "ab");
  ASSERT_TRUE(rates);
  EXPECT_EQ(rates->GetItem(0), "64000");

  // No "Parameter" at all.
  EXPECT_EQ((*profiles)[2]->GetDefault("Video", "s"), "");
  EXPECT_FALSE((*profiles)[2]->GetOptions("Video", "s"));
}

// The extension ends the movie's file name: only letters and digits may
// get there, never a way out of the movie folder.
TEST_F(Profiles, ExtensionIsLettersAndDigitsOrNothing) {
  // A bad value is dropped whole rather than trimmed or repaired: "mp4 " gives an empty text, not
  // "mp4". Case is kept, as "WebM" shows. The character reference becomes a line break once the
  // XML is read, and the last entry holds a non-ASCII letter in UTF-8, which does not count as a
  // letter here.
  const struct {
    const char* written;  // as in profiles.cfg
    const char* extension;
  } cases[] = {
      {"mp4", "mp4"},     {"mkv", "mkv"}, {"3gp", "3gp"},   {"WebM", "WebM"},
      {"../../evil", ""}, {"a/b", ""},    {"", ""},         {".", ""},
      {"mp4 ", ""},       {"ex\\e", ""},  {"m&#xA;p4", ""}, {"m\xC3\xA9p", ""},
  };
  std::string file = "<plist version=\"1.0\"><dict><key>Common Video</key><dict>";
  // All profiles share the key "p"; repeated keys stay separate entries in file order, so profile
  // i belongs to case i.
  for (const auto& c : cases)
    file += std::string("<key>p</key><dict><key>Main</key><dict><key>extension</key><string>") +
            c.written + "</string></dict></dict>";
  NWProfileManager manager(Write(file + "</dict></dict></plist>"));
  const NWProfileArray* profiles = manager.FindCategory("Common Video");
  ASSERT_NE(profiles, nullptr);
  ASSERT_EQ(profiles->size(), std::size(cases));
  for (size_t i = 0; i < profiles->size(); ++i)
    EXPECT_EQ((*profiles)[i]->GetExtension(), wxString::FromUTF8(cases[i].extension))
        << cases[i].written;
}

TEST_F(Profiles, MissingOrMalformedFileGivesNoProfiles) {
  // Write only ever creates profiles.cfg, so this name is sure not to exist.
  NWProfileManager missing(wxString::FromUTF8((dir_ / "absent.cfg").string().c_str()));
  EXPECT_EQ(missing.GetCategoryCount(), 0u);
  // The text breaks off after the category has been opened; nothing read up to that point may
  // survive as a partial result.
  NWProfileManager malformed(Write("<plist><dict><key>Common Video</key><dict>"));
  EXPECT_EQ(malformed.GetCategoryCount(), 0u);
  EXPECT_EQ(malformed.FindCategory("Common Video"), nullptr);
  // Well-formed, but larger than any settings file has reason to be.
  std::string huge = "<plist version=\"1.0\"><dict><key>Common Video</key><dict>";
  // The loop stops at the first length above the limit, and the closing tags then complete the
  // XML, so size is the only ground for refusal.
  while (huge.size() <= kMaxPlistFileSize)
    huge +=
        "<key>p</key><dict><key>Main</key><dict><key>name</key><string>Big</string></dict>"
        "</dict>\n";
  NWProfileManager oversized(Write(huge + "</dict></dict></plist>"));
  EXPECT_EQ(oversized.GetCategoryCount(), 0u);
}

// The toolkit frees and writes nodes recursively: a file nested ten
// thousand levels deep must never reach it. It is malformed like any other.
TEST_F(Profiles, FileNestedTooDeepGivesNoProfiles) {
  // Builds a profile named "Deep" whose extra key "x" holds the given number of nested dicts. The
  // name shows whether the profile was really loaded.
  const auto withValue = [](int depth) {
    std::string value;
    for (int i = 0; i < depth; ++i) value += "<dict>";
    for (int i = 0; i < depth; ++i) value += "</dict>";
    return "<plist version=\"1.0\"><dict><key>Common Video</key><dict><key>1</key><dict>"
           "<key>Main</key><dict><key>name</key><string>Deep</string></dict>"
           "<key>x</key>" +
           value + "</dict></dict></dict></plist>";
  };
  // Four levels above the value: plist, the top dict, the category, the profile.
  NWProfileManager shallow(Write(withValue(kMaxPlistDepth - 4)));
  ASSERT_NE(shallow.FindCategory("Common Video"), nullptr);
  EXPECT_EQ((*shallow.FindCategory("Common Video"))[0]->GetName(), "Deep");
  // One level more than the shallow file: kMaxPlistDepth - 3 plus the four outer levels is
  // kMaxPlistDepth + 1, the smallest depth that is refused.
  NWProfileManager deep(Write(withValue(kMaxPlistDepth - 3)));
  EXPECT_EQ(deep.GetCategoryCount(), 0u);
  NWProfileManager deepest(Write(withValue(10000)));
  EXPECT_EQ(deepest.GetCategoryCount(), 0u);
}

}  // namespace
