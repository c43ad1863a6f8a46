/*
 * Turns the program's arguments into one ProgramCommandLine, and turns its command into a short
 * text and back. The kCommands table drives the parser's options, the lookup of tray commands and
 * the check for a file. A command goes from ParseProgramCommandLine through ForwardedCommandText
 * to ParseForwardedCommand, even when the program runs its own command at the start. The reader of
 * that text applies the same delay and file rules again, since the text may come from another
 * process.
 */
#include "app/command_line.h"

#include "tray/tray_icon.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/msgout.h>

namespace {

struct CommandOption {
  const char* name;  // the option without its dashes, and the command's name
  const char* help;
  // Must not be 0: TrayCommandOf returns 0 for a name that is not in the table.
  int trayCommand;
  bool takesFile = false;  // --name FILE
};

// A new row is parsed and forwarded without further code here. A name that begins with "capture-"
// also gets --delay, through IsCaptureCommand.
const CommandOption kCommands[] = {
    {"capture-screen", "take a snapshot of the screen", ID_CAPTURE_SCREEN},
    {"capture-region", "take a snapshot of a dragged region", ID_CAPTURE_REGION},
    {"capture-window", "take a snapshot of a window", ID_CAPTURE_WINDOW},
    {"capture-scrolling", "capture a region or window as it scrolls, as one tall picture",
     ID_CAPTURE_SCROLLING},
    {"capture-text", "copy the text of a dragged region", ID_CAPTURE_TEXT},
    {"capture-last-region", "save a snapshot of the region dragged last", ID_CAPTURE_LAST_REGION},
    {"record-screen", "record the screen", ID_RECORD_SCREEN},
    {"record-region", "record a dragged region", ID_RECORD_REGION},
    {"record-window", "record a window", ID_RECORD_WINDOW},
    {"record-last-region", "record the region dragged last", ID_RECORD_LAST_REGION},
    {"stop", "stop the recording", ID_STOP_RECORD},
    {"edit", "open the picture file FILE in the editor", ID_EDIT_PICTURE, true},
    {"edit-clipboard", "open the clipboard's picture in the editor", ID_EDIT_CLIPBOARD},
    {"preferences", "open the preferences", ID_PREFERENCES},
    {"quit", "save the preferences and end the program", ID_QUIT},
};

const char kCheckTextModelOption[] = "check-text-model";
const char kDelayOption[] = "delay";

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// The commands that take a snapshot, which --delay goes with.
bool IsCaptureCommand(const std::string& command) { return command.rfind("capture-", 0) == 0; }

// The command takes a file ("edit").
bool TakesFile(const std::string& command) {
  for (const CommandOption& option : kCommands)
    if (command == option.name) return option.takesFile;
  return false;
}

// A whole number of seconds from 0 to kMaxCommandDelay, written as digits.
std::optional<int> DelayOf(const std::string& text) {
  // Three digits at most, so the sum below cannot overflow: "060" gives 60, while "0060" is
  // refused for its length.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "45" gives 4, then 4 * 10 + 5 = 45.
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds > kMaxCommandDelay) return std::nullopt;
  return seconds;
}

// Keeps what the parser would print, so that the caller says it once,
// with the usage, where it belongs.
class KeptMessage : public wxMessageOutput {
 public:
  wxString text;

 protected:
  void Output(const wxString& piece) override { text += piece; }
};

}  // namespace

ProgramCommandLine ParseProgramCommandLine(int argc, char** argv) {
  wxCmdLineParser parser(argc, argv);
  // The toolkit's standard switches, then ours.
  parser.AddSwitch("h", "help", "show this help message", wxCMD_LINE_OPTION_HELP);
  parser.AddSwitch("", "verbose", "generate verbose log messages");
  parser.AddSwitch("", "version", "show the program's version");
  for (const CommandOption& option : kCommands) {
    if (option.takesFile)
      parser.AddOption("", option.name, option.help, wxCMD_LINE_VAL_STRING);
    else
      parser.AddSwitch("", option.name, option.help);
  }
  // Read as text, not as a number, so that DelayOf sets the range and a bad value gets the message
  // written below.
  parser.AddOption(
      "", kDelayOption,
      wxString::Format("with a capture command: wait N seconds (0 to %d) first", kMaxCommandDelay),
      wxCMD_LINE_VAL_STRING);
  // Not for users: the program starts itself with it (capture/text_copy.cpp).
  parser.AddOption("", kCheckTextModelOption, "load a text language model and read with it",
                   wxCMD_LINE_VAL_STRING, wxCMD_LINE_HIDDEN);
  parser.AddUsageText(
      "\nA command goes to the program when it runs, else the program starts and runs it.");

  ProgramCommandLine line;
  // Taken after the last option is added, so that it lists them, and before the parse, so that the
  // Help and Error returns carry it.
  line.usage = Utf8(parser.GetUsageString());
  // Parse(false): no usage printed here; the caller prints it.
  KeptMessage kept;
  // The message target is global and `kept` is a local, so the old target is put back right after
  // the parse, before any return.
  wxMessageOutput* before = wxMessageOutput::Set(&kept);
  const int parsed = parser.Parse(false);
  wxMessageOutput::Set(before);
  // Parse gives -1 when help was asked for, 0 when all went well and a positive number for a
  // syntax error.
  if (parsed == -1) {
    line.action = ProgramCommandLine::Action::Help;
    return line;
  }
  if (parsed != 0) {
    line.action = ProgramCommandLine::Action::Error;
    line.problem = Utf8(kept.text.Strip(wxString::both));
    return line;
  }
  line.verbose = parser.Found("verbose");
  wxString model;
  // Checked before the version and the commands: whatever else was given beside it, except
  // --verbose, is ignored.
  if (parser.Found(kCheckTextModelOption, &model)) {
    line.action = ProgramCommandLine::Action::CheckTextModel;
    line.textModel = Utf8(model);
    return line;
  }
  if (parser.Found("version")) {
    line.action = ProgramCommandLine::Action::Version;
    return line;
  }
  std::string first;
  for (const CommandOption& option : kCommands) {
    wxString file;
    if (option.takesFile ? !parser.Found(option.name, &file) : !parser.Found(option.name)) continue;
    // The message follows the table's order, not the typed one: "--quit --stop" reports --stop and
    // --quit.
    if (!first.empty()) {
      line.action = ProgramCommandLine::Action::Error;
      line.problem = "one command at a time: --" + first + " and --" + option.name;
      return line;
    }
    first = option.name;
    line.command = option.name;
    if (!option.takesFile) continue;
    // The running program has a folder of its own: the file goes to it by
    // its full path.
    wxFileName name(file);
    // Resolved against this process's current folder: "a.png" given in /tmp becomes /tmp/a.png.
    name.MakeAbsolute();
    line.file = Utf8(name.GetFullPath());
  }
  wxString delay;
  if (parser.Found(kDelayOption, &delay)) {
    line.delaySeconds = DelayOf(Utf8(delay));
    // Tests whether there is a value, not whether it is zero: "--delay 0" passes.
    if (!line.delaySeconds) {
      line.action = ProgramCommandLine::Action::Error;
      line.problem = "--delay takes whole seconds from 0 to " + std::to_string(kMaxCommandDelay) +
                     ", not '" + Utf8(delay) + "'";
      return line;
    }
    // Also refuses --delay without a command, as the empty name has no "capture-" prefix.
    if (!IsCaptureCommand(line.command)) {
      line.action = ProgramCommandLine::Action::Error;
      line.problem =
          "--delay goes with a capture command (--capture-screen, --capture-region, "
          "--capture-window, --capture-last-region)";
      return line;
    }
  }
  return line;
}

std::string ForwardedCommandText(const ProgramCommandLine& line) {
  // Gives "capture-screen --delay 5", or "edit", a line break and the path.
  std::string text = line.command;
  if (line.delaySeconds) text += " --delay " + std::to_string(*line.delaySeconds);
  if (!line.file.empty()) text += "\n" + line.file;
  return text;
}

ForwardedCommand ParseForwardedCommand(const std::string& text) {
  ForwardedCommand forwarded;
  if (text.empty()) return forwarded;
  // Only the first line break cuts, so a path that holds line breaks itself arrives whole.
  const size_t cut = text.find('\n');
  const std::string head = text.substr(0, cut);
  if (cut != std::string::npos) forwarded.file = text.substr(cut + 1);
  const std::string delayMark = " --delay ";
  // Searched in the head alone, so " --delay " inside a file's path is not taken for the option.
  const size_t mark = head.find(delayMark);
  const std::string name = head.substr(0, mark);
  forwarded.trayCommand = TrayCommandOf(name);
  if (mark != std::string::npos)
    forwarded.delaySeconds = DelayOf(head.substr(mark + delayMark.size()));
  // The name must be in the table, a file must be there exactly when the command takes one, and a
  // delay must be valid and go with a capture. So "edit" without a file, "stop --delay 5" and
  // "capture-screen --delay 99" are all unknown.
  forwarded.known =
      forwarded.trayCommand != 0 && TakesFile(name) == !forwarded.file.empty() &&
      (mark == std::string::npos || (forwarded.delaySeconds && IsCaptureCommand(name)));
  // Clears what was read so far, so that a refused text leaves no command, delay or file behind.
  if (!forwarded.known) forwarded = ForwardedCommand{false, 0, std::nullopt, {}};
  return forwarded;
}

int TrayCommandOf(const std::string& command) {
  for (const CommandOption& option : kCommands)
    if (command == option.name) return option.trayCommand;
  return 0;
}
