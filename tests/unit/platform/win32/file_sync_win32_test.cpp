/*
 * Checks on a real Windows folder that files are replaced or newly made in one step, that taken
 * names are recognised, and that a file can be synced while its writer has it open. Each test
 * works in its own temporary folder and looks at the bytes, at the hidden attribute and at the
 * folder's listing, where a forgotten temporary file would show.
 */
#include "platform/file_sync.h"
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

std::set<fs::path> Names(const fs::path& folder) {
  std::set<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The functions under test take paths as UTF-8, which keeps names such as "Prüfung" intact
// whatever the system's code page.
std::string Utf8(const fs::path& path) { return path.u8string(); }

class FileWritesOnWindows : public ::testing::Test {
 protected:
  // Must stay declared before dir, which is initialised from it.
  testsupport::TempDir temp{"lv-file-sync"};
  const fs::path dir = temp.path();
};

TEST_F(FileWritesOnWindows, ReplaceLeavesOnlyTheNewBytesUnderTheName) {
  const fs::path target = dir / L"Prüfung config.plist";
  // The unnamed stream is closed at the end of this statement, so no handle of the test is open on
  // the target when it is replaced. The old text is longer than the new, so that leftover bytes
  // would show.
  std::ofstream(target, std::ios::binary) << "old bytes, longer than the new";
  std::string problem;
  ASSERT_TRUE(platform::ReplaceFileAtomically(Utf8(target), "new", 3, 0600, problem)) << problem;
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Names(dir), std::set<fs::path>{target.filename()});
  // Not hidden: the temporary file's attribute must not come along.
  EXPECT_FALSE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(FileWritesOnWindows, ReplaceMakesAMissingFile) {
  const fs::path target = dir / "fresh.plist";
  std::string problem;
  ASSERT_TRUE(platform::ReplaceFileAtomically(Utf8(target), "abc", 3, 0600, problem)) << problem;
  EXPECT_EQ(ReadFile(target), "abc");
  EXPECT_FALSE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(Names(dir).size(), 1u);
}

TEST_F(FileWritesOnWindows, ReplaceInAMissingFolderFailsAndSaysWhy) {
  std::string problem;
  EXPECT_FALSE(
      platform::ReplaceFileAtomically(Utf8(dir / "none" / "x.plist"), "a", 1, 0600, problem));
  EXPECT_FALSE(problem.empty());
}

// A name taken meanwhile is never replaced: the next one is asked for.
TEST_F(FileWritesOnWindows, NewFileTakesTheNextFreeName) {
  const fs::path first = dir / "shot.png", second = dir / "shot (2).png";
  std::ofstream(first, std::ios::binary) << "someone else's";
  int asked = 0;
  std::string written, problem;
  // The callback gives the taken name on the first call and the free one on every later call;
  // written reports which of them was used.
  ASSERT_TRUE(platform::WriteNewFileAtomically([&] { return Utf8(++asked == 1 ? first : second); },
                                               "picture", 7, written, problem))
      << problem;
  EXPECT_EQ(written, Utf8(second));
  EXPECT_EQ(ReadFile(first), "someone else's");
  EXPECT_EQ(ReadFile(second), "picture");
  EXPECT_FALSE(GetFileAttributesW(second.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  // Just the two pictures: the failed attempt at the first name left no temporary file behind.
  EXPECT_EQ(Names(dir).size(), 2u);
}

TEST_F(FileWritesOnWindows, NameTakenByFilesAndFolders) {
  std::ofstream(dir / "file") << "x";
  fs::create_directory(dir / "folder");
  EXPECT_TRUE(platform::NameTaken(Utf8(dir / "file")));
  EXPECT_TRUE(platform::NameTaken(Utf8(dir / "folder")));
  EXPECT_FALSE(platform::NameTaken(Utf8(dir / "nothing")));
}

// The writer keeps its own handle open (as FFmpeg does) while the file is
// pushed to the disk through ours.
TEST_F(FileWritesOnWindows, SyncBesideAnOpenWriter) {
  const fs::path movie = dir / "Movie 1.avi";
  // Sharing for writing lets a second handle with write access be opened beside this one, which
  // flushing a file on Windows requires.
  HANDLE writer = CreateFileW(movie.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(writer, "RIFF", 4, &written, nullptr);
  platform::FileSync sync(Utf8(movie));
  EXPECT_TRUE(sync.Sync());
  // The same FileSync object must work again after the file has grown, not just once after it was
  // made.
  WriteFile(writer, "more", 4, &written, nullptr);
  EXPECT_TRUE(sync.Sync());
  CloseHandle(writer);
  EXPECT_EQ(ReadFile(movie), "RIFFmore");
}

}  // namespace
