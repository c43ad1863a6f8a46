// The program's one kind of user message: a box titled "Message" with an OK
// button. The toolkit's native box on GTK drops a title equal to its own
// default caption, so the generic box is used to keep "Message" visible.
#pragma once

#include <wx/msgdlg.h>
#include <wx/string.h>

// The generic message box builds on the toolkit's own.
#include <wx/generic/msgdlgg.h>

class wxWindow;
namespace platform {
struct LaunchResult;
}

// A generic message box that opens centred on the monitor the pointer is on
// (the toolkit would centre it on its parent, which spans the desktop), its
// text wrapped to a width that fits that monitor (the generic box keeps a
// line as long as it is), and its text written to the log when shown.
class PointerMonitorMessageDialog : public wxGenericMessageDialog {
 public:
  PointerMonitorMessageDialog(wxWindow* parent, const wxString& message,
                              const wxString& caption = wxMessageBoxCaptionStr,
                              long style = wxOK | wxCENTRE);

  int ShowModal() override;

 protected:
  void DoCentre(int direction) override;

 private:
  wxString text;
};

// `text` with line breaks where its lines, as `window` draws them, would be
// wider than `widthMax` pixels; paragraphs and words are kept.
wxString WrapText(wxWindow* window, const wxString& text, int widthMax);

void ShowMessageBox(const wxString& text, wxWindow* parent = nullptr);

// The text that tells which program did not start and why.
wxString ProgramNotStartedText(const platform::LaunchResult& result);
// When the program did not start, says so in a message box (user-interface
// thread) and in the program's output; nothing when it started.
void ReportIfNotStarted(const platform::LaunchResult& result, wxWindow* parent = nullptr);
