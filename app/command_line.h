// The program's command line: the toolkit's standard switches and one
// command for the running program (or for the program about to start).
#pragma once

#include <string>

struct ProgramCommandLine {
  // CheckTextModel: the program's own self-check of a text language model
  // (`textModel`), run in a child process before the model is loaded.
  enum class Action { Run, Help, Version, Error, CheckTextModel };
  Action action = Action::Run;
  // "" or a command as CommandText makes it: a name such as
  // "record-region", with the file of "edit" after it.
  std::string command;
  bool verbose = false;
  std::string usage;    // the usage text, for Help and Error
  std::string problem;  // Error: what was wrong
  std::string textModel;  // CheckTextModel: the model file's path
};

ProgramCommandLine ParseProgramCommandLine(int argc, char** argv);

// A command as it goes to the running program: its name, and a line break
// and its argument when it has one (names have no line break; the argument,
// a file's full path, may hold anything).
std::string CommandText(const std::string& name, const std::string& argument = "");
// The name and the argument of a command text.
void SplitCommandText(const std::string& text, std::string& name, std::string& argument);

// The tray command a command name stands for; 0 when none.
int TrayCommandOf(const std::string& command);
