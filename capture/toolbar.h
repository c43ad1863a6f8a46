// The annotation toolbar: one row of picture buttons, under a chosen
// snapshot selection in the overlay and at the top of the editor window. It
// only hands the button's name to its owner. In the overlay it is a child
// panel for the same reason as the pickers. Its buttons are one table
// (toolbar.cpp): a new button is a row there and a name here.
#pragma once

#include "capture/annotation_list.h"

#include <wx/bmpbuttn.h>
#include <wx/panel.h>

#include <functional>
#include <optional>

// The buttons, left to right; their window identifiers are these values.
enum class ToolbarButton {
  Clear,
  Line,
  Rectangle,
  Ellipse,
  Arrow,
  Text,
  Highlighter,
  Pen,
  Pixelate,
  Steps,
  Painter,
  Copy,
  CopyText,
  Save,
  Close,
  Count
};
inline constexpr int kToolbarButtonCount = static_cast<int>(ToolbarButton::Count);

// The drawing tool a button picks, if it picks one.
std::optional<AnnotationKind> ToolOfButton(ToolbarButton button);
// The button that picks a tool.
ToolbarButton ButtonOfTool(AnnotationKind kind);
// The plain key (a capital letter) that picks a tool while nothing is typed.
int ShortcutOfTool(AnnotationKind kind);
std::optional<AnnotationKind> ToolOfShortcut(int keyCode);
// The theme picture a button shows ("pen" for the theme's pen.png, with
// pen_1_5x.png and pen_2x.png for scaled screens).
const char* PictureOfButton(ToolbarButton button);
// The button other than a tool's that a plain key (a capital letter)
// presses while nothing is typed: Copy Text's O.
std::optional<ToolbarButton> ButtonOfShortcut(int keyCode);

class nwToolbar : public wxPanel {
 public:
  // `onButton` gets every button pressed (the overlay that owns the toolbar).
  nwToolbar(wxWindow* parent, std::function<void(ToolbarButton)> onButton);
  ~nwToolbar() override = default;

  // Left edge of a button inside the toolbar: where its picker opens.
  int ButtonOffset(ToolbarButton button) const;
  wxWindow* Button(ToolbarButton button) const { return buttons[static_cast<int>(button)]; }

 private:
  void OnToolButton(wxCommandEvent& event);

  wxBitmapButton* buttons[kToolbarButtonCount] = {};
  std::function<void(ToolbarButton)> onButton;

  wxDECLARE_EVENT_TABLE();
};
