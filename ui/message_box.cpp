#include "ui/message_box.h"

#include "platform/desktop.h"
#include "ui/monitor_place.h"
#include "ui/theme_manager.h"

#include "platform/log.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/textwrapper.h>

// The generic message box builds on the toolkit's own.
#include <wx/generic/msgdlgg.h>

#include <algorithm>
#include <cstdio>

namespace {

class LineCollector : public wxTextWrapper {
 public:
  wxString text;

 protected:
  void OnOutputLine(const wxString& line) override { text += line; }
  void OnNewLine() override { text += '\n'; }
};

// About 70 characters, and never wider than half of the monitor the box
// opens on, so that it fits with its margins and icon also on a small one.
int MessageWidth(wxWindow* window) {
  const platform::DesktopLayout layout = platform::CurrentDesktopLayout();
  const int monitor = ToolkitRect(layout, PointerMonitor(layout)).width;
  const int readable = window->GetCharWidth() * 70;
  return std::max(200, monitor > 0 ? std::min(readable, monitor / 2) : readable);
}

wxWindow* MeasuringWindow(wxWindow* parent) {
  return parent ? parent : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

wxString Wrapped(wxWindow* parent, const wxString& message) {
  wxWindow* window = MeasuringWindow(parent);
  return window ? WrapText(window, message, MessageWidth(window)) : message;
}

}  // namespace

wxString WrapText(wxWindow* window, const wxString& text, int widthMax) {
  LineCollector lines;
  lines.Wrap(window, text, widthMax);
  return lines.text;
}

PointerMonitorMessageDialog::PointerMonitorMessageDialog(wxWindow* parent, const wxString& message,
                                                         const wxString& caption, long style)
    : wxGenericMessageDialog(parent, Wrapped(parent, message), caption, style), text(message) {}

int PointerMonitorMessageDialog::ShowModal() {
  // What the user was told, for a report made later.
  platform::LogLine("Message: " + std::string(text.utf8_str()));
  return wxGenericMessageDialog::ShowModal();
}

void PointerMonitorMessageDialog::DoCentre(int) { Move(CentredOnPointerMonitor(GetSize())); }

void ShowMessageBox(const wxString& text, wxWindow* parent) {
  PointerMonitorMessageDialog box(parent, text, "Message", wxOK | wxCENTRE);
  box.ShowModal();
}

wxString ProgramNotStartedText(const platform::LaunchResult& result) {
  if (result.program.empty()) return ::GetLabel("No program is set to start.");
  return wxString::Format(::GetLabel("The program \"%s\" could not be started: %s."),
                          result.program, result.error);
}

void ReportIfNotStarted(const platform::LaunchResult& result, wxWindow* parent) {
  if (result.Started()) return;
  const wxString text = ProgramNotStartedText(result);
  // Also in the output, for a failure the user reports later.
  platform::LogLine(text.utf8_string(), platform::LogEcho::ToStderr);
  ShowMessageBox(text, parent);
}
