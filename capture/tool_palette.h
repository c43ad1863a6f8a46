// The annotation toolbar with its two pickers, as every editor host shows
// them: the colour picker for lines and shapes, the font picker for text,
// each opening under (or above) the button of the tool it serves. All three
// are child panels of the host's window.
#pragma once

#include "capture/annotation_tools.h"
#include "capture/toolbar.h"

#include <functional>
#include <optional>

class nwColorSniffDialog;
class nwFontSniffDialog;
class nwSniffDialog;
class wxKeyEvent;
class wxRect;
class wxWindow;

class ToolPalette {
 public:
  // Made hidden, on `parent`; `onButton` gets every button pressed.
  ToolPalette(wxWindow* parent, std::function<void(ToolbarButton)> onButton);

  nwToolbar* Toolbar() const { return toolbar; }
  // The look a new mark of `kind` takes, its lengths times `scale` (the
  // picture's pixels per toolkit pixel).
  ToolStyle StyleFor(AnnotationKind kind, int scale) const;
  // After a tool was picked: a new tool shows its own picker and hides the
  // other; the same tool picked again shows or hides its picker; no tool
  // hides both.
  void ToolChanged(std::optional<AnnotationKind> tool, bool pickedAgain);
  // Moves an open picker of `tool` back under its button (the toolbar moved).
  void FollowToolbar(std::optional<AnnotationKind> tool);
  void HidePickers();
  // Where the pickers must stay (in the parent's coordinates) and whether
  // they open above the toolbar when there is room there.
  void SetPickerBounds(const wxRect& bounds, bool opensAbove);
  // Key presses and characters typed while the toolbar or a picker has the
  // focus go to these too (bound on every window below them).
  void ForwardKeys(const std::function<void(wxKeyEvent&)>& onKeyDown,
                   const std::function<void(wxKeyEvent&)>& onChar);

 private:
  nwSniffDialog* PickerOf(AnnotationKind kind) const;
  void ShowPickerOf(AnnotationKind kind, bool show);
  static void ForwardKeysOf(wxWindow* window, const std::function<void(wxKeyEvent&)>& onKeyDown,
                            const std::function<void(wxKeyEvent&)>& onChar);

  nwToolbar* toolbar = nullptr;
  nwColorSniffDialog* colourPicker = nullptr;
  nwFontSniffDialog* fontPicker = nullptr;
};
