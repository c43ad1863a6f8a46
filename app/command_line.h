// The program's command line: the toolkit's standard switches and one
// command for the running program (or for the program about to start).
#pragma once

#include <string>

struct ProgramCommandLine {
  // CheckTextModel: the program's own self-check of a text language model
  // (`textModel`), run in a child process before the model is loaded.
  enum class Action { Run, Help, Version, Error, CheckTextModel };
  Action action = Action::Run;
  std::string command;  // "" or a command name such as "record-region"
  bool verbose = false;
  std::string usage;    // the usage text, for Help and Error
  std::string problem;  // Error: what was wrong
  std::string textModel;  // CheckTextModel: the model file's path
};

ProgramCommandLine ParseProgramCommandLine(int argc, char** argv);

// The tray command a command name stands for; 0 when none.
int TrayCommandOf(const std::string& command);
