/*
 * Builds the small control window of a running scrolling capture and keeps its figures current.
 * The constructor lays out the labels and buttons and ties each button to a callback from
 * `actions`; the window itself neither stops the capture nor closes. Progress comes in through
 * ShowProgress, which formats the length with GroupedDigits and shows the by-hand button only in
 * automatic mode.
 */
#include "capture/scroll_control_window.h"

#include "ui/theme_manager.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>


// Puts a comma before each remaining group of three digits: 12345 has three digits left at index
// 2, giving 12,345. The test for '-' keeps -123456 from becoming -,123,456.
wxString GroupedDigits(int n) {
  const wxString digits = wxString::Format("%d", n);
  wxString out;
  for (size_t i = 0; i < digits.length(); ++i) {
    if (i > 0 && digits[i - 1] != '-' && (digits.length() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

ScrollControlWindow::ScrollControlWindow(wxWindow* parent, Actions actions)
    // No caption: the window manager leaves an undecorated window where it
    // is put, beside the area, and its size is the size planned for.
    : wxFrame(parent, wxID_ANY, ::GetLabel("Scrolling Capture"), wxDefaultPosition, wxDefaultSize,
              wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxBORDER_SIMPLE,
              "scrolling"),
      actions(std::move(actions)) {
  auto* panel = new wxPanel(this);
  length = new wxStaticText(panel, wxID_ANY, wxString::Format(::GetLabel("%s px"), "0"),
                            wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE, "length");
  wxFont big = length->GetFont();
  big.SetPointSize(big.GetPointSize() * 2);
  big.MakeBold();
  length->SetFont(big);
  // Measured after the bold, doubled font is set, so the label, which does not resize itself, has
  // room for five digits.
  length->SetMinSize(wxSize(length->GetTextExtent("88,888 px").x + FromDIP(8), -1));
  note = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxST_NO_AUTORESIZE, "note");
  note->SetMinSize(wxSize(note->GetTextExtent("M").x * 30, -1));
  byHand = new wxButton(panel, wxID_ANY, ::GetLabel("Scroll by Hand"));
  auto* stop = new wxButton(panel, wxID_OK, ::GetLabel("Stop"));
  auto* cancel = new wxButton(panel, wxID_CANCEL, ::GetLabel("Cancel"));
  auto* title = new wxStaticText(panel, wxID_ANY, ::GetLabel("Scrolling capture"));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(byHand);
  buttons->AddStretchSpacer();
  buttons->Add(stop, wxSizerFlags().Border(wxLEFT, FromDIP(5)));
  buttons->Add(cancel, wxSizerFlags().Border(wxLEFT, FromDIP(5)));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(title, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(8)));
  column->Add(length, wxSizerFlags().Border(wxLEFT | wxRIGHT, FromDIP(8)));
  column->Add(note, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(8)));
  column->Add(buttons, wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
  panel->SetSizer(column);
  auto* frame = new wxBoxSizer(wxVERTICAL);
  frame->Add(panel, 1, wxEXPAND);
  SetSizerAndFit(frame);

  // Each handler holds its own copy of the callback; an empty one makes the button do nothing.
  const auto run = [](const std::function<void()>& action) {
    return [action](wxCommandEvent&) {
      if (action) action();
    };
  };
  // `this->` matters: the parameter `actions` has already been moved from.
  stop->Bind(wxEVT_BUTTON, run(this->actions.stop));
  cancel->Bind(wxEVT_BUTTON, run(this->actions.cancel));
  byHand->Bind(wxEVT_BUTTON, run(this->actions.byHand));
  panel->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && this->actions.cancel)
      this->actions.cancel();
    else
      event.Skip();
  });
}

// Call on the user-interface thread; ScrollCaptureRun reports its status on the capture's thread.
void ScrollControlWindow::ShowProgress(int pixels, const wxString& text, bool automatic) {
  length->SetLabel(wxString::Format(::GetLabel("%s px"), GroupedDigits(pixels)));
  // An unchanged note is not set again, which spares a repaint at every report.
  if (note->GetLabel() != text) note->SetLabel(text);
  if (byHand->IsShown() != automatic) {
    byHand->Show(automatic);
    Layout();
  }
}
