// The colour and font pickers of the annotation tools: small popups placed
// under (or above) the toolbar. They live inside the overlay as child
// panels: separate top-level windows would be stacked below the full-screen
// modal overlay by the window manager and never get a click.
#pragma once

#include <wx/button.h>
#include <wx/colour.h>
#include <wx/combobox.h>
#include <wx/panel.h>

// The twelve swatch colours, indexed by the swatch buttons' identifiers.
const wxColour& SwatchColour(int index);
inline constexpr int kSwatchCount = 12;

class nwColorPanel : public wxPanel {
 public:
  explicit nwColorPanel(wxWindow* parent);
  ~nwColorPanel() override = default;
  wxColour GetCurrentColour() const { return currentColour; }

 private:
  void OnSwatch(wxCommandEvent& event);

  wxButton* currentSwatch = nullptr;
  wxButton* swatches[kSwatchCount] = {};
  wxColour currentColour;

  wxDECLARE_EVENT_TABLE();
};

class nwSniffDialog : public wxPanel {
 public:
  explicit nwSniffDialog(wxWindow* parent);
  ~nwSniffDialog() override = default;

  void SetAnchor(wxWindow* window) { anchor = window; }
  // Where the popup must stay, in its parent's coordinates (the anchor's
  // monitor); the whole screen until set.
  void SetBounds(const wxRect& area) { bounds = area; }
  // Open above the anchor when there is room there (not only when there is
  // none below).
  void SetOpensAbove(bool above) { opensAbove = above; }
  // Places the popup `offset` pixels right of the anchor's left edge, under
  // it or above it when there is no room below, and shows or hides it.
  void ShowAt(bool show, int offset);
  bool IsPickerShown() const { return shown; }

 private:
  wxWindow* anchor = nullptr;
  wxRect bounds;
  bool shown = false;
  bool opensAbove = false;
};

class nwColorSniffDialog : public nwSniffDialog {
 public:
  explicit nwColorSniffDialog(wxWindow* parent);
  wxColour GetColour() const { return panel->GetCurrentColour(); }

 private:
  nwColorPanel* panel;
};

class nwFontSniffDialog : public nwSniffDialog {
 public:
  explicit nwFontSniffDialog(wxWindow* parent);
  wxColour GetColour() const { return panel->GetCurrentColour(); }
  int GetFontSize() const;

 private:
  nwColorPanel* panel;
  wxComboBox* sizeBox;
};
