// theme.cfg as the theme manager reads it: the theme is taken whatever the
// file holds, its settings count exactly when the shared reader accepts the
// file as a property list, and a missing picture still ends in the fatal
// message rather than anything else.
#include "fuzz/fuzz_support.h"
#include "settings/plist.h"
#include "ui/message_box.h"
#include "ui/theme_manager.h"

#include <filesystem>

// The theme manager shows its fatal message in a box; the harnesses have no
// windows, and the handler below replaces the box anyway.
void ShowMessageBox(const wxString&, wxWindow*) { std::abort(); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitToolkit();
  std::filesystem::create_directories(fuzz::ScratchFolder() + "/Themes/default");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string themes = fuzz::ScratchFolder() + "/Themes";
  fuzz::WriteBytes(themes + "/default/theme.cfg", data, size);

  NWUIManager manager;
  int fatal = 0;
  manager.SetFatalHandler([&](const wxString& message) {
    FUZZ_CHECK(message == "logo128-logo128:skin lost");
    ++fatal;
  });
  manager.LoadThemeFrom(wxString::FromUTF8(themes.c_str()), "default");
  FUZZ_CHECK(manager.GetThemeName() == "default");

  wxXmlDocument document;
  const bool readable = LoadPlistBytes(document, reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(manager.HasThemeFile() ==
             (readable && DictionaryFromNode(document.GetRoot()) != nullptr));

  manager.GetImagePath("logo128");
  FUZZ_CHECK(fatal == 1);
  return 0;
}
