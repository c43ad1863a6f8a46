#include "app/command_line.h"

#include "tray/tray_icon.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/msgout.h>

namespace {

struct CommandOption {
  const char* name;  // the option without its dashes, and the command's name
  const char* help;
  int trayCommand;
  bool takesFile = false;  // --name FILE
};

const CommandOption kCommands[] = {
    {"capture-screen", "take a snapshot of the screen", ID_CAPTURE_SCREEN},
    {"capture-region", "take a snapshot of a dragged region", ID_CAPTURE_REGION},
    {"capture-window", "take a snapshot of a window", ID_CAPTURE_WINDOW},
    {"capture-scrolling", "capture a region or window as it scrolls, as one tall picture",
     ID_CAPTURE_SCROLLING},
    {"capture-text", "copy the text of a dragged region", ID_CAPTURE_TEXT},
    {"record-screen", "record the screen", ID_RECORD_SCREEN},
    {"record-region", "record a dragged region", ID_RECORD_REGION},
    {"record-window", "record a window", ID_RECORD_WINDOW},
    {"stop", "stop the recording", ID_STOP_RECORD},
    {"edit", "open the picture file FILE in the editor", ID_EDIT_PICTURE, true},
    {"edit-clipboard", "open the clipboard's picture in the editor", ID_EDIT_CLIPBOARD},
    {"preferences", "open the preferences", ID_PREFERENCES},
    {"quit", "save the preferences and end the program", ID_QUIT},
};

const char kCheckTextModelOption[] = "check-text-model";

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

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
  // Not for users: the program starts itself with it (capture/text_copy.cpp).
  parser.AddOption("", kCheckTextModelOption, "load a text language model and read with it",
                   wxCMD_LINE_VAL_STRING, wxCMD_LINE_HIDDEN);
  parser.AddUsageText(
      "\nA command goes to the program when it runs, else the program starts and runs it.");

  ProgramCommandLine line;
  line.usage = Utf8(parser.GetUsageString());
  // Parse(false): no usage printed here; the caller prints it.
  KeptMessage kept;
  wxMessageOutput* before = wxMessageOutput::Set(&kept);
  const int parsed = parser.Parse(false);
  wxMessageOutput::Set(before);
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
    if (!first.empty()) {
      line.action = ProgramCommandLine::Action::Error;
      line.problem = "one command at a time: --" + first + " and --" + option.name;
      return line;
    }
    first = option.name;
    if (!option.takesFile) {
      line.command = CommandText(option.name);
      continue;
    }
    // The running program has a folder of its own: the file goes to it by
    // its full path.
    wxFileName name(file);
    name.MakeAbsolute();
    line.command = CommandText(option.name, Utf8(name.GetFullPath()));
  }
  return line;
}

std::string CommandText(const std::string& name, const std::string& argument) {
  return argument.empty() ? name : name + "\n" + argument;
}

void SplitCommandText(const std::string& text, std::string& name, std::string& argument) {
  const size_t cut = text.find('\n');
  name = text.substr(0, cut);
  argument = cut == std::string::npos ? std::string() : text.substr(cut + 1);
}

int TrayCommandOf(const std::string& command) {
  for (const CommandOption& option : kCommands)
    if (command == option.name) return option.trayCommand;
  return 0;
}
