/*
 * Builds the whole dialog in its constructor, as one vertical column with its texts taken from the
 * preferences object. The controls are children of the dialog and are destroyed with it, so the
 * destructor has nothing to release. A key hook bound last handles Escape.
 */
#include "ui/about_dialog.h"

#include "settings/app_pref.h"
#include "ui/theme_manager.h"

#include <wx/bitmap.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

nwAbout::nwAbout(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, ::GetLabel("About"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog") {
  NWAppPref* prefs = NWAppPref::GetInstance();
  const ProductInfo& info = prefs->GetProductInfo();

  // A picture that does not read counts as missing.
  const wxBitmap logo = GetPicture("logo128");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(
      new wxStaticBitmap(this, wxID_ANY, logo, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
      0, wxEXPAND | wxALL, FromDIP(5));
  // Sets the least width of the dialog's content: 340 plus a border of 10 on each side makes 360,
  // scaled to the display. The -1 leaves the height to the control.
  sizer->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(340, -1)), wxLI_HORIZONTAL,
                              "staticLine"),
             0, wxEXPAND | wxALL, FromDIP(10));
  sizer->Add(new wxHyperlinkCtrl(this, wxID_ANY, info.homepage, info.homepage, wxDefaultPosition,
                                 wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink"),
             0, wxALL, FromDIP(5));
  sizer->Add(new wxStaticText(this, wxID_ANY, prefs->GetProductName() + " " + info.version,
                              wxDefaultPosition, wxDefaultSize, 0, "staticText"),
             0, wxEXPAND | wxALL, FromDIP(5));
  sizer->Add(new wxStaticText(this, wxID_ANY, info.notice, wxDefaultPosition, wxDefaultSize, 0,
                              "staticText"),
             0, wxEXPAND | wxALL, FromDIP(5));
  SetSizerAndFit(sizer);
  // Without a Cancel button the toolkit gives Escape nothing to press.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // Other keys are skipped so that they still reach the focused control.
    if (event.GetKeyCode() != WXK_ESCAPE) {
      event.Skip();
      return;
    }
    // EndModal is valid only while ShowModal runs; a dialog opened with Show has to be closed
    // instead.
    if (IsModal())
      EndModal(wxID_CANCEL);
    else
      Close();
  });
}

nwAbout::~nwAbout() = default;
