#include "settings/app_pref.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

wxString Text(const fs::path& path) { return wxString::FromUTF8(path.string().c_str()); }
// Compared as UTF-8 so that a failure prints paths, not character codes.
std::string Utf8(const wxString& text) { return text.utf8_string(); }
std::string Utf8(const fs::path& path) { return path.string(); }

// The working folder for the life of the object.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const fs::path& folder) : saved_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~ScopedWorkingFolder() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// A portable folder (program with Themes/ beside it), an installed prefix
// (bin/ and share/lumivex/Themes) and a working folder that looks like a
// portable one, each present or not.
class ProgramFoldersTest : public ::testing::Test {
 protected:
  void MakeData(const fs::path& folder) {
    fs::create_directories(folder / "Themes" / "default");
    fs::create_directories(folder / "Profiles");
  }
  testsupport::TempDir temp_{"lv-folders"};
  const fs::path portable_ = temp_ / "portable";
  const fs::path prefix_ = temp_ / "prefix";
  const fs::path installedData_ = prefix_ / "share" / "lumivex";
  const fs::path settings_ = temp_ / "config" / "lumivex";
  const fs::path elsewhere_ = temp_ / "elsewhere";
};

TEST_F(ProgramFoldersTest, PortableFolderElseInstalledPrefixNeverTheWorkingFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the expected paths are written with /";
#endif
  MakeData(portable_);
  MakeData(installedData_);
  MakeData(elsewhere_);  // the folder started from: never looked at
  fs::create_directories(prefix_ / "bin");
  fs::create_directories(temp_ / "empty" / "bin");
  ScopedWorkingFolder cwd(elsewhere_);
  const struct {
    const char* what;
    fs::path program;
    fs::path installed;
    fs::path data;  // empty: none found
    fs::path config;
  } cases[] = {
      {"portable folder", portable_, portable_.parent_path() / "share" / "lumivex", portable_,
       portable_},
      // A portable copy inside a prefix that also has installed data keeps to itself.
      {"portable beside an installation", portable_, installedData_, portable_, portable_},
      {"installed prefix", prefix_ / "bin", installedData_, installedData_, settings_},
      {"installed, given with a trailing separator", prefix_ / "bin/", installedData_ / "",
       installedData_, settings_},
      {"no data anywhere",
       temp_ / "empty" / "bin",
       temp_ / "empty" / "share" / "lumivex",
       {},
       temp_ / "empty" / "bin"},
  };
  for (const auto& c : cases) {
    const ProgramFolders got =
        ChooseProgramFolders(Text(c.program), Text(c.installed), Text(settings_));
    if (c.data.empty()) {
      EXPECT_EQ(Utf8(got.dataFolder), Utf8(c.config)) << c.what;
      EXPECT_TRUE(got.problem.Contains(Text(c.program))) << c.what << ": " << got.problem;
      EXPECT_TRUE(got.problem.Contains(Text(c.installed))) << c.what << ": " << got.problem;
      EXPECT_TRUE(got.problem.Contains("Themes")) << c.what << ": " << got.problem;
    } else {
      EXPECT_EQ(Utf8(got.dataFolder), Utf8(c.data)) << c.what;
      EXPECT_TRUE(got.problem.empty()) << c.what << ": " << got.problem;
    }
    EXPECT_EQ(Utf8(got.configFolder), Utf8(c.config)) << c.what;
  }
}

// An installed program reads its data from the prefix and saves config.plist,
// readable by the user alone, into a settings folder made by the save;
// nothing is written into the prefix or the working folder.
TEST_F(ProgramFoldersTest, InstalledProgramSavesIntoTheSettingsFolder) {
  MakeData(installedData_);
  fs::create_directories(elsewhere_);
  ScopedWorkingFolder cwd(elsewhere_);
  NWAppPref prefs(
      ChooseProgramFolders(Text(prefix_ / "bin"), Text(installedData_), Text(settings_)));
  EXPECT_EQ(Utf8(prefs.GetThemesFolder()), Utf8(installedData_ / "Themes"));
  EXPECT_EQ(Utf8(prefs.GetProfilesFolder()), Utf8(installedData_ / "Profiles"));
  EXPECT_EQ(Utf8(prefs.GetConfigPath()), Utf8(settings_ / "config.plist"));
  prefs.SetPref("Bitrate", "900000");
  ASSERT_TRUE(prefs.SavePreferences()) << prefs.SaveFailureReason();
#ifndef _WIN32  // Windows files have no mode bits
  struct stat st {};
  ASSERT_EQ(::stat((settings_ / "config.plist").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  EXPECT_TRUE(fs::is_empty(elsewhere_));
  EXPECT_FALSE(fs::exists(installedData_ / "config.plist"));
  EXPECT_EQ(
      NWAppPref(ChooseProgramFolders(Text(prefix_ / "bin"), Text(installedData_), Text(settings_)))
          .GetPref("Bitrate"),
      "900000");
}

}  // namespace
