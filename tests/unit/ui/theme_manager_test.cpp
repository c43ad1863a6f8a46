// Picture lookup by the extension rule, labels, and the fatal missing picture.
#include "ui/theme_manager.h"

#include "settings/plist.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>

#include <string>

namespace {

// Each test gets a new themes folder with an empty "default" theme. Fatal messages are collected
// in a vector, so a missing picture can be checked after the lookup returns.
class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    themes = wxFileName::CreateTempFileName("lumivex-themes");
    // The call above creates a file to reserve the name; it must go before a folder can take its
    // place.
    wxRemoveFile(themes);
    ASSERT_TRUE(wxFileName::Mkdir(themes + "/default", 0755, wxPATH_MKDIR_FULL));
    manager.SetFatalHandler([this](const wxString& message) { fatal.push_back(message); });
  }
  void TearDown() override { wxFileName::Rmdir(themes, wxPATH_RMDIR_RECURSIVE); }
  // The file stays empty, so lookups in these tests depend on names and not on picture content.
  void Touch(const wxString& name) { wxFFile(themes + "/default/" + name, "w").Close(); }

  wxString themes;
  NWUIManager manager;
  std::vector<wxString> fatal;
};

TEST_F(ThemeTest, TheLastExistingExtensionWins) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the expected paths are written with /";
#endif
  // The order of creation does not decide: in the last row the jpg is made after the png, and the
  // png still wins.
  struct Case {
    std::vector<const char*> files;
    const char* expected;
  } cases[] = {
      {{"close.png", "close.tiff"}, "close.tiff"},
      {{"close.jpg", "close.bmp"}, "close.bmp"},
      {{"logo128.jpg"}, "logo128.jpg"},
      {{"StatusItem.png", "StatusItem.jpg"}, "StatusItem.png"},
  };
  for (const Case& c : cases) {
    // The folder is emptied for each case, since a leftover close.tiff from the first row would
    // beat the close.bmp expected in the second.
    wxFileName::Rmdir(themes + "/default", wxPATH_RMDIR_RECURSIVE);
    wxFileName::Mkdir(themes + "/default");
    for (const char* f : c.files) Touch(f);
    manager.LoadThemeFrom(themes, "default");
    wxString name = wxString(c.expected).BeforeLast('.');
    EXPECT_EQ(manager.GetImagePath(name), themes + "/default/" + c.expected);
  }
  EXPECT_TRUE(fatal.empty());
}

TEST_F(ThemeTest, AFolderIsNotAPicture) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the expected paths are written with /";
#endif
  // The first test shows tiff beating png, so a check that accepted any existing path would return
  // this folder.
  wxFileName::Mkdir(themes + "/default/save.tiff");
  Touch("save.png");
  manager.LoadThemeFrom(themes, "default");
  EXPECT_EQ(manager.GetImagePath("save"), themes + "/default/save.png");
}

TEST_F(ThemeTest, AMissingPictureIsFatalWithItsMessage) {
  manager.LoadThemeFrom(themes, "default");
  manager.GetImagePath("logo128");
  // This has to be an ASSERT, because the next line indexes the vector.
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0], "logo128-logo128:skin lost");
}

TEST_F(ThemeTest, WithoutAThemesFolderTheNameStaysEmpty) {
  manager.LoadThemeFrom(themes + "/nowhere", "default");
  EXPECT_EQ(manager.GetThemeName(), "");
  // With no theme loaded the lookup still reports exactly one fatal message.
  manager.GetImagePath("StatusItem");
  EXPECT_EQ(fatal.size(), 1u);
}

TEST_F(ThemeTest, ABrokenThemeFileIsIgnored) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the expected paths are written with /";
#endif
  // Truncated; and well-formed but larger than any settings file needs.
  std::string huge = "<plist><dict>";
  while (huge.size() <= kMaxPlistFileSize) huge += "<key>a</key><dict/>\n";
  // The first text lacks its closing tags. The second closes properly and has just passed the size
  // limit, so its size is the reason to reject it.
  const std::string files[] = {"<plist><dict><key>a</key>", huge + "</dict></plist>"};
  Touch("line.png");
  for (const std::string& bytes : files) {
    // The temporary file object closes at the end of this statement, so the content is on disk
    // before the theme is loaded.
    wxFFile(themes + "/default/theme.cfg", "w").Write(bytes);
    manager.LoadThemeFrom(themes, "default");
    // A failure prints the length, since the second text is too long to be useful in a log.
    EXPECT_FALSE(manager.HasThemeFile()) << bytes.size();
    EXPECT_EQ(manager.GetThemeName(), "default");
    EXPECT_EQ(manager.GetImagePath("line"), themes + "/default/line.png");
  }
}

TEST_F(ThemeTest, AThemeFileNestedTooDeepIsIgnored) {
  std::string deep = "<plist><dict><key>a</key>";
  // Opening and closing tags balance, so the file is not rejected for being cut short.
  for (int i = 0; i < 10000; ++i) deep += "<dict>";
  for (int i = 0; i < 10000; ++i) deep += "</dict>";
  wxFFile(themes + "/default/theme.cfg", "w").Write(deep + "</dict></plist>");
  manager.LoadThemeFrom(themes, "default");
  EXPECT_FALSE(manager.HasThemeFile());
  // Mode "w" replaces the deep file. The same manager must accept the shallow one, so an earlier
  // rejection may not stick.
  wxFFile(themes + "/default/theme.cfg", "w")
      .Write("<plist><dict><key>a</key><dict/></dict></plist>");
  manager.LoadThemeFrom(themes, "default");
  EXPECT_TRUE(manager.HasThemeFile());
  EXPECT_EQ(manager.GetThemeName(), "default");
}

TEST(Labels, PassThroughUnchangedAndAreCountedOnce) {
  NWUIManager manager;
  EXPECT_EQ(manager.GetLabel("Start"), "Start");
  EXPECT_EQ(manager.GetLabel("Start"), "Start");
  EXPECT_EQ(manager.GetLabel("Current source resolution:(%d x %d)"),
            "Current source resolution:(%d x %d)");
  // Three lookups used two different texts, and the repeated "Start" adds nothing.
  EXPECT_EQ(manager.GetLabelCount(), 2u);
}

}  // namespace
