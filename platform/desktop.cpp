#include "platform/desktop.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace platform {
namespace {

wxString Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? wxString::FromUTF8(v) : wxString();
}

// Runs `xdg-user-dir NAME` and returns its answer, or empty when it is not
// available or names the home folder itself (its answer for unset folders).
wxString XdgUserDir(const char* name) {
  int fds[2];
  if (pipe(fds) != 0) return wxString();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"xdg-user-dir", name, nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-user-dir", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  while (!out.empty() && (out.back() == '\n' || out.back() == '/')) out.pop_back();
  wxString dir = wxString::FromUTF8(out.c_str());
  if (dir.empty() || dir == HomeFolder()) return wxString();
  return dir;
}

bool OnPath(const wxString& program) {
  wxString path = Env("PATH");
  wxStringTokenizer dirs(path, ":");
  while (dirs.HasMoreTokens()) {
    wxString candidate = dirs.GetNextToken() + "/" + program;
    if (access(candidate.utf8_str(), X_OK) == 0) return true;
  }
  return false;
}

pid_t Spawn(const std::vector<wxString>& words) {
  if (words.empty()) return 0;
  std::vector<std::string> storage;
  for (const auto& w : words) storage.emplace_back(w.utf8_str().data());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  // Double fork so that no zombie is left behind and nothing waits.
  pid_t child = fork();
  if (child < 0) return 0;
  if (child == 0) {
    setsid();
    pid_t grandchild = 0;
    int rc = posix_spawnp(&grandchild, argv[0], nullptr, nullptr, argv.data(), environ);
    _exit(rc == 0 ? 0 : 127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? child : 0;
}

}  // namespace

wxString HomeFolder() {
  wxString home = Env("HOME");
  if (home.empty()) home = wxGetHomeDir();
  while (home.length() > 1 && home.EndsWith("/")) home.RemoveLast();
  return home;
}

wxString VideosFolder() {
  wxString dir = XdgUserDir("VIDEOS");
  return dir.empty() ? HomeFolder() + "/Videos" : dir;
}

wxString PicturesFolder() {
  wxString dir = XdgUserDir("PICTURES");
  return dir.empty() ? HomeFolder() + "/Pictures" : dir;
}

wxString AutostartFolder() {
  wxString config = Env("XDG_CONFIG_HOME");
  if (config.empty() || !config.StartsWith("/")) config = HomeFolder() + "/.config";
  return config + "/autostart";
}

wxString DefaultPainter() {
  for (const char* p : {"kolourpaint", "pinta", "gimp"})
    if (OnPath(p)) return p;
  return "xdg-open";
}

wxString DefaultPlayer() { return "xdg-open"; }

bool CreateFolderWithParents(const wxString& path) {
  if (FolderExists(path)) return true;
  // Byte paths in UTF-8 whatever the locale, and no toolkit error dialog:
  // the caller tells the user what could not be made.
  std::string bytes(path.utf8_str());
  for (size_t slash = bytes.find('/', 1); ; slash = bytes.find('/', slash + 1)) {
    std::string part = bytes.substr(0, slash);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return FolderExists(path);
}

bool FolderExists(const wxString& path) {
  struct stat st;
  return !path.empty() && stat(path.utf8_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const wxString& path) {
  struct stat st;
  return !path.empty() && stat(path.utf8_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<wxString> SplitCommandLine(const wxString& command) {
  std::vector<wxString> words;
  wxString current;
  bool inQuotes = false, haveWord = false;
  for (wxUniChar c : command) {
    if (c == '"') {
      inQuotes = !inQuotes;
      haveWord = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (haveWord) words.push_back(current);
      current.clear();
      haveWord = false;
    } else {
      current += c;
      haveWord = true;
    }
  }
  if (haveWord) words.push_back(current);
  return words;
}

long StartProgramOnFile(const wxString& command, const wxString& file) {
  std::vector<wxString> words = SplitCommandLine(command);
  if (words.empty()) return 0;
  words.push_back(file);
  return Spawn(words);
}

bool OpenWithDefaultHandler(const wxString& target) {
  return Spawn({"xdg-open", target}) != 0;
}

}  // namespace platform
