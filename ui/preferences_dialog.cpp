#include "ui/preferences_dialog.h"

#include "settings/app_pref.h"
#include "ui/general_panel.h"
#include "ui/hotkey_panel.h"
#include "ui/message_box.h"
#include "ui/output_panel.h"

#include <wx/bookctrl.h>

namespace {
const wxSize kPageSize(480, 500);
}  // namespace

wxBEGIN_EVENT_TABLE(NWPropertySheetDialog, wxPropertySheetDialog)
  EVT_BUTTON(wxID_OK, NWPropertySheetDialog::OnOK)
wxEND_EVENT_TABLE()

NWPropertySheetDialog::NWPropertySheetDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                             std::function<void()> onHotKeysSaved) {
  if (!Create(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)) return;
  CreateButtons(wxOK | wxCANCEL);

  wxBookCtrlBase* book = GetBookCtrl();
  const wxSize pageSize = FromDIP(kPageSize);
  generalPage = new NWGeneralPanel(book, wxID_ANY, wxPoint(0, 0), pageSize);
  hotKeyPage =
      new nwHotKeyPanel(book, wxID_ANY, wxPoint(0, 0), pageSize, std::move(onHotKeysSaved));
  outputPage = new nwOutputPanel(book, wxID_ANY, wxPoint(0, 0), pageSize);
  // Tab titles are fixed texts, not looked up in the theme.
  book->AddPage(generalPage, "General");
  book->AddPage(hotKeyPage, "Hot Keys");
  book->AddPage(outputPage, "Output");
  // The book takes the size of its first page; the Output page is wider.
  wxSize largest;
  for (wxWindow* page : {static_cast<wxWindow*>(generalPage), static_cast<wxWindow*>(hotKeyPage),
                         static_cast<wxWindow*>(outputPage)})
    largest.IncTo(page->GetBestSize());
  book->SetMinSize(book->CalcSizeFromPage(largest));

  LayoutDialog(wxBOTH);
}

NWPropertySheetDialog::~NWPropertySheetDialog() = default;

void NWPropertySheetDialog::OnOK(wxCommandEvent&) {
  if (generalPage) generalPage->SaveSettings();
  if (hotKeyPage) hotKeyPage->SaveSettings();
  if (outputPage) outputPage->SaveSettings();
  // Written now, not only at Quit, so that a crash later loses nothing that
  // was confirmed here. A failed write keeps the changes in memory for the
  // next try.
  NWAppPref* prefs = NWAppPref::GetInstance();
  if (!prefs->SavePreferences()) ShowMessageBox(prefs->SaveFailureReason(), this);
  EndModal(wxID_OK);
}
