#include "app/main_frame.h"
#include "platform/screen.h"
#include "ui/theme_manager.h"

#include <wx/app.h>
#include <wx/image.h>

// The grabber and the window follower use Xlib from their own threads.
[[maybe_unused]] static const bool xlibThreads = platform::InitThreads();

class MyApp : public wxApp {
 public:
  bool OnInit() override {
    if (!wxApp::OnInit()) return false;
    wxInitAllImageHandlers();
    GetUIManager().LoadTheme("default");
    auto* frame = new MyFrame("Minimal wxWidgets App");
    frame->Show(false);
    return true;
  }
};

wxIMPLEMENT_APP(MyApp);
