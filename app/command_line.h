// The program's command line: the toolkit's standard switches and one
// command for the running program (or for the program about to start).
#pragma once

#include <optional>
#include <string>

// The longest wait `--delay` takes, in seconds.
inline constexpr int kMaxCommandDelay = 60;

struct ProgramCommandLine {
  // CheckTextModel: the program's own self-check of a text language model
  // (`textModel`), run in a child process before the model is loaded.
  enum class Action { Run, Help, Version, Error, CheckTextModel };
  Action action = Action::Run;
  std::string command;  // "" or a command name such as "record-region"
  // The file of "edit", by its full path (the running program has a folder
  // of its own).
  std::string file;
  // `--delay N`: a capture command waits this long before it takes the
  // screen (so that a menu or a tooltip can be opened first).
  std::optional<int> delaySeconds;
  bool verbose = false;
  std::string usage;    // the usage text, for Help and Error
  std::string problem;  // Error: what was wrong
  std::string textModel;  // CheckTextModel: the model file's path
};

ProgramCommandLine ParseProgramCommandLine(int argc, char** argv);

// The tray command a command name stands for; 0 when none.
int TrayCommandOf(const std::string& command);

// What a later start hands to the running program: the command's name,
// " --delay N" after it when one was given, then a line break and the file
// of "edit" ("" for a plain start). Names have no line break; the file, a
// full path, may hold anything.
std::string ForwardedCommandText(const ProgramCommandLine& line);
struct ForwardedCommand {
  bool known = true;    // false: a text this program does not read
  int trayCommand = 0;  // 0: a plain start
  std::optional<int> delaySeconds;
  std::string file;  // the file of "edit"
};
// Reads what ForwardedCommandText wrote (an older or newer program's text
// may be something else).
ForwardedCommand ParseForwardedCommand(const std::string& text);
