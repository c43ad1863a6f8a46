#include "platform/log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <stdlib.h>
#include <sys/stat.h>

namespace {

// A private state folder and home for each test; the variables are put back.
class ProgramLog : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("HOME", dir + "/home");
    env.Set("XDG_STATE_HOME", dir + "/state");
  }
  void TearDown() override { platform::CloseLog(); }

  testsupport::TempDir temp{"lumivex-log"};
  const std::string dir = temp.str();
  testsupport::ScopedEnv env;
};

TEST_F(ProgramLog, LivesInTheStateFolderOfTheUser) {
  struct Case {
    const char* xdgStateHome;  // nullptr: unset
    const char* expected;      // below the test's folder
  };
  const Case cases[] = {
      {"/state", "/state/lumivex/talvane.log"},
      {"/state/", "/state/lumivex/talvane.log"},
      {nullptr, "/home/.local/state/lumivex/talvane.log"},
      {"", "/home/.local/state/lumivex/talvane.log"},
      // Relative paths are not state folders.
      {"relative/state", "/home/.local/state/lumivex/talvane.log"},
  };
  for (const Case& c : cases) {
    if (!c.xdgStateHome)
      unsetenv("XDG_STATE_HOME");
    else if (c.xdgStateHome[0] == '/')
      setenv("XDG_STATE_HOME", (dir + c.xdgStateHome).c_str(), 1);
    else
      setenv("XDG_STATE_HOME", c.xdgStateHome, 1);
    SCOPED_TRACE(c.xdgStateHome ? c.xdgStateHome : "(unset)");
    EXPECT_EQ(platform::LogFilePath(), dir + c.expected);
    ASSERT_TRUE(platform::OpenLog());
    platform::LogLine("opened");
    EXPECT_NE(testsupport::ReadFile(dir + c.expected).find("opened\n"), std::string::npos);
  }
}

// Long lines from two threads at once: every line in the file is one whole
// line of one thread, and none is lost.
TEST_F(ProgramLog, LinesOfTwoThreadsStayWhole) {
  ASSERT_TRUE(platform::OpenLog());
  const std::string a(700, 'a');
  const std::string b(900, 'b');
  const int perThread = 300;  // well below the size limit together
  std::thread first([&] {
    for (int i = 0; i < perThread; ++i) platform::LogLine(a);
  });
  std::thread second([&] {
    for (int i = 0; i < perThread; ++i) platform::LogLine(b + "\n");
  });
  first.join();
  second.join();
  std::istringstream lines(testsupport::ReadFile(platform::LogFilePath()));
  std::string line;
  int as = 0, bs = 0;
  while (std::getline(lines, line)) {
    // "YYYY-MM-DD HH:MM:SS.mmm " in front of each line.
    ASSERT_GT(line.size(), 24u) << line;
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[23], ' ');
    std::string text = line.substr(24);
    if (text == a)
      ++as;
    else if (text == b)
      ++bs;
    else
      ADD_FAILURE() << "a mixed line: " << text.substr(0, 80);
  }
  EXPECT_EQ(as, perThread);
  EXPECT_EQ(bs, perThread);
}

// A log grown over the limit is set aside at the next start, and while the
// program runs, so that a report never has to carry an endless file.
TEST_F(ProgramLog, OversizedLogIsSetAside) {
  const std::string path = platform::LogFilePath();
  ASSERT_TRUE(platform::OpenLog());
  platform::CloseLog();
  {
    std::ofstream old(path, std::ios::binary);
    old << "old start\n" << std::string(platform::kLogSizeLimit, 'x') << "\n";
  }
  ASSERT_TRUE(platform::OpenLog());
  platform::LogLine("new start");
  EXPECT_EQ(testsupport::ReadFile(path).find("old start"), std::string::npos);
  EXPECT_NE(testsupport::ReadFile(path).find("new start\n"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(path + ".1").rfind("old start\n", 0), 0u);

  const std::string line(1000, 'y');
  for (int i = 0; i < 1100; ++i) platform::LogLine(line);
  platform::LogLine("after the limit");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_LT(info.st_size, platform::kLogSizeLimit);
  EXPECT_NE(testsupport::ReadFile(path).find("after the limit\n"), std::string::npos);
  EXPECT_NE(testsupport::ReadFile(path + ".1").find("new start\n"), std::string::npos);
}

}  // namespace
