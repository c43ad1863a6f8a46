/*
 * Starts the program at login by keeping a desktop entry file in the startup folder.
 * UpdateAutostart compares the wish with the file's presence and then creates or removes it. The
 * entry's text passes through two layers of escaping, one for the command line and one for the
 * file format.
 */
#include "ui/autostart.h"

#include "platform/desktop.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

namespace {
const char* kProductName = "Lumivex Screen Recorder";

// unique_ptr skips the deleter for a null pointer, so a failed fopen does not reach fclose.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
}  // namespace

wxString AutostartFilePath(const wxString& startupFolder) {
  return startupFolder + platform::PathSeparator() + kProductName + ".desktop";
}

// Quotes for the command line first, then escapes the result as a desktop string. The order
// matters: a$b becomes "a\$b" and then "a\\$b", and a single backslash ends as four. A percent
// sign is doubled because a lone one starts a field code in Exec.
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
    if (c == '\\') escaped += "\\\\";
    else if (c == '\n') escaped += "\\n";
    else if (c == '\t') escaped += "\\t";
    else if (c == '\r') escaped += "\\r";
    else escaped += c;
  }
  return escaped;
}

wxString AutostartEntryText(const wxString& program, const wxString& baseFolder) {
  wxString text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Version=1.5\n"
       << "Name=" << kProductName << "\n"
       << "Exec=" << QuoteExecArgument(program) << "\n"
       << "Path=" << EscapeDesktopString(baseFolder) << "\n"
       << "Terminal=false\n";
  return text;
}

// False also when the file already exists, since the open mode refuses it; that file stays
// untouched.
bool CreateAutostartEntry(const wxString& path, const wxString& program, const wxString& baseFolder) {
  wxString folder = wxFileName(path).GetPath();
  if (!platform::FolderExists(folder) && !platform::CreateFolderWithParents(folder)) return false;
  // "x": never replace a file that appeared in the meantime.
  FilePtr file(std::fopen(path.utf8_str(), "wx"));
  if (!file) return false;
  const std::string bytes = AutostartEntryText(program, baseFolder).utf8_string();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Closing flushes the buffer, so a full disk may show up here first. release() hands the file
  // over, or FilePtr would close it a second time.
  const bool closed = std::fclose(file.release()) == 0;
  if (written && closed) return true;
  std::remove(path.utf8_str());  // a half-written entry would start nothing
  return false;
}

bool RemoveAutostartEntry(const wxString& path) {
  if (!platform::FileExists(path)) return true;
  // ENOENT means the file vanished after the check above, which is the state wanted.
  return std::remove(path.utf8_str()) == 0 || errno == ENOENT;
}

// An entry already present is kept as it is, whatever program or folder it names.
void UpdateAutostart(bool wanted, const wxString& path, const wxString& program,
                     const wxString& baseFolder) {
  if (!wanted) {
    RemoveAutostartEntry(path);
  } else if (!platform::FileExists(path)) {
    CreateAutostartEntry(path, program, baseFolder);
  }
}

wxString RunningProgramPath() { return wxStandardPaths::Get().GetExecutablePath(); }
