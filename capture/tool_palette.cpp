/*
 * Keeps the two pickers in step with the chosen tool and reads a new mark's look back from them.
 * PickerOf decides which picker serves a tool, and ToolChanged, FollowToolbar and ShowPickerOf
 * rest on it. The panels belong to the host's window, so nothing here deletes them, and the
 * palette must not be used once that window is gone.
 */
#include "capture/tool_palette.h"

#include "capture/pickers.h"

ToolPalette::ToolPalette(wxWindow* parent, std::function<void(ToolbarButton)> onButton)
    : toolbar(new nwToolbar(parent, std::move(onButton))),
      colourPicker(new nwColorSniffDialog(parent)),
      fontPicker(new nwFontSniffDialog(parent)) {
  colourPicker->SetAnchor(toolbar);
  fontPicker->SetAnchor(toolbar);
}

// Splits text from the other tools as PickerOf does; a change to one needs the other.
ToolStyle ToolPalette::StyleFor(AnnotationKind kind, int scale) const {
  ToolStyle style;
  if (kind == AnnotationKind::Text) {
    style.colour = fontPicker->GetColour();
    style.size = fontPicker->GetFontSize() * scale;
  } else {
    style.colour = colourPicker->GetColour();
    // Only text has a size to choose; other marks take 2, which is 4 at scale 2.
    style.size = 2 * scale;
  }
  return style;
}

// Text takes its look from the font picker, pixelate from nothing, the
// other tools from the colour picker.
nwSniffDialog* ToolPalette::PickerOf(AnnotationKind kind) const {
  if (kind == AnnotationKind::Text) return fontPicker;
  if (kind == AnnotationKind::Pixelate) return nullptr;
  return colourPicker;
}

void ToolPalette::ShowPickerOf(AnnotationKind kind, bool show) {
  nwSniffDialog* picker = PickerOf(kind);
  if (picker) picker->ShowAt(show, show ? toolbar->ButtonOffset(ButtonOfTool(kind)) : 0);
}

void ToolPalette::ToolChanged(std::optional<AnnotationKind> tool, bool pickedAgain) {
  if (!tool) return HidePickers();
  nwSniffDialog* own = PickerOf(*tool);
  if (pickedAgain) {
    if (own) ShowPickerOf(*tool, !own->IsPickerShown());
    return;
  }
  // For pixelate `own` is null, so both pickers are hidden and the call after the loop does
  // nothing.
  for (nwSniffDialog* p :
       {static_cast<nwSniffDialog*>(colourPicker), static_cast<nwSniffDialog*>(fontPicker)})
    if (p != own) p->ShowAt(false, 0);
  ShowPickerOf(*tool, true);
}

void ToolPalette::FollowToolbar(std::optional<AnnotationKind> tool) {
  if (!tool) return;
  nwSniffDialog* picker = PickerOf(*tool);
  // Showing it again takes the button's offset afresh; a picker the user has closed stays closed.
  if (picker && picker->IsPickerShown()) ShowPickerOf(*tool, true);
}

void ToolPalette::HidePickers() {
  colourPicker->ShowAt(false, 0);
  fontPicker->ShowAt(false, 0);
}

void ToolPalette::SetPickerBounds(const wxRect& bounds, bool opensAbove) {
  colourPicker->SetBounds(bounds);
  fontPicker->SetBounds(bounds);
  colourPicker->SetOpensAbove(opensAbove);
  fontPicker->SetOpensAbove(opensAbove);
}

void ToolPalette::ForwardKeys(const std::function<void(wxKeyEvent&)>& onKeyDown,
                              const std::function<void(wxKeyEvent&)>& onChar) {
  for (wxWindow* window : {static_cast<wxWindow*>(fontPicker),
                           static_cast<wxWindow*>(colourPicker), static_cast<wxWindow*>(toolbar)})
    ForwardKeysOf(window, onKeyDown, onChar);
}

// Keys typed while a picker or the toolbar has the focus still reach the
// host (Escape, shortcuts, text entry); the others go on to the focused
// control.
void ToolPalette::ForwardKeysOf(wxWindow* window,
                                const std::function<void(wxKeyEvent&)>& onKeyDown,
                                const std::function<void(wxKeyEvent&)>& onChar) {
  // The toolkit does not pass key events up to parent windows, so each child is bound too.
  // Children made after this call are missed, and a handler must call Skip for the key to reach
  // the control.
  window->Bind(wxEVT_KEY_DOWN, onKeyDown);
  window->Bind(wxEVT_CHAR, onChar);
  for (wxWindow* child : window->GetChildren()) ForwardKeysOf(child, onKeyDown, onChar);
}
