#include "platform/posix/autostart_xdg.h"
#include "platform/autostart.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace platform::xdg;

using testsupport::ReadFile;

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
    const wxString autostart = Utf8(dir_ / "config" / "autostart");
    target_ = {AutostartFilePath(autostart), LaunchLinkFolder(autostart), "/opt/lv/talvane",
               "/opt/lv"};
  }
  static wxString Utf8(const fs::path& path) { return wxString::FromUTF8(path.c_str()); }
  fs::path File() const { return fs::path(target_.entryPath.utf8_str().data()); }
  fs::path Links() const { return fs::path(target_.linkFolder.utf8_str().data()); }

  testsupport::TempDir temp_{"lv-autostart"};
  const fs::path dir_ = temp_.path();
  testsupport::ScopedEnv env_;
  AutostartTarget target_;
};

// The program and the working folder the entry names, through their links.
struct Started {
  std::string program, folder;
};

Started WhatTheEntryStarts(const std::map<std::string, std::string>& keys) {
  const std::vector<std::string> exec = ExecArguments(keys.at("Exec"));
  EXPECT_EQ(exec.size(), 1u) << keys.at("Exec");
  if (exec.empty()) return {};
  return {fs::read_symlink(exec[0]).string(), fs::read_symlink(keys.at("Path")).string()};
}

TEST_F(Autostart, FileNameInStartupFolder) {
  EXPECT_EQ(AutostartFilePath("/h/.config/autostart"),
            "/h/.config/autostart/Lumivex Screen Recorder.desktop");
  EXPECT_EQ(LaunchLinkFolder("/h/.config/autostart"), "/h/.config/lumivex");
}

TEST_F(Autostart, TickedCreatesAValidEntryClearedRemovesIt) {
  EXPECT_TRUE(UpdateAutostart(true, target_));
  ASSERT_TRUE(fs::exists(File()));
  auto keys = ParseEntry(ReadFile(File()));
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Version"], "1.0");
  EXPECT_EQ(keys["Name"], "Lumivex Screen Recorder");
  EXPECT_EQ(ExecArguments(keys["Exec"]), std::vector<std::string>{(Links() / "talvane").string()});
  EXPECT_EQ(keys["Path"], (Links() / "base").string());
  const Started started = WhatTheEntryStarts(keys);
  EXPECT_EQ(started.program, "/opt/lv/talvane");
  EXPECT_EQ(started.folder, "/opt/lv");

  EXPECT_TRUE(UpdateAutostart(false, target_));
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_FALSE(fs::exists(Links()));
  EXPECT_TRUE(UpdateAutostart(false, target_));  // nothing to remove: no harm
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(Autostart, ExistingEntryIsNeverOverwritten) {
  fs::create_directories(File().parent_path());
  std::ofstream(File()) << "[Desktop Entry]\nExec=elsewhere\n";
  EXPECT_TRUE(UpdateAutostart(true, target_));  // it starts already
  EXPECT_FALSE(CreateAutostartEntry(target_));
  EXPECT_EQ(ReadFile(File()), "[Desktop Entry]\nExec=elsewhere\n");
  EXPECT_FALSE(fs::exists(Links()));
}

// The interface finds the entry in $XDG_CONFIG_HOME/autostart and makes it
// start the running program.
TEST_F(Autostart, SessionStartFollowsTheConfigFolder) {
  env_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
  EXPECT_FALSE(platform::StartsWithSession());
  EXPECT_TRUE(platform::SetStartWithSession(true, "/opt/lv"));
  EXPECT_TRUE(platform::StartsWithSession());
  ASSERT_TRUE(fs::exists(File()));
  const Started started = WhatTheEntryStarts(ParseEntry(ReadFile(File())));
  EXPECT_EQ(started.program, fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(started.folder, "/opt/lv");
  EXPECT_TRUE(platform::SetStartWithSession(false, "/opt/lv"));
  EXPECT_FALSE(platform::StartsWithSession());
  EXPECT_FALSE(fs::exists(File()));
}

// Runs a program (looked up on PATH) with `args` and waits for it; its
// output and errors go to `output`. The exit status, or -1.
int RunTool(const std::vector<std::string>& args, const fs::path& output) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// polls for at most ten seconds
bool Eventually(const fs::path& file) {
  for (int i = 0; i < 200 && !fs::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(file);
}

// The program may sit in a folder of any name: the entry passes the
// validator, and the launchers of the desktops (GLib's, as GNOME, Xfce and
// others start autostart entries, and dex, as window managers without a
// session manager do) start it in that folder with no arguments. The
// program here is a stand-in that writes down where it runs and how many
// arguments it got.
TEST_F(Autostart, EveryLauncherStartsTheProgramInItsFolderWhateverItsName) {
  const char* names[] = {"plain", "with space", "100%u and %%", "say \"hi\"",
                         "it's",  "$HOME `id`", "back\\slash",  "ünïcødé 写真"};
  const fs::path ran = dir_ / "ran";
  const fs::path said = dir_ / "said";
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const fs::path base = dir_ / "bases" / name;
    fs::create_directories(base);
    std::ofstream(base / "talvane")
        << "#!/bin/sh\n{ pwd -P; echo \"$#\"; } > '" << ran.string() << ".part' && mv '"
        << ran.string() << ".part' '" << ran.string() << "'\n";
    fs::permissions(base / "talvane", fs::perms::owner_all);
    target_.program = Utf8(base / "talvane");
    target_.workingFolder = Utf8(base);
    ASSERT_TRUE(UpdateAutostart(true, target_));

    EXPECT_EQ(RunTool({"desktop-file-validate", File().string()}, said), 0) << ReadFile(said);
    const std::vector<std::vector<std::string>> launchers = {{"gio", "launch", File().string()},
                                                             {"dex", File().string()}};
    for (const std::vector<std::string>& launcher : launchers) {
      SCOPED_TRACE(launcher[0]);
      fs::remove(ran);
      EXPECT_EQ(RunTool(launcher, said), 0) << ReadFile(said);
      if (!Eventually(ran)) {
        ADD_FAILURE() << "nothing started; the launcher said: " << ReadFile(said);
        continue;
      }
      EXPECT_EQ(ReadFile(ran), base.string() + "\n0\n");
    }
    EXPECT_TRUE(UpdateAutostart(false, target_));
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
