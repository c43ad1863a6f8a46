/*
 * Builds the colour and font popups and keeps what the user picks in them. A click on a swatch
 * button goes through the colour panel's event table, which stores the colour; the popup that owns
 * the panel hands it out when asked, and no event is sent on to announce the change. A popup stays
 * hidden until ShowAt places it, and that needs an anchor window set beforehand.
 */
#include "capture/pickers.h"

#include "capture/capture_geometry.h"
#include "capture/text_entry.h"
#include "ui/theme_manager.h"

#include <wx/arrstr.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
const int kSwatchSide = 25;
const int kCurrentSide = 50;
// One past the last swatch index (0 to 11). It also ends the event range below, so it has to move
// together with kSwatchCount.
const int kCurrentSwatchId = 12;
}  // namespace

// The index is not checked here: callers keep it within 0 to kSwatchCount - 1. The table is built
// on the first call and then stays, so the returned reference remains valid.
const wxColour& SwatchColour(int index) {
  static const wxColour table[kSwatchCount] = {
      wxColour(255, 255, 255), wxColour(0, 0, 255), wxColour(255, 255, 0), wxColour(0, 255, 0),
      wxColour(255, 0, 255),   wxColour(255, 0, 0), wxColour(0, 0, 0),     wxColour(0, 0, 128),
      wxColour(128, 128, 0),   wxColour(0, 128, 0), wxColour(128, 0, 128), wxColour(128, 0, 0),
  };
  return table[index];
}

wxBEGIN_EVENT_TABLE(nwColorPanel, wxPanel)
  EVT_COMMAND_RANGE(0, kCurrentSwatchId, wxEVT_BUTTON, nwColorPanel::OnSwatch)
wxEND_EVENT_TABLE()

nwColorPanel::nwColorPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel"),
      currentColour(255, 0, 0) {
  // The large swatch only shows the choice; it has an identifier no swatch
  // uses, so that clicking it chooses nothing.
  currentSwatch = new wxButton(this, kCurrentSwatchId, wxEmptyString, wxPoint(0, 0),
                               FromDIP(wxSize(kCurrentSide, kCurrentSide)), 0, wxDefaultValidator, "button");
  currentSwatch->SetBackgroundColour(currentColour);
  for (int i = 0; i < kSwatchCount; ++i) {
    // Two rows of six, right of the large swatch: index 8 is column 2, row 1, so it sits at (100,
    // 25) before scaling.
    const wxPoint at = FromDIP(wxPoint(kCurrentSide + kSwatchSide * (i % 6), kSwatchSide * (i / 6)));
    // The button's identifier is its colour index, which OnSwatch relies on to look the colour up.
    swatches[i] = new wxButton(this, i, wxEmptyString, at, FromDIP(wxSize(kSwatchSide, kSwatchSide)), 0,
                               wxDefaultValidator, "button");
    swatches[i]->SetBackgroundColour(SwatchColour(i));
  }
  SetSize(FromDIP(wxSize(6 * kSwatchSide + kCurrentSide, kCurrentSide)));
  SetMinSize(GetSize());
}

void nwColorPanel::OnSwatch(wxCommandEvent& event) {
  int id = event.GetId();
  // The event range includes the large swatch (12), so its clicks arrive here and are dropped.
  if (id < 0 || id >= kSwatchCount) return;
  currentColour = SwatchColour(id);
  currentSwatch->SetBackgroundColour(currentColour);
  currentSwatch->Refresh();
}

nwSniffDialog::nwSniffDialog(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "dialog") {
  Hide();
}

void nwSniffDialog::ShowAt(bool show, int offset) {
  if (!anchor) return;
  const wxRect area =
      bounds.IsEmpty() ? wxRect(wxPoint(0, 0), GetParent()->GetClientSize()) : bounds;
  // GetRect is relative to the anchor's parent, while Move and the bounds are relative to the
  // popup's parent, so both parents need the same origin. The place is worked out anew on every
  // call, also when hiding.
  wxPoint at = PickerOrigin(anchor->GetRect(), GetSize(), offset, area, opensAbove);
  Move(at);
  shown = show;
  Show(show);
  // Siblings in the same parent could otherwise cover the popup.
  if (show) Raise();
}

nwColorSniffDialog::nwColorSniffDialog(wxWindow* parent) : nwSniffDialog(parent) {
  panel = new nwColorPanel(this);
  panel->Move(0, 0);
  // No sizer here: the panel fixed its own size in its constructor, and the popup takes it over.
  SetSize(panel->GetSize());
}

nwFontSniffDialog::nwFontSniffDialog(wxWindow* parent) : nwSniffDialog(parent) {
  panel = new nwColorPanel(this);
  wxArrayString sizes;
  for (const char* s : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28",
                        "36", "48", "72"})
    sizes.Add(s);
  sizeBox = new wxComboBox(this, wxID_ANY, "12", wxDefaultPosition, wxDefaultSize, sizes, 0,
                           wxDefaultValidator, "comboBox");
  // Wide enough for the longest size next to the drop-down arrow: a fixed
  // 60 pixels left room for one digit only under GTK.
  sizeBox->SetMinSize(wxSize(sizeBox->GetSizeFromTextSize(sizeBox->GetTextExtent("888").x).x, -1));

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(FromDIP(5), FromDIP(5));
  column->Add(new wxStaticText(this, wxID_ANY, ::GetLabel("Font Size:"), wxDefaultPosition,
                               wxDefaultSize, 0, "staticText"));
  column->Add(FromDIP(5), FromDIP(5));
  column->Add(sizeBox);
  column->Add(FromDIP(2), FromDIP(2));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(FromDIP(5), FromDIP(5));
  row->Add(column);
  row->Add(FromDIP(5), FromDIP(5));
  row->Add(panel);
  row->Add(FromDIP(2), FromDIP(2));
  SetSizerAndFit(row);
}

// The box is editable, so the text may be something typed rather than a listed size; it is parsed
// on each call.
int nwFontSniffDialog::GetFontSize() const { return ParseFontSize(sizeBox->GetValue()); }
