// Reading the theme's pictures: apart from theme_manager.cpp, which the
// fuzz harnesses build without the toolkit's windows.
#include "platform/log.h"
#include "ui/theme_manager.h"

#include "platform/desktop.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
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

wxBitmapBundle NWUIManager::GetPictureBundle(const wxString& name) {
  const wxBitmap picture = GetPicture(name);
  if (!picture.IsOk()) return wxBitmapBundle();
  wxVector<wxBitmap> sizes;
  sizes.push_back(picture);
  const wxString path = GetImagePath(name);
  const wxString extension = path.AfterLast('.');
  const wxString stem = path.BeforeLast('.');
  const struct {
    const char* suffix;
    double scale;
  } larger[] = {{"_1_5x", 1.5}, {"_2x", 2.0}};
  for (const auto& copy : larger) {
    const wxString file = stem + copy.suffix + "." + extension;
    if (!platform::FileExists(file)) continue;
    wxImage image;
    {
      wxLogNull quiet;
      image.LoadFile(file, wxBITMAP_TYPE_ANY);
    }
    // Rounded as the theme's drawings round it (25 px: 38 at 1.5 times).
    const int width = static_cast<int>(picture.GetWidth() * copy.scale + 0.5);
    const int height = static_cast<int>(picture.GetHeight() * copy.scale + 0.5);
    if (image.IsOk() && image.GetWidth() == width && image.GetHeight() == height)
      sizes.push_back(wxBitmap(image));
  }
  return wxBitmapBundle::FromBitmaps(sizes);
}

wxBitmap GetPicture(const wxString& name) { return GetUIManager().GetPicture(name); }
