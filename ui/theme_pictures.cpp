// Reading the theme's pictures: apart from theme_manager.cpp, which the
// fuzz harnesses build without the toolkit's windows.
#include "platform/log.h"
#include "ui/theme_manager.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>

wxBitmap NWUIManager::GetPicture(const wxString& name) {
  const wxString path = GetImagePath(name);
  if (path.empty()) return wxBitmap();
  wxImage image;
  {
    // The toolkit's own complaint would be a dialog of its own.
    wxLogNull quiet;
    image.LoadFile(path, wxBITMAP_TYPE_ANY);
  }
  if (image.IsOk()) return wxBitmap(image);
  platform::LogLine((path + ": not a picture that can be read").utf8_string(),
                    platform::LogEcho::ToStderr);
  PictureLost(name);
  return wxBitmap();
}

wxBitmap GetPicture(const wxString& name) { return GetUIManager().GetPicture(name); }
