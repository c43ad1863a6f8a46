// The desktop on POSIX systems with the XDG conventions: the XDG user and
// configuration folders, programs started with posix_spawn, xdg-open as the
// default handler.
#include "platform/desktop.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <thread>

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
    wxString candidate = JoinPath(dirs.GetNextToken(), program);
    if (access(candidate.utf8_str(), X_OK) == 0) return true;
  }
  return false;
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
  return dir.empty() ? JoinPath(HomeFolder(), "Videos") : dir;
}

wxString PicturesFolder() {
  wxString dir = XdgUserDir("PICTURES");
  return dir.empty() ? JoinPath(HomeFolder(), "Pictures") : dir;
}

wxString ConfigHomeFolder() {
  wxString config = Env("XDG_CONFIG_HOME");
  if (config.empty() || !config.StartsWith("/")) config = JoinPath(HomeFolder(), ".config");
  return config;
}

wxString AutostartFolder() { return JoinPath(ConfigHomeFolder(), "autostart"); }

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
  for (size_t slash = bytes.find('/', 1);; slash = bytes.find('/', slash + 1)) {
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

LaunchResult StartProgram(const std::vector<wxString>& words) {
  LaunchResult result;
  if (words.empty() || words.front().empty()) {
    result.error = "no program is set";
    return result;
  }
  result.program = words.front();
  std::vector<std::string> storage;
  for (const auto& w : words) storage.emplace_back(w.utf8_str().data());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  // The program gets its own session (it outlives ours and none of our
  // terminal's signals reach it), no blocked signals and the default
  // handling of the ones a program expects to find at their default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The C library reports a failed exec (missing program, no permission,
  // not an executable) as the result of posix_spawnp itself.
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    result.error = wxSysErrorMsgStr(rc);
    return result;
  }
  result.processId = pid;
  // Nothing waits for the program; this thread only collects its exit status
  // so that no defunct process stays behind while we run.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return result;
}

LaunchResult OpenWithDefaultHandler(const wxString& target) {
  return StartProgram({"xdg-open", target});
}

}  // namespace platform
