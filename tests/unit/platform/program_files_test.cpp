/*
 * Checks how the program finds its folders: the shared data beside its prefix, the folder of the
 * running executable, and the user's settings folder as the environment sets it.
 */
#include "platform/program_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The installed data of a program in <prefix>/bin is <prefix>/share/lumivex.
TEST(ProgramFiles, InstalledDataFolderIsBesideTheProgramsPrefix) {
  // A trailing slash makes no difference: "/usr/local/bin/" still has the prefix "/usr/local". "/"
  // and "" have no folder above them to serve as a prefix, so the answer is empty.
  const struct {
    const char* program;
    const char* data;
  } cases[] = {
      {"/usr/bin", "/usr/share/lumivex"},
      {"/usr/local/bin/", "/usr/local/share/lumivex"},
      {"/opt/lv/bin", "/opt/lv/share/lumivex"},
      {"/bin", "/share/lumivex"},
      {"/", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::InstalledDataFolder(c.program), c.data) << c.program;
}

// The test program's own folder, whatever the working folder.
TEST(ProgramFiles, ProgramFolderIsTheExecutablesFolder) {
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  const auto saved = std::filesystem::current_path();
  // The check after this must not return from the test, or later tests would run in "/".
  std::filesystem::current_path("/");
  EXPECT_EQ(platform::ProgramFolder(), wxString::FromUTF8(exe.parent_path().string().c_str()));
  std::filesystem::current_path(saved);
}

TEST(ProgramFiles, UserSettingsFolderFollowsXdgConfigHome) {
  testsupport::ScopedEnv env;
  env.Set("HOME", "/home/u");
  // An empty or relative XDG_CONFIG_HOME counts as unset, so the folder falls back to .config
  // under HOME.
  const struct {
    const char* configHome;  // nullptr: unset
    const char* folder;
  } cases[] = {
      {"/h/cfg", "/h/cfg/lumivex"},
      {nullptr, "/home/u/.config/lumivex"},
      {"", "/home/u/.config/lumivex"},
      {"relative", "/home/u/.config/lumivex"},
  };
  for (const auto& c : cases) {
    if (c.configHome)
      env.Set("XDG_CONFIG_HOME", c.configHome);
    else
      env.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::UserSettingsFolder(), c.folder) << (c.configHome ? c.configHome : "unset");
  }
}

}  // namespace
