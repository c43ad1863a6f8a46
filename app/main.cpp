#include "app/main_frame.h"
#include "engine/library_log.h"
#include "engine/recording_control.h"
#include "platform/screen.h"
#include "platform/session.h"
#include "settings/app_pref.h"
#include "ui/message_box.h"
#include "ui/theme_manager.h"

#include <wx/app.h>
#include <wx/image.h>

#include <cstdio>

// The grabber and the window follower use Xlib from their own threads.
[[maybe_unused]] static const bool xlibThreads = platform::InitThreads();

namespace {

// Keeps the take and the preferences when the session ends the program:
// the running recording is finished as at a stop, then the process ends
// without running the toolkit's shutdown, which is not safe from here.
void FinishAndLeave(int status) {
  RecordingControl::FinishForExit();
  NWAppPref::GetInstance()->SavePreferences();
  std::fflush(nullptr);
  platform::ExitImmediately(status);
}

}  // namespace

class MyApp : public wxApp {
 public:
  bool OnInit() override {
    if (!wxApp::OnInit()) return false;
    StartProgramLog();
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
    return true;
  }
};

wxIMPLEMENT_APP(MyApp);
