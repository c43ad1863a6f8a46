#include "settings/app_pref.h"
#include "tests/support/temp_dir.h"

#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include "tests/support/special_files.h"
#endif

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

// The stream is a temporary, so the file is flushed and closed before the function returns and an
// NWAppPref built next sees all of it. Binary mode keeps "\n" as one byte on Windows too.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A base folder and a home folder of its own, so nothing touches the user's.
class Preferences : public ::testing::Test {
 protected:
  // Both variables must point into the temporary folder before a test builds its NWAppPref,
  // because the default output folders are looked up from the environment.
  void SetUp() override {
    fs::create_directories(base_);
    fs::create_directories(home_);
    env_.Set("HOME", home_.string());
    env_.Set("XDG_CONFIG_HOME", (home_ / ".config").string());
  }
  wxString Base() const { return wxString::FromUTF8(base_.string().c_str()); }
  fs::path Config() const { return base_ / "config.plist"; }

  // The order of these members matters: each path is built from the one above it, and members are
  // initialised in the order they are declared. Destruction runs backwards, so env_ goes before
  // the folder its values point into.
  testsupport::TempDir temp_{"lv-settings"};
  const fs::path root_ = temp_.path();
  const fs::path base_ = root_ / "base";
  const fs::path home_ = root_ / "home";
  testsupport::ScopedEnv env_;
};

TEST(EncodedText, EncodeAndDecode) {
  const struct {
    const char* text;  // UTF-8
    const char* stored;
  } roundTrips[] = {
      {"A\t", "bin41 9"},  // bytes below 16 are a space and one digit
      {"/V\xC3\xAF", "bin2F56C3AF"},
      {"\x01\x7F", "bin 17F"},
  };
  // Each UTF-8 byte becomes two characters after "bin". For "A\t" the bytes are 0x41 and 0x09,
  // giving "41" and " 9"; the blank keeps the pair two characters wide, so decoding can go on in
  // steps of two.
  for (const auto& c : roundTrips) {
    const wxString text = wxString::FromUTF8(c.text);
    EXPECT_EQ(EncodeText(text), c.stored) << c.stored;
    EXPECT_EQ(DecodeText(c.stored), text) << c.stored;
  }
  // Damaged input still decodes to something. In "bin414" the pair "41" gives "A" and the single
  // "4" left over gives the byte 0x04; in "binZZ41" the pair "ZZ" gives one "?" and decoding goes
  // on with the next pair.
  const struct {
    const char* stored;
    const char* text;
  } decodes[] = {
      {"bin", ""},
      {"", ""},
      {"bin414", "A\x04"},  // odd last character alone
      {"binZZ41", "?A"},    // a pair without a digit
  };
  for (const auto& c : decodes)
    EXPECT_EQ(DecodeText(c.stored), wxString::FromUTF8(c.text)) << c.stored;
}

// A folder or program written into config.plist by hand has no "bin" in
// front: it is the path itself, not hexadecimal digits.
TEST(EncodedText, TextWithoutThePrefixIsAPlainPath) {
  const struct {
    const char* stored;  // UTF-8
    const char* path;
  } cases[] = {
      {"bin2F746D702F566964656F", "/tmp/Video"},
      {"/home/ana/Videos", "/home/ana/Videos"},
      {"/home/ana/My Videos/R\xC3\xA9sum\xC3\xA9 \xE6\x98\xA0\xE5\x83\x8F",
       "/home/ana/My Videos/R\xC3\xA9sum\xC3\xA9 \xE6\x98\xA0\xE5\x83\x8F"},
      {"/usr/bin/mpv", "/usr/bin/mpv"},
      {"\t/home/ana/Videos\n  ", "/home/ana/Videos"},  // tags on lines of their own
      {"ab", "ab"},
      {"", ""},
  };
  // Only a "bin" at the very start marks encoded text: "/usr/bin/mpv" holds it further on and
  // stays a path, and "ab" stays "ab" although both characters are hexadecimal digits. White space
  // around a plain path is dropped, while blanks inside it, as in "My Videos", stay.
  for (const auto& c : cases)
    EXPECT_EQ(DecodeText(wxString::FromUTF8(c.stored)), wxString::FromUTF8(c.path)) << c.stored;
}

// A lone surrogate half used to make the whole text encode as "bin" (and
// raise the toolkit's assertion box); bytes beyond U+10FFFF used to decode
// into a text that could not be encoded again.
TEST(EncodedText, CharactersUtf8CannotHoldCostOnlyThemselves) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the table holds characters beyond 16-bit wchar_t";
#endif
  // The surrogate has no UTF-8 form and is left out alone, so "a" and "b" still give 61 and 62.
  wxString lone("a");
  lone += wxUniChar(0xD800);
  lone += "b";
  EXPECT_EQ(EncodeText(lone), "bin6162");
  // F4 99 99 99 has the shape of a four-byte sequence but would mean U+119659, above the last code
  // point U+10FFFF. Each byte is then taken as a character of its own, U+00F4 and three times
  // U+0099, and those can be encoded and decoded again without loss.
  const wxString beyond = DecodeText("binF4999999");
  EXPECT_EQ(beyond, wxString::From8BitData("\xF4\x99\x99\x99", 4));
  EXPECT_EQ(DecodeText(EncodeText(beyond)), beyond);
}

TEST(Timestamps, MakeTimestampAndFormatDuration) {
  EXPECT_EQ(MakeTimestamp(wxDateTime(18, wxDateTime::Dec, 2009, 14, 5, 9)), "20091218 140509");
  // Eight digits of date, a blank and six digits of time make 15 characters, whatever the current
  // time is.
  EXPECT_EQ(MakeTimestamp().length(), 15u);
  const struct {
    long seconds;
    const char* text;
  } durations[] = {
      {0, "00:00:00"},     {59, "00:00:59"},           {3725, "01:02:05"},
      {86399, "23:59:59"}, {360000 + 61, "100:01:01"},
  };
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Hours neither wrap at 24 nor stop at two
  // digits: 360061 seconds are 100 hours and 61 seconds, hence "100:01:01".
  for (const auto& c : durations) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST_F(Preferences, EncodedValuesAreStoredAsAsciiAndReadBack) {
  NWAppPref prefs(Base());
  const wxString path = wxString::FromUTF8("/home/J\xC3\xB6rg/Vid\xC3\xA9os");
  prefs.SetText("MoviePath", path, kPreferencesSection, true);
  // The last argument chooses between encoded and plain text. Reading with false what was stored
  // with true shows the raw "bin" form, which is ASCII even though the path is not; GetMovieFolder
  // then has to decode it.
  const wxString stored = prefs.GetText("MoviePath", kPreferencesSection, "", false);
  EXPECT_TRUE(stored.StartsWith("bin")) << stored;
  EXPECT_TRUE(stored.IsAscii());
  EXPECT_EQ(prefs.GetMovieFolder(), path);
}

TEST_F(Preferences, PathsWrittenByHandAreReadAsTheyStand) {
  WriteFile(Config(),
            "<plist version=\"1.0\"><dict><key>Preferences</key><dict>\n"
            "<key>MoviePath</key><string>/home/ana/My Videos</string>\n"
            "<key>Player</key><string>\n  /usr/bin/mpv\n</string>\n"
            "</dict></dict></plist>\n");
  // The player's value stands on a line of its own between its tags, so it arrives with line
  // breaks and blanks around it that GetPref must drop.
  NWAppPref prefs(Base());
  EXPECT_EQ(prefs.GetMovieFolder(), "/home/ana/My Videos");
  EXPECT_EQ(prefs.GetPref("Player"), "/usr/bin/mpv");
}

TEST_F(Preferences, EmptyOrMissingValuesGiveDefaults) {
  NWAppPref prefs(Base());
  prefs.SetText("Resolution", "", kPreferencesSection, false);
  EXPECT_EQ(prefs.GetText("Resolution", kPreferencesSection, "Auto", false), "Auto");
  // A frame size nobody chose is the source's own.
  EXPECT_EQ(prefs.GetPref("Resolution"), "Source");
  EXPECT_EQ(prefs.GetPref("CaptureScreenHotkey"), "None");
  // Snapshots stay bitmap files unless the user chose otherwise.
  EXPECT_EQ(prefs.GetPref(kSnapshotFormatKey), "bmp");

  prefs.SetText("MoviePath", "", kPreferencesSection, true);
  EXPECT_EQ(prefs.GetMovieFolder(), prefs.GetDefaultMovieFolder());

  prefs.SetInteger("AudioOutput", -1, kPreferencesSection);
  EXPECT_EQ(prefs.GetInteger("AudioOutput", kPreferencesSection, 1), 1);
  prefs.SetInteger("AudioOutput", 0, kPreferencesSection);
  EXPECT_EQ(prefs.GetPrefInteger("AudioOutput"), 0);
  EXPECT_EQ(prefs.GetPrefInteger("MouseOutput"), 1);
  EXPECT_EQ(prefs.GetInteger("MouseOutput", "NoSuchSection", 7), 7);
}

// The stored extension ends the movie's file name as it is read here.
TEST_F(Preferences, StoredExtensionOtherThanLettersAndDigitsReadsAsTheDefault) {
  const struct {
    const char* stored;
    const char* read;
  } cases[] = {
      {"mp4", "mp4"}, {"mkv", "mkv"}, {"3gp", "3gp"},  {"../../evil", "avi"}, {"a/b", "avi"},
      {"", "avi"},    {".", "avi"},   {"mp4 ", "avi"}, {"ex\\e", "avi"},
  };
  NWAppPref prefs(Base());
  // A value that does not pass is dropped whole, not trimmed or repaired: "mp4 " with its trailing
  // blank reads as "avi", not "mp4". A digit may come first, as in "3gp".
  for (const auto& c : cases) {
    prefs.SetPref("ProfileExtension", c.stored);
    EXPECT_EQ(prefs.GetPref("ProfileExtension"), c.read) << c.stored;
  }
}

// The text languages name the engine's model files: anything else reads as
// empty (the locale's default), so that no stored text reaches a path.
TEST_F(Preferences, StoredTextLanguagesOtherThanLanguageListsReadAsEmpty) {
  const struct {
    const char* stored;
    const char* read;
  } cases[] = {
      {"eng", "eng"}, {"deu+eng", "deu+eng"}, {"chi_sim", "chi_sim"}, {"../eng", ""},
      {"eng+", ""},   {"de u", ""},           {"/tmp/x", ""},         {"", ""},
  };
  NWAppPref prefs(Base());
  for (const auto& c : cases) {
    prefs.SetPref(kTextLanguagesKey, c.stored);
    EXPECT_EQ(prefs.GetPref(kTextLanguagesKey), c.read) << c.stored;
  }
}

TEST_F(Preferences, SectionThatIsNotADictionaryIsReplacedOnWrite) {
  WriteFile(Config(),
            "<plist version=\"1.0\"><dict><key>Preferences</key><string>x</string>"
            "</dict></plist>");
  NWAppPref prefs(Base());
  // The key "Preferences" exists but holds a string, so reading finds no section and gives the
  // default 25. The write that follows must put a dictionary in its place, or the new value would
  // have nowhere to go.
  EXPECT_EQ(prefs.GetPref("Framerate"), "25");
  prefs.SetPref("Framerate", "30");
  EXPECT_EQ(prefs.GetPref("Framerate"), "30");
}

TEST_F(Preferences, FirstWritesCreateTheSectionAndKeepWriteOrder) {
  NWAppPref prefs(Base());
  prefs.SetText("Resolution", "800x600", kPreferencesSection, false);
  prefs.SetInteger("MouseOutput", 0, kPreferencesSection);
  // Storing a key again replaces its value where it stands, so Resolution stays ahead of
  // MouseOutput in the saved file although it was written last.
  prefs.SetText("Resolution", "1024x768", kPreferencesSection, false);
  EXPECT_FALSE(fs::exists(Config()));  // written only at save
  ASSERT_TRUE(prefs.SavePreferences());
  EXPECT_EQ(ReadFile(Config()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<plist version=\"1.0\">\n"
            "  <dict>\n"
            "    <key>Preferences</key>\n"
            "    <dict>\n"
            "      <key>Resolution</key>\n"
            "      <string>1024x768</string>\n"
            "      <key>MouseOutput</key>\n"
            "      <integer>0</integer>\n"
            "    </dict>\n"
            "  </dict>\n"
            "</plist>\n");
  EXPECT_FALSE(fs::exists(base_ / "config.plist.tmp"));
  NWAppPref reread(Base());
  EXPECT_EQ(reread.GetPref("Resolution"), "1024x768");
  EXPECT_EQ(reread.GetPrefInteger("MouseOutput"), 0);
}

TEST_F(Preferences, MalformedFileIsKeptAsBadAndNeverOverwritten) {
  const std::string broken = "<plist><dict><key>Player</key><string>my player";
  WriteFile(Config(), broken);
  NWAppPref prefs(Base());
  EXPECT_EQ(ReadFile(base_ / "config.plist.bad"), broken);
  EXPECT_EQ(prefs.GetPref("Bitrate"), "Constant quality");
  prefs.SetPref("Bitrate", "900000");
  ASSERT_TRUE(prefs.SavePreferences());
  EXPECT_EQ(ReadFile(base_ / "config.plist.bad"), broken);
  NWAppPref reread(Base());
  EXPECT_EQ(reread.GetPref("Bitrate"), "900000");
}

TEST_F(Preferences, WellFormedFileThatIsNoPlistIsWrittenBackUnchanged) {
  const std::string other = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<other/>\n";
  WriteFile(Config(), other);
  NWAppPref prefs(Base());
  prefs.SetPref("Bitrate", "900000");
  EXPECT_EQ(prefs.GetPref("Bitrate"), "Constant quality");
  prefs.SavePreferences();
  EXPECT_EQ(ReadFile(Config()), other);
  EXPECT_FALSE(fs::exists(base_ / "config.plist.bad"));
}

TEST_F(Preferences, DefaultOutputFoldersAreCreatedUnderHome) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: Windows takes Videos and Pictures from the known folders, not HOME";
#endif
  NWAppPref prefs(Base());
  // Asking for the folder also creates it. The fixture's home starts out empty, so a folder found
  // there afterwards was made by this call.
  const wxString movies = prefs.GetMovieFolder();
  EXPECT_EQ(movies, platform::VideosFolder() + "/Lumivex Screen Recorder");
  EXPECT_TRUE(movies.StartsWith(wxString::FromUTF8(home_.string().c_str())));
  EXPECT_TRUE(platform::FolderExists(movies));
  const wxString pictures = prefs.GetSnapshotFolder();
  EXPECT_EQ(pictures, platform::PicturesFolder() + "/Lumivex Screen Recorder");
  EXPECT_TRUE(platform::FolderExists(pictures));
}

// A chosen folder is used as it is: the desktop is not asked for its
// Videos folder (that starts a program) and no default folder is made.
TEST_F(Preferences, ChosenFolderLeavesTheDefaultAlone) {
  NWAppPref prefs(Base());
  const wxString chosen = wxString::FromUTF8((root_ / "elsewhere").string().c_str());
  prefs.SetPref("MoviePath", chosen);
  EXPECT_EQ(prefs.GetMovieFolder(), chosen);
  // The home folder is new for each test, so this folder could exist only if GetMovieFolder had
  // worked out the default in spite of the chosen path.
  EXPECT_FALSE(fs::exists(home_ / "Videos" / "Lumivex Screen Recorder"));
}

TEST_F(Preferences, IntegersReadWithinTheirBounds) {
  NWAppPref prefs(Base());
  // Values outside the range move to its nearest end: 7 reads as 1. -5 reads as 0 and so is not
  // taken for a missing value, which would give this key's default of 1.
  const struct { int stored, read; } cases[] = {{0, 0}, {1, 1}, {7, 1}, {-5, 0}};
  for (const auto& c : cases) {
    prefs.SetPrefInteger("MouseOutput", c.stored);
    EXPECT_EQ(prefs.GetPrefInteger("MouseOutput"), c.read) << c.stored;
  }
  prefs.SetPrefInteger("NotInTheTable", 7);
  EXPECT_EQ(prefs.GetPrefInteger("NotInTheTable"), 7) << "unknown keys have no bounds";
}

// The grabber reads "MouseOutput" while the output page stores values again;
// every store frees the node a concurrent read would be looking at.
TEST_F(Preferences, ReadsDuringWritesSeeWholeValues) {
  NWAppPref prefs(Base());
  const wxString longText(200, 'x');
  // Stored before the thread starts, because a read of an unset key would return the empty
  // fallback and count as bad. MouseOutput needs no such step, as its fallback 1 is one of the two
  // values accepted.
  prefs.SetText("Resolution", longText, kPreferencesSection, false);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread grabber([&] {
    while (!done) {
      const int v = prefs.GetInteger("MouseOutput", kPreferencesSection, 1);
      const wxString text = prefs.GetText("Resolution", kPreferencesSection, "", false);
      // The two texts differ in length and in letters, so a half-replaced or freed value would
      // match neither. The thread counts mismatches, and the total is judged once it has been
      // joined.
      if ((v != 0 && v != 1) || (text != longText && text != "y")) ++bad;
    }
  });
  for (int i = 0; i < 20000; ++i) {
    prefs.SetInteger("MouseOutput", i % 2, kPreferencesSection);
    prefs.SetText("Resolution", i % 2 ? longText : wxString("y"), kPreferencesSection, false);
  }
  done = true;
  grabber.join();
  EXPECT_EQ(bad, 0);
}

// A control character pasted into a field used to make config.plist
// unparsable, and every preference was reset at the next start.
TEST_F(Preferences, ControlCharacterInAFieldLosesNoPreference) {
  {
    NWAppPref prefs(Base());
    prefs.SetPref("Aspect", wxString::FromUTF8("16:9\x01"));
    prefs.SetPref("Bitrate", "900000");
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
    // follows it; unsplit, the "800" would become part of the escape.
    prefs.SetText("Resolution",
                  wxString::FromUTF8("\x1B"
                                     "800x600"),
                  "Other", false);
    ASSERT_TRUE(prefs.SavePreferences());
  }
  NWAppPref reread(Base());
  // No notice and no ".bad" copy together show that the saved file parsed. The control characters
  // are gone and the rest of both values is kept.
  EXPECT_EQ(reread.TakeStartupNotice(), "");
  EXPECT_FALSE(fs::exists(base_ / "config.plist.bad"));
  EXPECT_EQ(reread.GetPref("Aspect"), "16:9");
  EXPECT_EQ(reread.GetPref("Bitrate"), "900000");
  EXPECT_EQ(reread.GetText("Resolution", "Other", "", false), "800x600");
}

// The file a link leads to is replaced; the link itself stays a link.
TEST_F(Preferences, LinkedFileIsWrittenThroughTheLink) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: symbolic links";
#endif
  fs::create_directories(root_ / "dotfiles" / "deeper");
  const struct {
    const char* name;
    std::vector<std::pair<fs::path, fs::path>> links;  // link, what it holds
    fs::path file;
    bool fileExists;
  } cases[] = {
      {"relative", {{Config(), "../dotfiles/lv.plist"}}, root_ / "dotfiles" / "lv.plist", true},
      {"absolute",
       {{Config(), root_ / "dotfiles" / "lv.plist"}},
       root_ / "dotfiles" / "lv.plist",
       true},
      {"chain",
       {{Config(), "../dotfiles/hop"}, {root_ / "dotfiles" / "hop", "deeper/lv.plist"}},
       root_ / "dotfiles" / "deeper" / "lv.plist",
       true},
      {"dangling", {{Config(), "../dotfiles/new.plist"}}, root_ / "dotfiles" / "new.plist", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& link : c.links) {
      fs::remove(link.first);
      fs::create_symlink(link.second, link.first);
    }
    fs::remove(c.file);
    if (c.fileExists)
      WriteFile(c.file,
                "<plist version=\"1.0\"><dict><key>Preferences</key><dict>"
                "<key>Bitrate</key><string>700000</string></dict></dict></plist>");
    {
      NWAppPref prefs(Base());
      EXPECT_EQ(prefs.GetPref("Bitrate"), c.fileExists ? "700000" : "Constant quality");
      prefs.SetPref("Sample", "48000");
      ASSERT_TRUE(prefs.SavePreferences()) << prefs.SaveFailureReason();
    }
    for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(link.first)) << link.first;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.file)));
    EXPECT_NE(ReadFile(c.file).find("<string>48000</string>"), std::string::npos);
    EXPECT_FALSE(fs::exists(c.file.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(base_ / "config.plist.tmp"));
    NWAppPref reread(Base());
    EXPECT_EQ(reread.GetPref("Sample"), "48000");
  }
}

#ifndef _WIN32
// A link the user keeps is written through only into a regular file of the
// user's in a folder of the user's. A link that ends in a device, a FIFO or
// another user's file or folder is left as it is: the user is told at start
// which file cannot be saved and why, and each save says so instead of
// writing. (A save used to rename a new file over whatever the link ended
// in, /dev/zero included.)
TEST_F(Preferences, LinkToWhatNoSaveMayReplaceIsLeftAlone) {
  using testsupport::ForbiddenTarget;
  const struct {
    ForbiddenTarget kind;
    const char* name;
    const char* why;
  } cases[] = {
      {ForbiddenTarget::Device, "device", "which is a device"},
      {ForbiddenTarget::Fifo, "fifo", "which is a named pipe"},
      {ForbiddenTarget::OthersFolder, "theirs/lv.plist", "whose folder belongs to another user"},
      {ForbiddenTarget::OthersFile, "their.plist", "which belongs to another user"},
  };
  int folder = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = root_ / ("elsewhere" + std::to_string(++folder)) / c.name;
    fs::create_directories(target.parent_path());
    ASSERT_TRUE(testsupport::MakeForbiddenTarget(c.kind, target));
    fs::remove(Config());
    fs::create_symlink(target, Config());
    const testsupport::NodeState before = testsupport::StateOf(target);
    const wxString link = wxString::FromUTF8(Config().string().c_str());
    const wxString end = wxString::FromUTF8(target.string().c_str());
    {
      NWAppPref prefs(Base());
      EXPECT_EQ(prefs.TakeStartupNotice(), "The preferences file " + link + " leads to " + end +
                                               ", " + c.why +
                                               ", so changes to the preferences cannot be saved.");
      prefs.SetPref("Bitrate", "900000");
      EXPECT_FALSE(prefs.SavePreferences());
      EXPECT_EQ(prefs.SaveFailureReason(), "The preferences could not be saved: " + link +
                                               " leads to " + end + ", " + c.why +
                                               ", so nothing was written there.");
    }
    EXPECT_TRUE(testsupport::StateOf(target) == before) << "the link's end was replaced";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Config())));
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
      EXPECT_EQ(entry.path(), target) << "left behind";
  }
}
#endif

// The file may hold the desktop's permission to share the screen: only its
// owner may read it, also when it was readable by others before; a stricter
// mode the user chose stays.
TEST_F(Preferences, SavedFileIsTheUsersAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: POSIX file modes";
#endif
  const struct {
    fs::perms before;  // none: no file yet
    fs::perms after;
  } cases[] = {
      {fs::perms::none, fs::perms::owner_read | fs::perms::owner_write},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::others_read,
       fs::perms::owner_read | fs::perms::owner_write},
      {fs::perms::owner_read, fs::perms::owner_read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode before: " << std::oct << static_cast<unsigned>(c.before));
    // Deleting needs write permission on the folder, not on the file, so this also works on a
    // read-only file.
    fs::remove(Config());
    if (c.before != fs::perms::none) {
      WriteFile(Config(), "<plist version=\"1.0\"><dict/></plist>");
      fs::permissions(Config(), c.before);
    }
    NWAppPref prefs(Base());
    prefs.SetPref("Bitrate", "900000");
    // In the last case the owner may read the file but not write it. The save must still succeed
    // and leave the mode at 0400, while 0644 is narrowed to 0600.
    ASSERT_TRUE(prefs.SavePreferences()) << prefs.SaveFailureReason();
    EXPECT_EQ(static_cast<unsigned>(fs::status(Config()).permissions()),
              static_cast<unsigned>(c.after));
  }
}

TEST_F(Preferences, FolderInPlaceOfTheFileIsToldAtStartAndAtEverySave) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the expected messages name POSIX errors and / paths";
#endif
  fs::create_directories(Config());
  NWAppPref prefs(Base());
  const wxString notice = prefs.TakeStartupNotice();
  EXPECT_TRUE(notice.Contains(Base() + "/config.plist is a folder")) << notice;
  // Taking the notice clears it, so the user sees it once. A reason for a failed save is separate
  // and stays empty until a save has failed.
  EXPECT_EQ(prefs.TakeStartupNotice(), "");
  EXPECT_EQ(prefs.SaveFailureReason(), "");

  prefs.SetPref("Bitrate", "900000");
  EXPECT_FALSE(prefs.SavePreferences());
  EXPECT_EQ(prefs.SaveFailureReason(),
            "The preferences could not be saved: " + Base() + "/config.plist is a folder.");
  EXPECT_FALSE(fs::exists(base_ / "config.plist.tmp"));

  // fs::remove deletes a folder only when it is empty, so the failed save has put nothing inside.
  // The value set earlier is still held in memory, and the next save writes it and clears the
  // reason.
  fs::remove(Config());
  EXPECT_TRUE(prefs.SavePreferences());
  EXPECT_EQ(prefs.SaveFailureReason(), "");
  EXPECT_EQ(NWAppPref(Base()).GetPref("Bitrate"), "900000");
}

// An unreadable file resets the preferences; the user is told once, with
// the name of the copy that keeps its bytes. Nesting too deep for the
// parser counts as unreadable, and so does a file too large to be one of
// preferences (its parsing used to take minutes).
TEST_F(Preferences, UnreadableFileGivesOneNoticeNamingTheKeptCopy) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: POSIX file modes";
#endif
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<dict>";
  for (int i = 0; i < 10000; ++i) deep += "</dict>";
  std::string huge = "<plist version=\"1.0\"><dict><key>Preferences</key><dict>";
  // The loop stops at the first size above the limit, so the file is well-formed and its size is
  // the one thing that makes it unreadable.
  while (huge.size() <= kMaxPlistFileSize)
    huge += "<key>Player</key><string>" + std::string(200, 'p') + "\n&amp;</string>\n";
  huge += "</dict></dict></plist>\n";
  const struct {
    std::string bytes;
    const char* reason;
  } files[] = {
      {"<plist><dict><key>Player</key><string>my player", ""},
      {"<plist version=\"1.0\"><dict><key>Preferences</key>" + deep + "</dict></plist>", ""},
      {huge, " (it is larger than 1 MB)"},
  };
  for (const auto& [bytes, reason] : files) {
    WriteFile(Config(), bytes);
    // Without this the copy left by the case before could pass for the one expected now.
    fs::remove(base_ / "config.plist.bad");
    NWAppPref prefs(Base());
    const wxString notice = prefs.TakeStartupNotice();
    EXPECT_TRUE(notice.Contains(Base() + "/config.plist could not be read" + reason + ", so"))
        << notice;
    EXPECT_TRUE(notice.Contains("kept as " + Base() + "/config.plist.bad.")) << notice;
    EXPECT_EQ(prefs.TakeStartupNotice(), "");
    // Compared as a bool, so a mismatch prints the short message and not a megabyte of text.
    EXPECT_TRUE(ReadFile(base_ / "config.plist.bad") == bytes) << "config.plist.bad differs";
    EXPECT_EQ(prefs.GetPref("Player"), prefs.GetDefaultPlayer());
  }
  WriteFile(Config(), "<plist version=\"1.0\"><dict/></plist>");
  EXPECT_EQ(NWAppPref(Base()).TakeStartupNotice(), "");
}

}  // namespace
