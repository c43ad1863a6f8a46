// Pictures and label texts of the user interface. Pictures are files of the
// theme folder ("Themes/<name>/<picture>.<ext>"); labels pass through a table
// that could carry translations and otherwise returns the text unchanged.
#pragma once

#include <wx/string.h>
#include <wx/xml/xml.h>

#include <functional>
#include <map>
#include <memory>

class NWDictionary;
class wxBitmap;
class wxBitmapBundle;

class NWUIManager {
 public:
  NWUIManager();
  virtual ~NWUIManager();

  // Remembers the theme and reads its theme.cfg from the preferences' Themes
  // folder. When the preferences found no data at all, that is fatal as a
  // missing picture is, with their message.
  void LoadTheme(const wxString& name);
  // Same with an explicit Themes folder (tests, and LoadTheme itself).
  void LoadThemeFrom(const wxString& themesFolder, const wxString& name);

  // Full path of the picture file; among ".jpg", ".bmp", ".png", ".tiff" the
  // last one that exists wins. A missing picture is fatal: the user is told
  // "<name>-<name>:skin lost" and the program ends with status 0.
  wxString GetImagePath(const wxString& name);
  // The picture itself, read from GetImagePath's file. A file that does not
  // read as a picture (cut short, damaged, not a picture at all) counts as
  // missing, with the same message; the toolkit is never asked to show it.
  // An empty bitmap when the fatal handler returns.
  wxBitmap GetPicture(const wxString& name);
  // GetPicture's picture with the theme's larger copies of it for scaled
  // screens, where it has them: "<name>_1_5x" and "<name>_2x" beside it,
  // of 1.5 and 2 times its size. A larger copy that is missing, does not
  // read or has another size is left out (the toolkit scales the picture
  // instead), without a word; only the picture itself is fatal when lost.
  wxBitmapBundle GetPictureBundle(const wxString& name);
  wxString GetLabel(const wxString& text);

  const wxString& GetThemeName() const { return themeName; }
  // Whether the theme's theme.cfg was read as a property list.
  bool HasThemeFile() const;
  size_t GetLabelCount() const { return labels.size(); }

  // What happens when a picture is missing; the default shows the message box
  // and exits. Tests replace it.
  using FatalHandler = std::function<void(const wxString& message)>;
  void SetFatalHandler(FatalHandler handler) { onFatal = std::move(handler); }

 private:
  std::map<wxString, wxString> labels;
  wxXmlDocument themeDocument;
  std::unique_ptr<NWDictionary> themeDictionary;
  wxString themeName;
  wxString themesFolder;
  FatalHandler onFatal;
  void PictureLost(const wxString& name);
};

NWUIManager& GetUIManager();
// Shorthands used by every window.
wxString GetLabel(const wxString& text);
wxString GetImagePath(const wxString& name);
wxBitmap GetPicture(const wxString& name);
