// Files made new for a writer of our own (a movie, its rewrite): whatever
// has the name already is passed by, never opened, followed or waited on,
// and the file is read and written at offsets through our handle.
#include "platform/file_sync.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

// What already holds the first name when the file is to be made. A careless open goes wrong
// differently for each: it would overwrite a file, write through a link, create the file a
// dangling link points to, or block on a FIFO until the other end is opened.
enum class Planted { File, Folder, DanglingLink, LinkToFile, Fifo };

struct PlantedCase {
  const char* name;
  Planted what;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

// The file type bits of the path itself: lstat does not follow a link, so a link counts as a link
// even when its target is missing. 0 means that nothing could be examined there.
mode_t TypeOf(const fs::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

class NewFileBesidePlanted : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(NewFileBesidePlanted, TakesTheNextNameAndLeavesThePlantedAlone) {
  testsupport::TempDir folder{"lv-new-file"};
  // The links lead into a folder of their own, so a file made by following one cannot be mistaken
  // for one made beside the planted name.
  testsupport::TempDir outside{"lv-new-file-outside"};
  const fs::path first = folder / "Movie 1.avi";
  const fs::path second = folder / "Movie 1 (2).avi";
  const fs::path target = outside / "target.avi";
  switch (GetParam().what) {
    case Planted::File:
      // The temporary stream is closed at the end of the statement, so the text is in the file
      // before the call under test.
      std::ofstream(first) << "theirs";
      break;
    case Planted::Folder:
      fs::create_directory(first);
      break;
    case Planted::DanglingLink:
      fs::create_symlink(target, first);
      break;
    case Planted::LinkToFile:
      std::ofstream(target) << "theirs";
      fs::create_symlink(target, first);
      break;
    case Planted::Fifo:
      ASSERT_EQ(::mkfifo(first.c_str(), 0600), 0);
      break;
  }
  const mode_t plantedType = TypeOf(first);
  int asked = 0;
  // Only the first request gets the planted name. The call must therefore ask again after finding
  // it taken, and end on the second name.
  auto names = [&] { return (++asked == 1 ? first : second).string(); };
  platform::NewFile file;
  std::string problem;
  // Run aside: an open that waited for a FIFO's reader would never return.
  auto made =
      std::async(std::launch::async, [&] { return platform::CreateNewFile(names, file, problem); });
  // The future of std::async waits for its thread when destroyed, so a failure alone would still
  // leave the test hanging. Opening the read end without blocking gives the stuck writer its
  // reader.
  if (made.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the open waits for the FIFO";
    ::close(::open(first.c_str(), O_RDONLY | O_NONBLOCK));  // lets it go
  }
  // The thread uses names, file and problem by reference; get() waits for it to end, so they may
  // be read only from here on.
  ASSERT_EQ(made.get(), 0) << problem;
  EXPECT_EQ(file.Path(), second.string());
  EXPECT_EQ(file.WriteAt(0, "ours", 4), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadFile(second), "ours");
  EXPECT_EQ(TypeOf(first), plantedType) << "the planted name was changed";
  if (GetParam().what == Planted::DanglingLink) {
    EXPECT_FALSE(fs::exists(target)) << "a file was made where the link leads";
  } else if (GetParam().what == Planted::LinkToFile || GetParam().what == Planted::File) {
    EXPECT_EQ(ReadFile(GetParam().what == Planted::File ? first : target), "theirs");
  }
}

INSTANTIATE_TEST_SUITE_P(Names, NewFileBesidePlanted,
                         ::testing::Values(PlantedCase{"File", Planted::File},
                                           PlantedCase{"Folder", Planted::Folder},
                                           PlantedCase{"DanglingLink", Planted::DanglingLink},
                                           PlantedCase{"LinkToFile", Planted::LinkToFile},
                                           PlantedCase{"Fifo", Planted::Fifo}),
                         [](const testing::TestParamInfo<PlantedCase>& info) {
                           // This becomes the end of the test's name, so it must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(NewFile, ReadsWritesAndCutsAtOffsets) {
  testsupport::TempDir folder{"lv-new-file"};
  const std::string name = (folder / "movie.bin").string();
  platform::NewFile file;
  std::string problem;
  ASSERT_EQ(platform::CreateNewFile([&] { return name; }, file, problem), 0) << problem;
  EXPECT_EQ(file.WriteAt(0, "header", 6), 0);
  EXPECT_EQ(file.WriteAt(10, "tail", 4), 0);  // the gap reads as zeros
  EXPECT_EQ(file.WriteAt(0, "HE", 2), 0);     // a rewrite in place
  // The furthest write sets the size, 10 + 4 = 14; rewriting the first two bytes leaves it alone.
  EXPECT_EQ(file.Size(), 14);
  char bytes[16] = {};
  // 16 bytes are asked for but only 14 exist: a read across the end gives the shorter count, not
  // an error.
  EXPECT_EQ(file.ReadAt(0, bytes, sizeof bytes), 14);
  // The length is given because the text holds zeros; without it the string would end after
  // "HEader".
  EXPECT_EQ(std::string(bytes, 14), std::string("HEader\0\0\0\0tail", 14));
  EXPECT_EQ(file.Truncate(6), 0);
  EXPECT_EQ(file.Size(), 6);
  EXPECT_EQ(file.ReadAt(6, bytes, sizeof bytes), 0) << "nothing after the cut";
  EXPECT_EQ(file.Sync(), 0);
  // The handle has one owner: after the move only the new object is open, and it does the closing.
  platform::NewFile moved = std::move(file);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_EQ(moved.Close(), 0);
  EXPECT_EQ(ReadFile(name), "HEader");
}

// No name free: the system's reason; the search ends at an empty name and
// after a hundred taken ones.
TEST(NewFile, SaysWhyNoFileCouldBeMade) {
  testsupport::TempDir folder{"lv-new-file"};
  platform::NewFile file;
  std::string problem;
  EXPECT_EQ(platform::CreateNewFile([&] { return (folder / "missing" / "movie.avi").string(); },
                                    file, problem),
            ENOENT);
  EXPECT_EQ(problem, "No such file or directory");
  const std::string taken = (folder / "taken").string();
  std::ofstream(taken) << "x";
  int asked = 0;
  EXPECT_EQ(platform::CreateNewFile(
                [&] {
                  ++asked;
                  return taken;
                },
                file, problem),
            EEXIST);
  // Each try asks for a name once, so a source that keeps repeating a taken name is asked exactly
  // a hundred times.
  EXPECT_EQ(asked, 100);
  EXPECT_EQ(platform::CreateNewFile([] { return std::string(); }, file, problem), EINVAL);
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
