#include "ui/message_box.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

void ShowMessageBox(const wxString& text, wxWindow* parent) {
  wxGenericMessageDialog box(parent, text, "Message", wxOK | wxCENTRE);
  box.ShowModal();
}
