#include "app/command_line.h"
#include "app/main_frame.h"
#include "capture/text_copy.h"
#include "engine/library_log.h"
#include "engine/recording_control.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/session.h"
#include "platform/single_instance.h"
#include "settings/app_pref.h"
#include "ui/message_box.h"
#include "ui/theme_manager.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>

// The grabber and the window follower use Xlib from their own threads.
[[maybe_unused]] static const bool xlibThreads = platform::InitThreads();

namespace {

// The session bus name that makes this the one running program: the
// program's id, as its desktop entry is named.
const char kInstanceName[] = "org.example.lumivex.ScreenRecorder";

// Kept from main to the end of the process.
ProgramCommandLine commandLine;
std::unique_ptr<platform::SingleInstance> instance;
std::string runsAloneBecause;

// Keeps the take and the preferences when the session ends the program:
// the running recording is finished as at a stop, then the process ends
// without running the toolkit's shutdown, which is not safe from here.
void FinishAndLeave(int status) {
  RecordingControl::FinishForExit();
  NWAppPref::GetInstance()->SavePreferences();
  std::fflush(nullptr);
  platform::ExitImmediately(status);
}

// A command from the command line, run from the main loop (it may open
// modal windows).
void RunLater(MyFrame* frame, const std::string& command) {
  const ForwardedCommand forwarded = ParseForwardedCommand(command);
  if (!forwarded.known) {
    platform::LogLine("Unknown command from a later start: " + platform::LoggedInput(command));
    return;
  }
  const wxString file = wxString::FromUTF8(forwarded.file);
  frame->CallAfter([frame, forwarded, file] {
    frame->RunCommandLine(forwarded.trayCommand, file, forwarded.delaySeconds);
  });
}

}  // namespace

class MyApp : public wxApp {
 public:
  // The command line was read before the toolkit started (main): the
  // toolkit's own reading would refuse the program's options.
  bool OnInit() override {
    StartProgramLog();
    if (commandLine.verbose) wxLog::SetVerbose(true);
    if (!runsAloneBecause.empty())
      platform::LogLine("Runs without meeting other starts of the program: " +
                        platform::LoggedInput(runsAloneBecause));
    platform::OnTerminationRequest([] { FinishAndLeave(0); });
    platform::OnDisplayLost([] { FinishAndLeave(1); });
    wxInitAllImageHandlers();
    GetUIManager().LoadTheme("default");
    auto* frame = new MyFrame("Minimal wxWidgets App");
    frame->Show(false);
    // Preferences that could not be read (or will not save) are told once,
    // when the program is up.
    wxString notice = NWAppPref::GetInstance()->TakeStartupNotice();
    if (!notice.empty()) CallAfter([notice] { ShowMessageBox(notice); });
    if (!commandLine.command.empty()) RunLater(frame, ForwardedCommandText(commandLine));
    if (instance)
      instance->SetHandler([frame](const std::string& command) { RunLater(frame, command); });
    return true;
  }
};

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
  commandLine = ParseProgramCommandLine(argc, argv);
  switch (commandLine.action) {
    case ProgramCommandLine::Action::Help:
      std::fputs(commandLine.usage.c_str(), stdout);
      return 0;
    case ProgramCommandLine::Action::Version:
      std::printf("%s\n%s\n%s\n", LUMIVEX_VERSION_TEXT, LUMIVEX_NOTICE,
                  "This is free software: you may change and pass it on under the GNU GPL "
                  "(the file COPYING). There is NO WARRANTY, to the extent permitted by law.");
      return 0;
    case ProgramCommandLine::Action::Error:
      std::fprintf(stderr, "talvane: %s\n%s", platform::LoggedInput(commandLine.problem).c_str(),
                   commandLine.usage.c_str());
      return 2;
    case ProgramCommandLine::Action::CheckTextModel:
      return CheckTextModelHere(commandLine.textModel);
    case ProgramCommandLine::Action::Run:
      break;
  }
  platform::SingleInstance::Outcome outcome;
  instance = platform::SingleInstance::Claim(kInstanceName, ForwardedCommandText(commandLine),
                                             &outcome, &runsAloneBecause);
  // The running program took the command (a plain start tells the user it runs).
  if (outcome == platform::SingleInstance::Outcome::Forwarded) {
    std::printf(
        "Lumivex Screen Recorder is already running (%s): %s.\n", runsAloneBecause.c_str(),
        commandLine.command.empty()
            ? "it was told"
            : ("it runs --" + commandLine.command).c_str());
    return 0;
  }
  // The toolkit sees only the program's name: its options were read here.
  char* toolkitArgs[] = {argv[0], nullptr};
  int toolkitArgc = 1;
  const int status = wxEntry(toolkitArgc, toolkitArgs);
  EndTextCopy();
  instance.reset();
  return status;
}
