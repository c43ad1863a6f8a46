// The program's own options: --capture-text is a command for the running
// program like the others; --check-text-model is the self-check the
// program starts itself with, kept out of the usage text.
#include "app/command_line.h"

#include "tray/tray_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ProgramCommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "talvane");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return ParseProgramCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLine, CaptureTextIsACommandForTheRunningProgram) {
  const ProgramCommandLine line = Parse({"--capture-text"});
  EXPECT_EQ(line.action, ProgramCommandLine::Action::Run);
  EXPECT_EQ(line.command, "capture-text");
  EXPECT_EQ(TrayCommandOf(line.command), ID_CAPTURE_TEXT);
  EXPECT_NE(line.usage.find("--capture-text"), std::string::npos);
  EXPECT_EQ(Parse({"--capture-text", "--capture-region"}).action, ProgramCommandLine::Action::Error);
}

TEST(CommandLine, TheModelSelfCheckTakesItsFileAndIsNotInTheUsage) {
  const ProgramCommandLine line = Parse({"--check-text-model", "/tmp/models/eng.traineddata"});
  EXPECT_EQ(line.action, ProgramCommandLine::Action::CheckTextModel);
  EXPECT_EQ(line.textModel, "/tmp/models/eng.traineddata");
  EXPECT_EQ(line.usage.find("check-text-model"), std::string::npos) << line.usage;
  EXPECT_EQ(Parse({"--check-text-model"}).action, ProgramCommandLine::Action::Error);
}

}  // namespace
