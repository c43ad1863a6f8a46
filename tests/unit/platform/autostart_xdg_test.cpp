#include "platform/autostart.h"
#include "platform/posix/autostart_xdg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform::xdg;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads a desktop entry the way launchers do: one [Desktop Entry] group of
// Key=Value lines. Fails the test on anything else.
std::map<std::string, std::string> ParseEntry(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "[Desktop Entry]");
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    EXPECT_NE(eq, std::string::npos) << line;
    if (eq == std::string::npos) continue;
    EXPECT_TRUE(keys.emplace(line.substr(0, eq), line.substr(eq + 1)).second)
        << "duplicate " << line;
  }
  return keys;
}

// Undoes the key-file string escapes, then the Exec quoting, giving the argument vector.
std::vector<std::string> ExecArguments(const std::string& value) {
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> args;
  std::string current;
  bool quoted = false, any = false;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      current += unescaped[++i];
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      current += '%';
      ++i;
    } else if (!quoted && c == ' ') {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  EXPECT_FALSE(quoted) << value;
  if (any) args.push_back(current);
  return args;
}

class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lv-autostart-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = AutostartFilePath(wxString::FromUTF8((dir_ / "config" / "autostart").c_str()));
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path File() const { return fs::path(path_.utf8_str().data()); }

  fs::path dir_;
  wxString path_;
};

TEST_F(Autostart, FileNameInStartupFolder) {
  EXPECT_EQ(AutostartFilePath("/h/.config/autostart"),
            "/h/.config/autostart/Lumivex Screen Recorder.desktop");
}

TEST_F(Autostart, TickedCreatesAValidEntryClearedRemovesIt) {
  EXPECT_TRUE(UpdateAutostart(true, path_, "/opt/lv/talvane", "/opt/lv"));
  ASSERT_TRUE(fs::exists(File()));
  auto keys = ParseEntry(ReadFile(File()));
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Name"], "Lumivex Screen Recorder");
  EXPECT_EQ(ExecArguments(keys["Exec"]), std::vector<std::string>{"/opt/lv/talvane"});
  EXPECT_EQ(keys["Path"], "/opt/lv");

  EXPECT_TRUE(UpdateAutostart(false, path_, "/opt/lv/talvane", "/opt/lv"));
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_TRUE(
      UpdateAutostart(false, path_, "/opt/lv/talvane", "/opt/lv"));  // nothing to remove: no harm
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(Autostart, ExistingEntryIsNeverOverwritten) {
  fs::create_directories(File().parent_path());
  std::ofstream(File()) << "[Desktop Entry]\nExec=elsewhere\n";
  EXPECT_TRUE(UpdateAutostart(true, path_, "/opt/lv/talvane", "/opt/lv"));  // it starts already
  EXPECT_FALSE(CreateAutostartEntry(path_, "/opt/lv/talvane", "/opt/lv"));
  EXPECT_EQ(ReadFile(File()), "[Desktop Entry]\nExec=elsewhere\n");
}

// The interface finds the entry in $XDG_CONFIG_HOME/autostart and writes the
// running program into it.
TEST_F(Autostart, SessionStartFollowsTheConfigFolder) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  EXPECT_FALSE(platform::StartsWithSession());
  EXPECT_TRUE(platform::SetStartWithSession(true, "/opt/lv"));
  EXPECT_TRUE(platform::StartsWithSession());
  ASSERT_TRUE(fs::exists(File()));
  auto keys = ParseEntry(ReadFile(File()));
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(ExecArguments(keys["Exec"]), std::vector<std::string>{self});
  EXPECT_EQ(keys["Path"], "/opt/lv");
  EXPECT_TRUE(platform::SetStartWithSession(false, "/opt/lv"));
  EXPECT_FALSE(platform::StartsWithSession());
  EXPECT_FALSE(fs::exists(File()));
  if (saved) {
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

TEST(ExecQuoting, AwkwardProgramPathsSurviveAsOneArgument) {
  const char* paths[] = {"/my apps/lv/talvane", "/a$HOME/`x`/\"q\"/talvane", "/back\\slash/talvane",
                         "/100%/talvane", "/tab\there/talvane"};
  for (const char* path : paths) {
    const wxString entry = AutostartEntryText(wxString::FromUTF8(path), "/base dir");
    auto keys = ParseEntry(entry.utf8_str().data());
    EXPECT_EQ(ExecArguments(keys["Exec"]), std::vector<std::string>{path}) << keys["Exec"];
  }
  EXPECT_EQ(QuoteExecArgument("/b\\s"), "\"/b\\\\\\\\s\"");  // a literal backslash is four
}

}  // namespace
