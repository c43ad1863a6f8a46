#include "capture/toolbar.h"

#include "ui/theme_manager.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/sizer.h>

namespace {
// The buttons, left to right: one row each. A drawing tool's row names the
// tool and the plain key that picks it; an action's row may name the other
// keys that do the same, for its tooltip.
struct ButtonInfo {
  ToolbarButton button;
  const char* picture;  // theme picture name
  const char* tip;      // tooltip; the keys are added to it
  std::optional<AnnotationKind> tool;
  int toolKey;       // the capital letter that picks the tool, or 0
  const char* keys;  // an action's keys, or null
};
constexpr ButtonInfo kButtons[kToolbarButtonCount] = {
    {ToolbarButton::Clear, "clear", "Clear", std::nullopt, 0, nullptr},
    {ToolbarButton::Line, "line", "Line", AnnotationKind::Line, 'L', nullptr},
    {ToolbarButton::Rectangle, "rectangle", "Rectangle", AnnotationKind::Rectangle, 'R', nullptr},
    {ToolbarButton::Ellipse, "circle", "Ellipse", AnnotationKind::Ellipse, 'E', nullptr},
    {ToolbarButton::Arrow, "arrow", "Arrow", AnnotationKind::Arrow, 'A', nullptr},
    {ToolbarButton::Text, "text", "Text", AnnotationKind::Text, 'T', nullptr},
    {ToolbarButton::Highlighter, "highlighter", "Highlighter", AnnotationKind::Highlighter, 'H',
     nullptr},
    {ToolbarButton::Pen, "pen", "Pen", AnnotationKind::Pen, 'F', nullptr},
    {ToolbarButton::Pixelate, "pixelate", "Pixelate", AnnotationKind::Pixelate, 'P', nullptr},
    {ToolbarButton::Steps, "steps", "Numbered steps", AnnotationKind::Step, 'N', nullptr},
    {ToolbarButton::Painter, "painter", "Open in painter", std::nullopt, 0, nullptr},
    {ToolbarButton::Copy, "copy", "Copy", std::nullopt, 0, "Ctrl+C"},
    {ToolbarButton::CopyText, "copytext", "Copy Text", std::nullopt, 0, "O"},
    {ToolbarButton::Save, "save", "Save", std::nullopt, 0, "Ctrl+S"},
    {ToolbarButton::Close, "close", "Close", std::nullopt, 0, "Esc"},
};
// Row i is button i: a row left out (or two swapped) fails the build.
constexpr bool RowsInButtonOrder() {
  for (int i = 0; i < kToolbarButtonCount; ++i)
    if (static_cast<int>(kButtons[i].button) != i || !kButtons[i].picture) return false;
  return true;
}
static_assert(RowsInButtonOrder(), "kButtons must hold every button once, in ToolbarButton order");

// Plain keys of the buttons that are no tool's.
struct ButtonKey {
  ToolbarButton button;
  int key;
};
const ButtonKey kButtonKeys[] = {
    {ToolbarButton::CopyText, 'O'},
};
}  // namespace

std::optional<ToolbarButton> ButtonOfShortcut(int keyCode) {
  for (const ButtonKey& b : kButtonKeys)
    if (b.key == keyCode) return b.button;
  return std::nullopt;
}

const char* PictureOfButton(ToolbarButton button) {
  for (const ButtonInfo& b : kButtons)
    if (b.button == button) return b.picture;
  return "";
}

std::optional<AnnotationKind> ToolOfButton(ToolbarButton button) {
  for (const ButtonInfo& b : kButtons)
    if (b.button == button) return b.tool;
  return std::nullopt;
}

ToolbarButton ButtonOfTool(AnnotationKind kind) {
  for (const ButtonInfo& b : kButtons)
    if (b.tool == kind) return b.button;
  return ToolbarButton::Line;
}

int ShortcutOfTool(AnnotationKind kind) {
  for (const ButtonInfo& b : kButtons)
    if (b.tool == kind) return b.toolKey;
  return 0;
}

std::optional<AnnotationKind> ToolOfShortcut(int keyCode) {
  for (const ButtonInfo& b : kButtons)
    if (b.tool && b.toolKey == keyCode) return b.tool;
  return std::nullopt;
}

wxBEGIN_EVENT_TABLE(nwToolbar, wxPanel)
  EVT_COMMAND_RANGE(0, kToolbarButtonCount - 1, wxEVT_BUTTON, nwToolbar::OnToolButton)
wxEND_EVENT_TABLE()

nwToolbar::nwToolbar(wxWindow* parent, std::function<void(ToolbarButton)> onButton)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "dialog"),
      onButton(std::move(onButton)) {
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
    if (info.tool)
      tip += wxString::Format(" (%c)", info.toolKey);
    else if (info.keys)
      tip += wxString::Format(" (%s)", info.keys);
    buttons[id]->SetToolTip(tip);
    row->Add(buttons[id]);
  }
  SetSizerAndFit(row);
  Hide();
}

int nwToolbar::ButtonOffset(ToolbarButton button) const {
  // The sizer's layout in the constructor set this position, relative to the toolbar and not to
  // the overlay.
  return buttons[static_cast<int>(button)]->GetPosition().x;
}

void nwToolbar::OnToolButton(wxCommandEvent& event) {
  const int id = event.GetId();
  if (onButton && id >= 0 && id < kToolbarButtonCount) onButton(static_cast<ToolbarButton>(id));
}
