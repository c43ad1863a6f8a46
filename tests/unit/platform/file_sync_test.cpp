#include "platform/file_sync.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

void WriteFile(const fs::path& path, const std::string& bytes, unsigned mode = 0644) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, static_cast<fs::perms>(mode));
}

unsigned ModeOf(const fs::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every name in the folder, hidden ones included.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A private folder; the umask is put back after each test.
class FileWrites : public ::testing::Test {
 protected:
  void SetUp() override { savedUmask = ::umask(022); }
  void TearDown() override { ::umask(savedUmask); }

  // Names the way snapshots are named: "shot.png", then "shot (2).png", ...
  // the first that nothing has.
  std::string FreeName() const {
    std::string name = (dir / "shot.png").string();
    for (int n = 2; platform::NameTaken(name); ++n)
      name = (dir / ("shot (" + std::to_string(n) + ").png")).string();
    return name;
  }

  testsupport::TempDir temp{"lv-file-sync"};
  const fs::path dir = temp.path();
  mode_t savedUmask = 022;
};

// Someone who can write to the folder plants links where a temporary file
// could be expected; whatever they lead to stays as it was.
TEST_F(FileWrites, PlantedLinksAreNeverFollowed) {
  const fs::path victim = dir / "victim";
  const char* planted[] = {"config.plist.tmp", ".config.plist.tmp", "shot.png.tmp",
                           ".shot.png.tmp"};
  for (int replace = 0; replace < 2; ++replace) {
    SCOPED_TRACE(replace ? "replace" : "new file");
    fs::remove_all(dir);
    fs::create_directory(dir);
    WriteFile(victim, "precious", 0640);
    for (const char* name : planted) fs::create_symlink(victim, dir / name);
    const std::set<std::string> before = Names(dir);
    std::string written, problem;
    if (replace) {
      written = (dir / "config.plist").string();
      ASSERT_TRUE(platform::ReplaceFileAtomically(written, "new", 3, 0600, problem)) << problem;
    } else {
      ASSERT_TRUE(
          platform::WriteNewFileAtomically([&] { return FreeName(); }, "new", 3, written, problem))
          << problem;
    }
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(ModeOf(victim), 0640u);
    for (const char* name : planted) {
      EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
      EXPECT_EQ(fs::read_symlink(dir / name), victim) << name;
    }
    EXPECT_FALSE(fs::is_symlink(written));
    EXPECT_EQ(ReadFile(written), "new");
    std::set<std::string> expected = before;
    expected.insert(fs::path(written).filename().string());
    EXPECT_EQ(Names(dir), expected);  // no temporary file is left either
  }
}

TEST_F(FileWrites, ReplacedFileNeverAllowsMoreThanAsked) {
  const struct {
    mode_t umask;
    unsigned existing;  // 0: no file yet
    unsigned mode;
    unsigned expected;
  } cases[] = {
      {022, 0, 0600, 0600},    {077, 0, 0600, 0600},     {022, 0644, 0600, 0600},
      {022, 0666, 0600, 0600}, {022, 0400, 0600, 0400},  {022, 0640, 0666, 0640},
      {002, 0, 0666, 0664},    {022, 04755, 0600, 0600},
  };
  const fs::path target = dir / "config.plist";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << ", existing "
                                    << c.existing << ", mode " << c.mode);
    fs::remove(target);
    if (c.existing) WriteFile(target, "old", c.existing);
    ::umask(c.umask);
    std::string problem;
    ASSERT_TRUE(platform::ReplaceFileAtomically(target.string(), "new", 3, c.mode, problem))
        << problem;
    EXPECT_EQ(ModeOf(target), c.expected) << std::oct << ModeOf(target);
    EXPECT_EQ(ReadFile(target), "new");
  }
}

// A new file is made like any other file of the user's: the umask decides.
TEST_F(FileWrites, NewFileFollowsTheUmask) {
  for (mode_t mask : {022, 077, 002, 027}) {
    ::umask(mask);
    std::string written, problem;
    ASSERT_TRUE(
        platform::WriteNewFileAtomically([&] { return FreeName(); }, "x", 1, written, problem))
        << problem;
    EXPECT_EQ(ModeOf(written), 0666u & ~mask) << "umask " << std::oct << mask;
  }
}

// Writers that choose the same name at the same time (two snapshots in one
// second) each get a file of their own, whole.
TEST_F(FileWrites, WritersOfOneNameGetAFileEach) {
  constexpr int kWriters = 8;
  std::vector<std::string> contents, written(kWriters);
  for (int i = 0; i < kWriters; ++i) contents.push_back(std::string(1 << 20, char('a' + i)));
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      std::string problem;
      EXPECT_TRUE(platform::WriteNewFileAtomically([&] { return FreeName(); }, contents[i].data(),
                                                   contents[i].size(), written[i], problem))
          << problem;
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), size_t(kWriters));
  for (int i = 0; i < kWriters; ++i) EXPECT_EQ(ReadFile(written[i]), contents[i]) << written[i];
  EXPECT_EQ(Names(dir).size(), size_t(kWriters));
}

// The name was free when chosen and is taken when the file is to get it:
// whatever took it stays, and the file takes the next free name.
TEST_F(FileWrites, NameTakenMeanwhileIsLeftAlone) {
  const fs::path victim = dir / "victim", first = dir / "shot.png";
  const char* kinds[] = {"file", "link", "broken link", "folder"};
  for (const std::string kind : kinds) {
    SCOPED_TRACE(kind);
    fs::remove_all(first);
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path() != victim) fs::remove_all(entry.path());
    WriteFile(victim, "precious", 0640);
    if (kind == "file") WriteFile(first, "other", 0644);
    if (kind == "link") fs::create_symlink(victim, first);
    if (kind == "broken link") fs::create_symlink(dir / "nowhere", first);
    if (kind == "folder") fs::create_directory(first);
    bool asked = false;
    auto stale = [&] {  // the first answer was given before the name was taken
      if (asked) return FreeName();
      asked = true;
      return first.string();
    };
    std::string written, problem;
    ASSERT_TRUE(platform::WriteNewFileAtomically(stale, "new", 3, written, problem)) << problem;
    EXPECT_EQ(written, (dir / "shot (2).png").string());
    EXPECT_EQ(ReadFile(written), "new");
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(fs::is_symlink(first), kind == "link" || kind == "broken link");
    EXPECT_EQ(fs::is_directory(fs::symlink_status(first)), kind == "folder");
    if (kind == "file") {
      EXPECT_EQ(ReadFile(first), "other");
    }
    EXPECT_EQ(Names(dir).size(), 3u);
  }
}

// A save through links replaces a regular file of the user's, or makes one,
// in a folder of the user's, and leaves the link a link.
TEST_F(FileWrites, SaveThroughLinksReplacesTheUsersOwnFile) {
  fs::create_directories(dir / "dotfiles");
  WriteFile(dir / "dotfiles" / "lv.plist", "old");
  const struct {
    const char* name;
    fs::path holds;  // what the link holds
    fs::path file;   // where the bytes land
  } cases[] = {
      {"existing file", "dotfiles/lv.plist", dir / "dotfiles" / "lv.plist"},
      {"no file yet", "dotfiles/new.plist", dir / "dotfiles" / "new.plist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = dir / "config.plist";
    fs::remove(link);
    fs::create_symlink(c.holds, link);
    platform::LinkEnd end;
    std::string problem;
    ASSERT_TRUE(platform::ReplaceThroughLinks(link.string(), "new", 3, 0600, end, problem))
        << problem;
    EXPECT_EQ(end.path, c.file.string());
    EXPECT_TRUE(end.linked);
    EXPECT_EQ(ReadFile(c.file), "new");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  }
}

// Through a link, a device, a FIFO and another user's file or folder are
// never replaced (a save used to rename its file over /dev/zero): the save
// says why and leaves them, and their folders, as they were.
TEST_F(FileWrites, SaveThroughLinksLeavesWhatIsNotTheUsersFile) {
  using testsupport::ForbiddenTarget;
  const struct {
    const char* name;
    ForbiddenTarget kind;
    fs::path target;   // made as `kind` says
    fs::path through;  // the link's end as the link names it
    const char* refusal;
  } cases[] = {
      {"device", ForbiddenTarget::Device, dir / "a" / "zero", dir / "a" / "zero",
       "which is a device"},
      {"FIFO", ForbiddenTarget::Fifo, dir / "b" / "fifo", dir / "b" / "fifo",
       "which is a named pipe"},
      {"another user's file", ForbiddenTarget::OthersFile, dir / "c" / "their.plist",
       dir / "c" / "their.plist", "which belongs to another user"},
      {"another user's folder", ForbiddenTarget::OthersFolder, dir / "d" / "lv.plist",
       dir / "d" / "lv.plist", "whose folder belongs to another user"},
      // The folder is reached through a link of its own.
      {"another user's folder, linked", ForbiddenTarget::OthersFolder, dir / "e" / "lv.plist",
       dir / "e-link" / "lv.plist", "whose folder belongs to another user"},
  };
  fs::create_directories(dir / "links");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(c.target.parent_path());
    if (c.through.parent_path() != c.target.parent_path())
      fs::create_directory_symlink(c.target.parent_path(), c.through.parent_path());
    ASSERT_TRUE(testsupport::MakeForbiddenTarget(c.kind, c.target));
    const testsupport::NodeState before = testsupport::StateOf(c.target);
    const std::set<std::string> namesBefore = Names(c.target.parent_path());
    const fs::path link = dir / "links" / "config.plist";
    fs::remove(link);
    fs::create_symlink(c.through, link);

    EXPECT_EQ(platform::RefusalAtLinkEnd(c.through.string()), c.refusal);
    platform::LinkEnd end;
    std::string problem;
    EXPECT_FALSE(platform::ReplaceThroughLinks(link.string(), "new", 3, 0600, end, problem));
    EXPECT_EQ(end.path, c.through.string());
    EXPECT_EQ(end.refusal, c.refusal);
    EXPECT_EQ(problem, c.refusal);
    EXPECT_TRUE(testsupport::StateOf(c.target) == before) << "replaced";
    EXPECT_EQ(Names(c.target.parent_path()), namesBefore);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  }
}

// A write that fails says why in the system's words, leaves what was there
// and no temporary file.
TEST_F(FileWrites, FailureTellsWhyAndLeavesNothing) {
  fs::create_directory(dir / "folder");
  WriteFile(dir / "shot.png", "old");
  const struct {
    const char* name;
    bool replace;
    fs::path target;
    const char* problem;
  } cases[] = {
      {"replacing a folder", true, dir / "folder", "Is a directory"},
      {"replacing in a missing folder", true, dir / "missing" / "config.plist",
       "No such file or directory"},
      {"new file in a missing folder", false, dir / "missing" / "shot.png",
       "No such file or directory"},
      {"new file whose every name is taken", false, dir / "shot.png", "File exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::set<std::string> before = Names(dir);
    std::string written, problem;
    const bool ok =
        c.replace ? platform::ReplaceFileAtomically(c.target.string(), "new", 3, 0600, problem)
                  : platform::WriteNewFileAtomically([&] { return c.target.string(); }, "new", 3,
                                                     written, problem);
    EXPECT_FALSE(ok);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(Names(dir), before);
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(ReadFile(dir / "shot.png"), "old");
  }
}

}  // namespace
