/*
 * Shows a number and a Cancel button, and keeps no clock of its own: the number changes only when
 * ShowSecondsLeft is called. The button and Escape both run the owner's callback, and neither
 * handler closes the window itself.
 */
#include "ui/countdown_window.h"

#include "ui/theme_manager.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CountdownWindow::CountdownWindow(wxWindow* parent, std::function<void()> onCancel)
    : wxFrame(parent, wxID_ANY, ::GetLabel("Recording starts"), wxDefaultPosition, wxDefaultSize,
              wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxCAPTION, "countdown"),
      onCancel(std::move(onCancel)) {
  auto* panel = new wxPanel(this);
  auto* column = new wxBoxSizer(wxVERTICAL);
  // Without auto-resize the label keeps its laid-out width when the text shrinks from "10" to "9",
  // and the digits stay centred in it.
  number = new wxStaticText(panel, wxID_ANY, "10", wxDefaultPosition, wxDefaultSize,
                            wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "seconds");
  wxFont big = number->GetFont();
  big.SetPointSize(big.GetPointSize() * 4);
  big.MakeBold();
  number->SetFont(big);
  // Measured after SetFont, so the width fits the enlarged digits: twice that of "88".
  number->SetMinSize(wxSize(number->GetTextExtent("88").x * 2, -1));
  auto* cancel = new wxButton(panel, wxID_CANCEL, ::GetLabel("Cancel"));
  column->Add(number, 0, wxEXPAND | wxALL, 12);
  column->Add(cancel, 0, wxALIGN_CENTRE | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  panel->SetSizer(column);
  auto* frame = new wxBoxSizer(wxVERTICAL);
  frame->Add(panel, 1, wxEXPAND);
  SetSizerAndFit(frame);
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The member has to be named through this: the constructor's parameter of the same name has
    // been moved from.
    if (this->onCancel) this->onCancel();
  });
  panel->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && this->onCancel)
      this->onCancel();
    else
      event.Skip();
  });
}

void CountdownWindow::ShowSecondsLeft(int seconds) {
  number->SetLabel(wxString::Format("%d", seconds));
}
