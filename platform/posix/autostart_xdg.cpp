// Starting with the session through an XDG autostart entry in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart).
#include "platform/posix/autostart_xdg.h"
#include "platform/autostart.h"

#include "platform/desktop.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace xdg {
namespace {
const char* kProductName = "Lumivex Screen Recorder";
const char* kProgramLink = "talvane";  // also the name the started process goes by
const char* kFolderLink = "base";

// Points `link` at `target`, replacing what was there in one step.
bool PointLink(const wxString& link, const wxString& target) {
  const std::string linkBytes = link.utf8_string();
  const std::string spare = linkBytes + ".new";
  unlink(spare.c_str());  // left over from an interrupted run
  // symlink() fails on an existing name, so the link is made under the spare name and rename()
  // puts it over the old one; a reader finds the old link or the new one, never a gap.
  if (symlink(target.utf8_str(), spare.c_str()) != 0) return false;
  if (rename(spare.c_str(), linkBytes.c_str()) == 0) return true;
  unlink(spare.c_str());
  return false;
}

// Removes `path` when it is a link: anything else there is not ours.
void RemoveLink(const wxString& path) {
  struct stat st;
  // lstat looks at the link itself; stat would follow it and never report a link.
  if (lstat(path.utf8_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(path.utf8_str());
}

struct FileCloser {
  // unique_ptr skips its deleter when it holds null, so a failed fopen never reaches fclose.
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
}  // namespace

wxString AutostartFilePath(const wxString& autostartFolder) {
  return JoinPath(autostartFolder, wxString(kProductName) + ".desktop");
}

wxString LaunchLinkFolder(const wxString& autostartFolder) {
  // Cutting at the last '/' gives the sibling folder: /home/u/.config/autostart leads to
  // /home/u/.config/lumivex. A trailing slash on the argument would put the folder inside
  // autostart instead.
  return JoinPath(autostartFolder.BeforeLast('/'), "lumivex");
}

wxString QuoteExecArgument(const wxString& argument) {
  wxString quoted = "\"";
  for (wxUniChar c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\"";
  // The key-file escapes go on last because a reader undoes them first and the quoting after that.
  // The argument a$b% leaves the loop as "a\$b%%" and ends as "a\\$b%%".
  return EscapeDesktopString(quoted);
}

wxString EscapeDesktopString(const wxString& value) {
  wxString escaped;
  // One pass over the input, so a backslash added here is not escaped a second time.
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
       << "Version=1.0\n"
       << "Name=" << kProductName << "\n"
       << "Exec=" << QuoteExecArgument(program) << "\n"
       << "Path=" << EscapeDesktopString(workingFolder) << "\n"
       << "Terminal=false\n";
  return text;
}

bool CreateAutostartEntry(const AutostartTarget& target) {
  const wxString folder = wxFileName(target.entryPath).GetPath();
  if (!FolderExists(folder) && !CreateFolderWithParents(folder)) return false;
  // Checked before the links are touched, so a call that finds an entry leaves its links as they
  // were.
  if (FileExists(target.entryPath)) return false;
  const wxString program = JoinPath(target.linkFolder, kProgramLink);
  const wxString workingFolder = JoinPath(target.linkFolder, kFolderLink);
  if (!FolderExists(target.linkFolder) && !CreateFolderWithParents(target.linkFolder)) return false;
  // The links come before the entry, so that the entry is never there without something to start.
  if (!PointLink(program, target.program) || !PointLink(workingFolder, target.workingFolder))
    return false;
  // "x": never replace a file that appeared in the meantime.
  FilePtr file(std::fopen(target.entryPath.utf8_str(), "wx"));
  if (!file) return false;
  const std::string bytes = AutostartEntryText(program, workingFolder).utf8_string();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // release() takes the file from the pointer, which would otherwise close it a second time. The
  // result counts because buffered bytes may reach the disk only here, and a full disk then shows
  // up as a failed close.
  const bool closed = std::fclose(file.release()) == 0;
  if (written && closed) return true;
  std::remove(target.entryPath.utf8_str());  // a half-written entry would start nothing
  return false;
}

bool RemoveAutostartEntry(const AutostartTarget& target) {
  // ENOENT means the file went away between the check and the removal, which is the wanted result
  // too.
  const bool removed = !FileExists(target.entryPath) ||
                       std::remove(target.entryPath.utf8_str()) == 0 || errno == ENOENT;
  // An entry that could not be removed still starts through the links, so they stay with it.
  if (!removed) return false;
  RemoveLink(JoinPath(target.linkFolder, kProgramLink));
  RemoveLink(JoinPath(target.linkFolder, kFolderLink));
  rmdir(target.linkFolder.utf8_str());  // stays when something else is in it
  return true;
}

bool UpdateAutostart(bool wanted, const AutostartTarget& target) {
  if (!wanted) return RemoveAutostartEntry(target);
  // An entry already there is enough: neither it nor its links are rewritten.
  return FileExists(target.entryPath) || CreateAutostartEntry(target);
}

}  // namespace xdg

// The entry on the disk is the only record of the choice, so one deleted by hand reads as off.
bool StartsWithSession() { return FileExists(xdg::AutostartFilePath(AutostartFolder())); }

bool SetStartWithSession(bool on, const wxString& workingFolder) {
  const wxString folder = AutostartFolder();
  return xdg::UpdateAutostart(on, {xdg::AutostartFilePath(folder), xdg::LaunchLinkFolder(folder),
                                   wxStandardPaths::Get().GetExecutablePath(), workingFolder});
}

}  // namespace platform
