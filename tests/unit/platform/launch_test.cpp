/*
 * Starts real programs through StartProgramOnFile and OpenWithDefaultHandler and checks the
 * LaunchResult that comes back. Each test gets its own temporary folder, and those that depend on
 * the search path point PATH at that folder alone. A failed start has to name the program, if the
 * command holds one, and give a reason. A successful start is followed until the file it makes
 * appears and its process is gone.
 */
#include "platform/desktop.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private folder for the programs and files of one test.
class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests put their own programs first in the search path.
    const char* path = std::getenv("PATH");
    env.Set("PATH", path ? path : "");
  }

  // The stream is a temporary, so the file is closed by the end of that statement. chmod then sets
  // the mode exactly, because the umask does not apply to it and a stream creates files without
  // execute permission.
  std::string WriteFile(const std::string& name, const std::string& text, mode_t mode) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
  }

  // temp must stay declared above dir, since members are initialised in declaration order and dir
  // reads from temp.
  testsupport::TempDir temp{"lumivex-launch"};
  const std::string dir = temp.str();
  testsupport::ScopedEnv env;
};

// polls for at most five seconds
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 100; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST_F(Launch, ProgramThatCannotStartSaysWhy) {
  const std::string plain = WriteFile("plain", "not a program\n", 0644);
  // Split in two because E is a hex digit and would otherwise be read as part of the \x7f escape.
  const std::string noFormat = WriteFile("noformat",
                                         "\x7f"
                                         "ELF but not really",
                                         0755);
  struct Case {
    std::string command;
    std::string program;
    std::string error;
  };
  // The reported program has its quotes and options removed: the second command is reported as
  // /nowhere/lumivex-player.
  const Case cases[] = {
      {"lumivex-no-such-program", "lumivex-no-such-program", "No such file or directory"},
      {"/nowhere/lumivex-player --fullscreen", "/nowhere/lumivex-player",
       "No such file or directory"},
      {plain, plain, "Permission denied"},
      {"\"" + dir + "\"", dir, "Permission denied"},  // a folder
      {noFormat, noFormat, "Exec format error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const platform::LaunchResult result =
        platform::StartProgramOnFile(c.command, dir + "/movie.mp4");
    EXPECT_FALSE(result.Started());
    EXPECT_EQ(result.processId, 0);
    EXPECT_EQ(result.program.ToStdString(), c.program);
    EXPECT_EQ(result.error.ToStdString(), c.error);
  }
}

// A name looked up on PATH that finds only a file without execute permission.
TEST_F(Launch, NonExecutableFileOnPathIsReported) {
  WriteFile("lumivex-painter", "#!/bin/sh\nexit 0\n", 0644);
  setenv("PATH", dir.c_str(), 1);
  const platform::LaunchResult result = platform::StartProgramOnFile("lumivex-painter", "x.bmp");
  EXPECT_FALSE(result.Started());
  EXPECT_EQ(result.program, "lumivex-painter");
  EXPECT_EQ(result.error, "Permission denied");
}

TEST_F(Launch, NoProgramSet) {
  // Nothing, blanks only and an empty pair of quotes all count as no program, yet the error text
  // must still be filled.
  for (const char* command : {"", "   ", "\"\""}) {
    SCOPED_TRACE(command);
    const platform::LaunchResult result = platform::StartProgramOnFile(command, "x.bmp");
    EXPECT_FALSE(result.Started());
    EXPECT_TRUE(result.program.empty());
    EXPECT_FALSE(result.error.empty());
  }
}

// The file reaches the program as one argument, whatever it holds: no shell
// ever reads it. The program's exit leaves nothing behind.
TEST_F(Launch, StartsWithTheFileAsOneArgument) {
  const std::string target = dir + "/Snapshot - 1 \"a\" $HOME;`x` & b.bmp";
  const platform::LaunchResult result = platform::StartProgramOnFile("\"/usr/bin/touch\"", target);
  ASSERT_TRUE(result.Started()) << result.error;
  EXPECT_TRUE(result.error.empty());
  EXPECT_TRUE(Eventually([&] { return Exists(target); }));
  const std::string proc = "/proc/" + std::to_string(result.processId);
  // A process that ended but was not waited for keeps its /proc entry, so the entry going away
  // shows that the child was reaped.
  EXPECT_TRUE(Eventually([&] { return !Exists(proc); })) << "the ended program stays as " << proc;
}

TEST_F(Launch, DefaultHandlerMissingIsReported) {
  setenv("PATH", dir.c_str(), 1);  // an empty folder: no xdg-open on it
  const platform::LaunchResult result = platform::OpenWithDefaultHandler(dir);
  EXPECT_FALSE(result.Started());
  EXPECT_EQ(result.program, "xdg-open");
  EXPECT_EQ(result.error, "No such file or directory");
}

}  // namespace
