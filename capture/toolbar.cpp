#include "capture/toolbar.h"

#include "capture/screen_dialog.h"
#include "ui/theme_manager.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/sizer.h>

namespace {
struct ButtonInfo {
  ToolbarButton button;
  const char* picture;  // theme picture name
  const char* tip;      // tooltip; a tool's shortcut is added to it
  const char* keys;     // other keys that do the same, or null
};
const ButtonInfo kButtons[kToolbarButtonCount] = {
    {ToolbarButton::Clear, "clear", "Clear", nullptr},
    {ToolbarButton::Line, "line", "Line", nullptr},
    {ToolbarButton::Rectangle, "rectangle", "Rectangle", nullptr},
    {ToolbarButton::Ellipse, "circle", "Ellipse", nullptr},
    {ToolbarButton::Arrow, "arrow", "Arrow", nullptr},
    {ToolbarButton::Text, "text", "Text", nullptr},
    {ToolbarButton::Highlighter, "highlighter", "Highlighter", nullptr},
    {ToolbarButton::Pixelate, "pixelate", "Pixelate", nullptr},
    {ToolbarButton::Steps, "steps", "Numbered steps", nullptr},
    {ToolbarButton::Painter, "painter", "Open in painter", nullptr},
    {ToolbarButton::Copy, "copy", "Copy", "Ctrl+C"},
    {ToolbarButton::Save, "save", "Save", "Ctrl+S"},
    {ToolbarButton::Close, "close", "Close", "Esc"},
};

struct ToolKeys {
  AnnotationKind tool;
  ToolbarButton button;
  int key;
};
const ToolKeys kTools[] = {
    {AnnotationKind::Line, ToolbarButton::Line, 'L'},
    {AnnotationKind::Rectangle, ToolbarButton::Rectangle, 'R'},
    {AnnotationKind::Ellipse, ToolbarButton::Ellipse, 'E'},
    {AnnotationKind::Arrow, ToolbarButton::Arrow, 'A'},
    {AnnotationKind::Text, ToolbarButton::Text, 'T'},
    {AnnotationKind::Highlighter, ToolbarButton::Highlighter, 'H'},
    {AnnotationKind::Pixelate, ToolbarButton::Pixelate, 'P'},
    {AnnotationKind::Step, ToolbarButton::Steps, 'N'},
};
}  // namespace

std::optional<AnnotationKind> ToolOfButton(ToolbarButton button) {
  for (const ToolKeys& t : kTools)
    if (t.button == button) return t.tool;
  return std::nullopt;
}

ToolbarButton ButtonOfTool(AnnotationKind kind) {
  for (const ToolKeys& t : kTools)
    if (t.tool == kind) return t.button;
  return ToolbarButton::Line;
}

int ShortcutOfTool(AnnotationKind kind) {
  for (const ToolKeys& t : kTools)
    if (t.tool == kind) return t.key;
  return 0;
}

std::optional<AnnotationKind> ToolOfShortcut(int keyCode) {
  for (const ToolKeys& t : kTools)
    if (t.key == keyCode) return t.tool;
  return std::nullopt;
}

wxBEGIN_EVENT_TABLE(nwToolbar, wxPanel)
  EVT_COMMAND_RANGE(0, kToolbarButtonCount - 1, wxEVT_BUTTON, nwToolbar::OnToolButton)
wxEND_EVENT_TABLE()

nwToolbar::nwToolbar(NWScreenDialog* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "dialog") {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (const ButtonInfo& info : kButtons) {
    const int id = static_cast<int>(info.button);
    // The picture at the screen's scale (the theme's 1x, 1.5x and 2x); one
    // that cannot be loaded leaves the button blank but working.
    wxBitmapBundle picture = GetUIManager().GetPictureBundle(info.picture);
    if (!picture.IsOk()) picture = wxBitmapBundle(wxBitmap(FromDIP(wxSize(25, 25))));
    buttons[id] = new wxBitmapButton(this, id, picture, wxDefaultPosition, wxDefaultSize,
                                     wxBU_AUTODRAW, wxDefaultValidator, "button");
    wxString tip = ::GetLabel(info.tip);
    std::optional<AnnotationKind> tool = ToolOfButton(info.button);
    if (tool)
      tip += wxString::Format(" (%c)", ShortcutOfTool(*tool));
    else if (info.keys)
      tip += wxString::Format(" (%s)", info.keys);
    buttons[id]->SetToolTip(tip);
    row->Add(buttons[id]);
  }
  SetSizerAndFit(row);
  Hide();
}

int nwToolbar::ButtonOffset(ToolbarButton button) const {
  return buttons[static_cast<int>(button)]->GetPosition().x;
}

void nwToolbar::OnToolButton(wxCommandEvent& event) {
  const int id = event.GetId();
  if (liveScreenDialog && id >= 0 && id < kToolbarButtonCount)
    liveScreenDialog->OnToolCommand(static_cast<ToolbarButton>(id));
}
