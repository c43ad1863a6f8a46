/*
 * Keeps the log as one append-only file behind a single mutex. OpenLog works out the path and
 * makes the folders before taking the lock, then OpenLocked sets an oversized file aside and opens
 * the current one. LogLine stamps and writes under the same lock and calls OpenLocked again once
 * the counted size passes the limit. Without an open file, messages go to stderr.
 */
#include "platform/log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kFolderName = "lumivex";
constexpr const char* kFileName = "talvane.log";

// The open log, shared by every thread; `lock` guards all of it.
struct LogFile {
  std::mutex lock;
  int fd = -1;
  // Kept after opening, so that LogLine can reopen the file when it grows too large.
  std::string path;
  // Counted along with each write, which spares asking the file system every time.
  int64_t size = 0;
};

LogFile& TheLog() {
  // Never destroyed: libraries may log from their own threads while the
  // process ends.
  static LogFile* log = new LogFile;
  return *log;
}

// mkdir -p for the log's folders (mode 700: a log may name the user's files).
bool MakeFolders(const std::string& folder) {
  // Starts at 1 to skip the leading slash: /a/b makes /a at the second slash and /a/b at the end.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info;
  // EEXIST is also the answer for a plain file of that name, so the last part is checked to be a
  // folder.
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Under the log's lock.
bool OpenLocked(LogFile& log) {
  if (log.fd >= 0) ::close(log.fd);
  log.fd = -1;
  log.size = 0;
  if (log.path.empty()) return false;
  struct stat info;
  if (::stat(log.path.c_str(), &info) == 0 && info.st_size > kLogSizeLimit)
    ::rename(log.path.c_str(), (log.path + ".1").c_str());
  log.fd = ::open(log.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log.fd < 0) return false;
  // Appending may continue an earlier run's file, so the count starts from what is already there.
  if (::fstat(log.fd, &info) == 0) log.size = info.st_size;
  return true;
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t done = ::write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;  // a full disk: the message is lost, the program goes on
    data += done;
    size -= static_cast<size_t>(done);
  }
}

std::string TimeStamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The seconds and the milliseconds come from the same reading of the clock, so they cannot
  // disagree.
  int millis = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(text + length, sizeof text - length, ".%03d ", millis);
  return text;
}

}  // namespace

std::string LogFilePath() {
  std::string state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // XDG ignores a relative XDG_STATE_HOME, as if it were unset.
  if (xdg && xdg[0] == '/') {
    state = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::string();
    state = std::string(home) + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  return state + "/" + kFolderName + "/" + kFileName;
}

bool OpenLog() {
  std::string path = LogFilePath();
  // An empty path makes OpenLocked close any earlier file and return false.
  if (!path.empty() && !MakeFolders(path.substr(0, path.rfind('/')))) path.clear();
  LogFile& log = TheLog();
  std::lock_guard<std::mutex> hold(log.lock);
  log.path = path;
  return OpenLocked(log);
}

void CloseLog() {
  LogFile& log = TheLog();
  std::lock_guard<std::mutex> hold(log.lock);
  if (log.fd >= 0) ::close(log.fd);
  log.fd = -1;
  log.path.clear();
}

void LogLine(std::string_view text, LogEcho echo) {
  // The mutex is not recursive: nothing called from here on may log through LogLine.
  LogFile& log = TheLog();
  std::lock_guard<std::mutex> hold(log.lock);
  if (echo == LogEcho::ToStderr || log.fd < 0) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  if (log.fd < 0) return;
  const std::string stamp = TimeStamp();
  std::string lines;
  lines.reserve(text.size() + stamp.size() + 1);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines += stamp;
    lines.append(text.data() + start, end - start);
    lines += '\n';
    // Steps over the line break, so "a\n" gives one stamped line and "a\nb" gives two.
    start = end + 1;
  }
  // Empty text skips the loop and still leaves a line with only the time.
  if (lines.empty()) lines = stamp + "\n";
  WriteAll(log.fd, lines.data(), lines.size());
  log.size += static_cast<int64_t>(lines.size());
  if (log.size > kLogSizeLimit) OpenLocked(log);
}

}  // namespace platform
