// The program's one kind of user message: a box titled "Message" with an OK
// button. The toolkit's native box on GTK drops a title equal to its own
// default caption, so the generic box is used to keep "Message" visible.
#pragma once

#include <wx/string.h>

class wxWindow;
namespace platform {
struct LaunchResult;
}

void ShowMessageBox(const wxString& text, wxWindow* parent = nullptr);

// The text that tells which program did not start and why.
wxString ProgramNotStartedText(const platform::LaunchResult& result);
// When the program did not start, says so in a message box (user-interface
// thread) and in the program's output; nothing when it started.
void ReportIfNotStarted(const platform::LaunchResult& result, wxWindow* parent = nullptr);
