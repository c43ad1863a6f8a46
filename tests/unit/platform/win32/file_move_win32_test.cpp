/*
 * Exercises replacing a file whose target another handle holds, and telling whether a path lies in
 * a synced folder. In the move tests a handle opened by the test plays the other program: released
 * midway it may only delay the move, kept open it must make the move fail with a reason. The
 * synced folder test points a OneDrive environment variable at a temporary root and compares paths
 * against it.
 */
#include "platform/file_move.h"
#include "platform/win32/file_busy.h"
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Opens `path` as an indexer or an antivirus does: reading, sharing
// neither writing nor deleting, so that no rename may replace it meanwhile.
HANDLE Hold(const fs::path& path) {
  return CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

class MoveOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each stream is a temporary, closed at the end of its statement, so the fixture itself keeps
    // neither file open when a move begins.
    std::ofstream(from, std::ios::binary) << "new";
    std::ofstream(to, std::ios::binary) << "old";
  }
  testsupport::TempDir dir{"lv-move-win"};
  // Both paths are initialised from dir, which must stay declared before them.
  const fs::path from = dir / "Movie 1.mp4.tmp", to = dir / "Movie 1.mp4";
};

TEST_F(MoveOnWindows, WaitsForAProgramThatHoldsTheTargetForAMoment) {
  HANDLE held = Hold(to);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The move blocks this thread while it waits, so the handle has to be closed from another.
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseHandle(held);
  });
  std::string problem;
  const bool moved = platform::MoveFileReplacing(from.u8string(), to.u8string(), problem);
  // Joined before the ASSERT, which returns on failure: destroying a thread that is still joinable
  // ends the whole process.
  release.join();
  ASSERT_TRUE(moved) << problem;
  EXPECT_EQ(testsupport::ReadFile(to), "new");
}

TEST_F(MoveOnWindows, SaysWhoIsInTheWayWhenTheTargetStaysHeld) {
  HANDLE held = Hold(to);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string problem;
  const bool moved =
      platform::MoveFileReplacing(from.u8string(), to.u8string(), problem, {3, 10, 20});
  CloseHandle(held);
  EXPECT_FALSE(moved);
  EXPECT_NE(problem.find("another program keeps the file open"), std::string::npos) << problem;
  EXPECT_EQ(testsupport::ReadFile(from), "new") << "the finished file stays where it was";
}

TEST(SyncedFoldersOnWindows, OneDriveFoldersAreFoundWhereOneDriveSaysTheyAre) {
  testsupport::TempDir dir("lv-onedrive");
  const std::wstring root = dir.path().wstring() + L"\\OneDrive - Firma";
  wchar_t saved[2048];
  // A result of 0 counts as not set, and the last line then removes the variable again. The checks
  // between are EXPECTs, which carry on after a failure, so that line is still reached.
  const DWORD had = GetEnvironmentVariableW(L"OneDriveCommercial", saved, 2048);
  SetEnvironmentVariableW(L"OneDriveCommercial", root.c_str());
  const std::string rootUtf8 = fs::path(root).u8string();
  EXPECT_EQ(platform::SyncedFolderHolding(rootUtf8 + "\\Videos\\Lumivex Screen Recorder"),
            rootUtf8);
  // Windows names are compared in any case; a neighbour with a longer name is not inside.
  EXPECT_FALSE(platform::SyncedFolderHolding(fs::path(dir.path().wstring() + L"\\ONEDRIVE - FIRMA\\x")
                                                 .u8string())
                   .empty());
  EXPECT_EQ(platform::SyncedFolderHolding(rootUtf8 + "2\\Videos"), "");
  EXPECT_EQ(platform::SyncedFolderHolding(dir.path().u8string() + "\\Videos"), "");
  // A path inside the synced root yields a folder that exists on return; one outside it yields an
  // empty string.
  const std::string local = platform::LocalRecordingFolder(rootUtf8 + "\\Videos");
  EXPECT_FALSE(local.empty());
  EXPECT_TRUE(fs::is_directory(fs::u8path(local))) << local;
  EXPECT_EQ(platform::SyncedFolderHolding(local), "") << "the local folder is not synced itself";
  EXPECT_EQ(platform::LocalRecordingFolder(dir.path().u8string() + "\\Videos"), "");
  SetEnvironmentVariableW(L"OneDriveCommercial", had ? saved : nullptr);
}

TEST(FileBusyOnWindows, PathInsideFolder) {
  using platform::win32::PathInsideFolder;
  EXPECT_TRUE(PathInsideFolder(L"C:\\Users\\me\\OneDrive\\Videos", L"C:\\Users\\me\\OneDrive"));
  // The folder itself counts as inside.
  EXPECT_TRUE(PathInsideFolder(L"c:\\users\\ME\\onedrive", L"C:\\Users\\me\\OneDrive"));
  EXPECT_FALSE(PathInsideFolder(L"C:\\Users\\me\\OneDriveOld\\x", L"C:\\Users\\me\\OneDrive"));
  EXPECT_FALSE(PathInsideFolder(L"C:\\Users\\me", L"C:\\Users\\me\\OneDrive"));
  // A drive root already ends in its separator, so no second one may be demanded after it.
  EXPECT_TRUE(PathInsideFolder(L"D:\\Videos", L"D:\\"));
}

}  // namespace
