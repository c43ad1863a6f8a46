// The program's command line: the commands (--capture-text among them),
// --delay with the capture commands only, the text a later start hands to
// the running program, and --check-text-model, the self-check the program
// starts itself with, kept out of the usage text.
#include "app/command_line.h"

#include "tray/tray_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lays the words out as main gets them, with a program name in front so that a test lists only its
// own words. The pointers lead into words, which ends with this call, so they are good only while
// ParseProgramCommandLine runs.
ProgramCommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "talvane");
  std::vector<char*> argv;
  // Pointers are taken after the insert, which may move the strings, and by reference, so that
  // they lead to the strings in words and not to a copy that ends with each turn.
  for (std::string& word : words) argv.push_back(word.data());
  // The null closes argv as in a real main but is not counted: one word gives argc 2 and three
  // pointers.
  argv.push_back(nullptr);
  return ParseProgramCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLine, CaptureTextIsACommandForTheRunningProgram) {
  const ProgramCommandLine line = Parse({"--capture-text"});
  EXPECT_EQ(line.action, ProgramCommandLine::Action::Run);
  EXPECT_EQ(line.command, "capture-text");
  EXPECT_EQ(TrayCommandOf(line.command), ID_CAPTURE_TEXT);
  EXPECT_NE(line.usage.find("--capture-text"), std::string::npos);
  // Each of the two is a command by itself; together they are an error, as one start carries one
  // command.
  EXPECT_EQ(Parse({"--capture-text", "--capture-region"}).action, ProgramCommandLine::Action::Error);
}

TEST(CommandLine, TheModelSelfCheckTakesItsFileAndIsNotInTheUsage) {
  const ProgramCommandLine line = Parse({"--check-text-model", "/tmp/models/eng.traineddata"});
  EXPECT_EQ(line.action, ProgramCommandLine::Action::CheckTextModel);
  EXPECT_EQ(line.textModel, "/tmp/models/eng.traineddata");
  // The usage text is filled in on a good parse too, so its content can be searched here.
  EXPECT_EQ(line.usage.find("check-text-model"), std::string::npos) << line.usage;
  EXPECT_EQ(Parse({"--check-text-model"}).action, ProgramCommandLine::Action::Error);
}

// Each row is parsed afresh. The rows hold both ends of the delay's range, 0 and 60, values just
// outside it, and a delay with a recording or with no command at all.
TEST(CommandLine, LastRegionCommandsAndTheDelay) {
  const struct {
    std::vector<std::string> words;
    ProgramCommandLine::Action action;
    const char* command;
    int delay;  // -1: none
  } cases[] = {
      {{"--capture-last-region"}, ProgramCommandLine::Action::Run, "capture-last-region", -1},
      {{"--record-last-region"}, ProgramCommandLine::Action::Run, "record-last-region", -1},
      {{"--capture-region", "--delay", "5"}, ProgramCommandLine::Action::Run, "capture-region", 5},
      {{"--delay=0", "--capture-screen"}, ProgramCommandLine::Action::Run, "capture-screen", 0},
      {{"--capture-last-region", "--delay", "60"},
       ProgramCommandLine::Action::Run,
       "capture-last-region",
       60},
      {{"--capture-window", "--delay", "61"}, ProgramCommandLine::Action::Error, "", -1},
      {{"--capture-window", "--delay", "-1"}, ProgramCommandLine::Action::Error, "", -1},
      {{"--capture-window", "--delay", "2.5"}, ProgramCommandLine::Action::Error, "", -1},
      {{"--record-region", "--delay", "3"}, ProgramCommandLine::Action::Error, "", -1},
      {{"--delay", "3"}, ProgramCommandLine::Action::Error, "", -1},
      {{"--capture-screen", "--capture-last-region"}, ProgramCommandLine::Action::Error, "", -1},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += w + " ";
    const ProgramCommandLine line = Parse(c.words);
    EXPECT_EQ(int(line.action), int(c.action)) << shown << line.problem;
    // An error row needs only some text in problem; its command and delay columns are fillers and
    // are not compared.
    if (c.action != ProgramCommandLine::Action::Run) {
      EXPECT_FALSE(line.problem.empty()) << shown;
      continue;
    }
    EXPECT_EQ(line.command, c.command) << shown;
    // A missing delay reads as -1, which keeps it apart from the 0 that --delay=0 gives.
    EXPECT_EQ(line.delaySeconds.value_or(-1), c.delay) << shown;
  }
  EXPECT_EQ(TrayCommandOf("capture-last-region"), ID_CAPTURE_LAST_REGION);
  EXPECT_EQ(TrayCommandOf("record-last-region"), ID_RECORD_LAST_REGION);
}

// A later start's command reaches the running program whole, delay and all;
// a text it does not know (another version's) is refused, never half run.
TEST(CommandLine, ForwardedTextCarriesTheDelay) {
  ProgramCommandLine line = Parse({"--capture-region", "--delay", "4"});
  EXPECT_EQ(ForwardedCommandText(line), "capture-region --delay 4");
  ForwardedCommand back = ParseForwardedCommand(ForwardedCommandText(line));
  EXPECT_TRUE(back.known);
  EXPECT_EQ(back.trayCommand, ID_CAPTURE_REGION);
  EXPECT_EQ(back.delaySeconds.value_or(-1), 4);

  // Without a delay the text must come back with none, not with 0.
  back = ParseForwardedCommand(ForwardedCommandText(Parse({"--stop"})));
  EXPECT_TRUE(back.known);
  EXPECT_EQ(back.trayCommand, ID_STOP_RECORD);
  EXPECT_FALSE(back.delaySeconds);

  // An empty text is known and has tray command 0. An unknown text has 0 as well, so only known
  // tells the two apart.
  back = ParseForwardedCommand("");
  EXPECT_TRUE(back.known);
  EXPECT_EQ(back.trayCommand, 0) << "a plain start";

  // The file of --edit goes after a line break, whatever it holds.
  line = Parse({"--edit", "/tmp/a b/--delay 3\nx.png"});
  EXPECT_EQ(line.command, "edit");
  back = ParseForwardedCommand(ForwardedCommandText(line));
  EXPECT_TRUE(back.known);
  EXPECT_EQ(back.trayCommand, ID_EDIT_PICTURE);
  // The file as the command line made it whole (on Windows a path on a drive).
  EXPECT_EQ(back.file, line.file);
  // Only the end of the path is compared, since its start may differ by platform. The separator is
  // taken from the parsed path itself.
  const std::string end = std::string("a b") +
                          (line.file.find('\\') != std::string::npos ? "\\" : "/") +
                          "--delay 3\nx.png";
  // Without this check a shorter path would make the unsigned subtraction below wrap around.
  ASSERT_GE(line.file.size(), end.size());
  EXPECT_EQ(line.file.substr(line.file.size() - end.size()), end);
  // The "--delay 3" in the file's name must stay part of the name.
  EXPECT_FALSE(back.delaySeconds);

  // Refused here are a delay that is no number, one on a recording, one above 60, an unknown name,
  // a trailing space, edit without a file and a file after a command that takes none.
  for (const char* text : {"capture-region --delay x", "record-screen --delay 3",
                           "capture-region --delay 99", "no-such-command", "stop ", "edit",
                           "stop\n/tmp/x.png"}) {
    back = ParseForwardedCommand(text);
    EXPECT_FALSE(back.known) << text;
    EXPECT_EQ(back.trayCommand, 0) << text;
  }
}

}  // namespace
