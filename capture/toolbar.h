// The annotation toolbar: one row of picture buttons under a chosen
// snapshot selection. It only sends the button's name to the overlay.
// It is a child panel of the overlay for the same reason as the pickers.
#pragma once

#include "capture/annotation_list.h"

#include <wx/bmpbuttn.h>
#include <wx/panel.h>

#include <optional>

class NWScreenDialog;

// The buttons, left to right; their window identifiers are these values.
enum class ToolbarButton {
  Clear,
  Line,
  Rectangle,
  Ellipse,
  Arrow,
  Text,
  Highlighter,
  Pixelate,
  Steps,
  Painter,
  Copy,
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

class nwToolbar : public wxPanel {
 public:
  explicit nwToolbar(NWScreenDialog* parent);
  ~nwToolbar() override = default;

  // Left edge of a button inside the toolbar: where its picker opens.
  int ButtonOffset(ToolbarButton button) const;
  wxWindow* Button(ToolbarButton button) const { return buttons[static_cast<int>(button)]; }

 private:
  void OnToolButton(wxCommandEvent& event);

  wxBitmapButton* buttons[kToolbarButtonCount] = {};

  wxDECLARE_EVENT_TABLE();
};
