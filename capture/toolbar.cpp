#include "capture/toolbar.h"

#include "capture/screen_dialog.h"
#include "ui/theme_manager.h"

#include <wx/bitmap.h>
#include <wx/sizer.h>

namespace {
const char* const kPictureNames[kToolbarButtonCount] = {"clear", "line",    "rectangle", "circle", "arrow",
                                                        "text",  "painter", "copy",      "save",   "close"};
}

wxBEGIN_EVENT_TABLE(nwToolbar, wxPanel)
  EVT_COMMAND_RANGE(0, kToolbarButtonCount - 1, wxEVT_BUTTON, nwToolbar::OnToolButton)
wxEND_EVENT_TABLE()

nwToolbar::nwToolbar(NWScreenDialog* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "dialog") {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (int id = 0; id < kToolbarButtonCount; ++id) {
    // A picture that cannot be loaded leaves the button blank but working.
    wxBitmap picture;
    picture.LoadFile(GetImagePath(kPictureNames[id]), wxBITMAP_TYPE_PNG);
    if (!picture.IsOk()) picture = wxBitmap(25, 25);
    buttons[id] = new wxBitmapButton(this, id, picture, wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW,
                                     wxDefaultValidator, "button");
    row->Add(buttons[id]);
  }
  SetSizerAndFit(row);
  Hide();
}

int nwToolbar::ButtonOffset(int id) const {
  if (id < 0 || id >= kToolbarButtonCount) return 0;
  return buttons[id]->GetPosition().x;
}

void nwToolbar::OnToolButton(wxCommandEvent& event) {
  if (liveScreenDialog) liveScreenDialog->OnToolCommand(event.GetId());
}
