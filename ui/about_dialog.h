// The about dialog: logo, home page link, product name and version, notice.
// No buttons; the close box ends it.
#pragma once

#include <wx/dialog.h>

class nwAbout : public wxDialog {
 public:
  explicit nwAbout(wxWindow* parent);
  ~nwAbout() override;
};
