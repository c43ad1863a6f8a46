// Files made new for a writer of our own on Windows: a name something has (a
// file, a folder) is passed by; the file is read, written and cut at offsets
// through our handle, and may be renamed over while a reader has it open.
#include "platform/file_sync.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

std::string Utf8(const fs::path& path) { return path.u8string(); }

TEST(NewFileOnWindows, PassesByTakenNamesAndWritesAtOffsets) {
  testsupport::TempDir temp{"lv-new-file"};
  const fs::path file = temp / "Movie 1.avi";
  const fs::path folder = temp / "Movie 1 (2).avi";
  const fs::path free = temp / "Movie 1 (3).avi";
  std::ofstream(file, std::ios::binary) << "theirs";
  fs::create_directory(folder);
  int asked = 0;
  auto names = [&] { return Utf8(++asked == 1 ? file : asked == 2 ? folder : free); };
  platform::NewFile movie;
  std::string problem;
  ASSERT_EQ(platform::CreateNewFile(names, movie, problem), 0) << problem;
  EXPECT_EQ(movie.Path(), Utf8(free));
  EXPECT_EQ(ReadFile(file), "theirs");
  EXPECT_EQ(movie.WriteAt(0, "header", 6), 0);
  EXPECT_EQ(movie.WriteAt(0, "HE", 2), 0);
  EXPECT_EQ(movie.WriteAt(6, "tail", 4), 0);
  EXPECT_EQ(movie.Size(), 10);
  char bytes[16] = {};
  EXPECT_EQ(movie.ReadAt(0, bytes, sizeof bytes), 10);
  EXPECT_EQ(std::string(bytes, 10), "HEadertail");
  EXPECT_EQ(movie.Truncate(6), 0);
  EXPECT_EQ(movie.ReadAt(6, bytes, sizeof bytes), 0);
  EXPECT_EQ(movie.Sync(), 0);
  // The stop's rewrite renames its copy over the movie it has read.
  const fs::path copy = temp / "copy.tmp";
  std::ofstream(copy, std::ios::binary) << "rewritten";
  EXPECT_EQ(movie.Close(), 0);
  fs::rename(copy, free);
  EXPECT_EQ(ReadFile(free), "rewritten");
  EXPECT_EQ(platform::CreateNewFile([&] { return Utf8(free); }, movie, problem), EEXIST);
}

}  // namespace
