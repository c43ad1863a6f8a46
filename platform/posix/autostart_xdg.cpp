// Starting with the session through an XDG autostart entry in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart).
#include "platform/autostart.h"
#include "platform/posix/autostart_xdg.h"

#include "platform/desktop.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {
namespace xdg {
namespace {
const char* kProductName = "Lumivex Screen Recorder";

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
}  // namespace

wxString AutostartFilePath(const wxString& autostartFolder) {
  return JoinPath(autostartFolder, wxString(kProductName) + ".desktop");
}

wxString QuoteExecArgument(const wxString& argument) {
  wxString quoted = "\"";
  for (wxUniChar c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\"";
  return EscapeDesktopString(quoted);
}

wxString EscapeDesktopString(const wxString& value) {
  wxString escaped;
  for (wxUniChar c : value) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else if (c == '\t')
      escaped += "\\t";
    else if (c == '\r')
      escaped += "\\r";
    else
      escaped += c;
  }
  return escaped;
}

wxString AutostartEntryText(const wxString& program, const wxString& workingFolder) {
  wxString text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Version=1.5\n"
       << "Name=" << kProductName << "\n"
       << "Exec=" << QuoteExecArgument(program) << "\n"
       << "Path=" << EscapeDesktopString(workingFolder) << "\n"
       << "Terminal=false\n";
  return text;
}

bool CreateAutostartEntry(const wxString& path, const wxString& program,
                          const wxString& workingFolder) {
  wxString folder = wxFileName(path).GetPath();
  if (!FolderExists(folder) && !CreateFolderWithParents(folder)) return false;
  // "x": never replace a file that appeared in the meantime.
  FilePtr file(std::fopen(path.utf8_str(), "wx"));
  if (!file) return false;
  const std::string bytes = AutostartEntryText(program, workingFolder).utf8_string();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  const bool closed = std::fclose(file.release()) == 0;
  if (written && closed) return true;
  std::remove(path.utf8_str());  // a half-written entry would start nothing
  return false;
}

bool RemoveAutostartEntry(const wxString& path) {
  if (!FileExists(path)) return true;
  return std::remove(path.utf8_str()) == 0 || errno == ENOENT;
}

bool UpdateAutostart(bool wanted, const wxString& path, const wxString& program,
                     const wxString& workingFolder) {
  if (!wanted) return RemoveAutostartEntry(path);
  return FileExists(path) || CreateAutostartEntry(path, program, workingFolder);
}

}  // namespace xdg

bool StartsWithSession() { return FileExists(xdg::AutostartFilePath(AutostartFolder())); }

bool SetStartWithSession(bool on, const wxString& workingFolder) {
  const wxString program = wxStandardPaths::Get().GetExecutablePath();
  return xdg::UpdateAutostart(on, xdg::AutostartFilePath(AutostartFolder()), program,
                              workingFolder);
}

}  // namespace platform
