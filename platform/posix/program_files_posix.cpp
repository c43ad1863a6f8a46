// The program's folder from /proc/self/exe (Linux); the installed layout is
// the usual <prefix>/bin and <prefix>/share.
#include "platform/program_files.h"

#include "platform/desktop.h"

#include <unistd.h>

#include <string>

namespace platform {

wxString ProgramFolder() {
  std::string target(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) return wxString();
    // readlink adds no end mark and cuts a long target without an error, so a result that fills
    // the buffer may be incomplete: it is read again into one twice the size.
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return wxString();
  // Keeps the slash itself for a program directly in the root, where cutting at 0 would leave an
  // empty name.
  return wxString::FromUTF8(target.substr(0, slash == 0 ? 1 : slash));
}

wxString InstalledDataFolder(const wxString& programFolder) {
  wxString folder = programFolder;
  while (folder.length() > 1 && folder.EndsWith("/")) folder.RemoveLast();
  // Searches from the end: "/usr/bin" has its last slash at 4, and the four characters before it
  // are "/usr".
  const int slash = folder.Find('/', true);
  if (folder.length() <= 1 || slash == wxNOT_FOUND) return wxString();
  return JoinPath(JoinPath(folder.Left(static_cast<size_t>(slash)), "share"), "lumivex");
}

wxString UserSettingsFolder() { return JoinPath(ConfigHomeFolder(), "lumivex"); }

wxString TextModelsFolder() { return "/usr/share/tesseract-ocr/5/tessdata"; }

}  // namespace platform
