#include "platform/program_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// An installation keeps the program in <prefix>\bin and its data in
// <prefix>\share\lumivex.
TEST(ProgramFilesOnWindows, InstalledDataFolderIsBesideTheProgramsPrefix) {
  const struct {
    const char* program;
    const char* data;
  } cases[] = {
      {"C:\\Program Files\\Lumivex\\bin", "C:\\Program Files\\Lumivex\\share\\lumivex"},
      {"C:\\Program Files\\Lumivex\\bin\\", "C:\\Program Files\\Lumivex\\share\\lumivex"},
      {"D:\\bin", "D:\\share\\lumivex"},
      {"C:\\", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::InstalledDataFolder(c.program), c.data) << c.program;
}

// The test program's own folder, whatever the working folder.
TEST(ProgramFilesOnWindows, ProgramFolderIsTheExecutablesFolder) {
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path("C:\\");
  const std::filesystem::path folder(platform::ProgramFolder().ToStdWstring());
  std::filesystem::current_path(saved);
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_TRUE(std::filesystem::exists(folder / "platform_tests.exe")) << folder;
}

}  // namespace
