#include "ui/message_box.h"

#include "platform/desktop.h"
#include "ui/monitor_place.h"
#include "ui/theme_manager.h"

#include <wx/msgdlg.h>

// The generic message box builds on the toolkit's own.
#include <wx/generic/msgdlgg.h>

#include <cstdio>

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
  std::fprintf(stderr, "%s\n", static_cast<const char*>(text.utf8_str()));
  ShowMessageBox(text, parent);
}
