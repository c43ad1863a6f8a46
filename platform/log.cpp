// The program's log as every OS keeps it: one file shared by every thread
// under one lock, each line stamped with the local time, set aside once it
// grows past kLogSizeLimit. The OS's half is in log_file.h.
#include "platform/log.h"

#include "platform/log_file.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// The open log; `lock` guards all of it.
struct LogFile {
  std::mutex lock;
  std::unique_ptr<logfile::AppendFile> file;
  std::string path;
  int64_t size = 0;
};

LogFile& TheLog() {
  // Never destroyed: libraries may log from their own threads while the
  // process ends.
  static LogFile* log = new LogFile;
  return *log;
}

// Under the log's lock.
bool OpenLocked(LogFile& log) {
  log.file.reset();
  log.size = 0;
  if (log.path.empty()) return false;
  if (logfile::FileSize(log.path) > kLogSizeLimit) logfile::SetAside(log.path);
  log.file = logfile::OpenForAppending(log.path);
  if (!log.file) return false;
  log.size = log.file->SizeAtOpening();
  return true;
}

std::string TimeStamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  int millis = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  const std::tm local = logfile::LocalTime(seconds);
  char text[40];
  size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(text + length, sizeof text - length, ".%03d ", millis);
  return text;
}

// `text` as whole lines, each with `stamp` in front.
std::string StampedLines(std::string_view text, const std::string& stamp) {
  const size_t endLength = std::strlen(logfile::kLineEnd);
  // Where lines end with CR LF, a line's own CR would be doubled.
  const bool carriageReturns = logfile::kLineEnd[0] == '\r';
  std::string lines;
  lines.reserve(text.size() + stamp.size() + endLength);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines += stamp;
    lines.append(text.data() + start, end - start);
    if (carriageReturns && lines.back() == '\r') lines.pop_back();
    lines += logfile::kLineEnd;
    start = end + 1;
  }
  if (lines.empty()) lines = stamp + logfile::kLineEnd;
  return lines;
}

}  // namespace

bool OpenLog() {
  std::string path = logfile::PreparedPath();
  LogFile& log = TheLog();
  std::lock_guard<std::mutex> hold(log.lock);
  log.path = path;
  return OpenLocked(log);
}

void CloseLog() {
  LogFile& log = TheLog();
  std::lock_guard<std::mutex> hold(log.lock);
  log.file.reset();
  log.size = 0;
  log.path.clear();
}

void LogLine(std::string_view text, LogEcho echo) {
  LogFile& log = TheLog();
  std::lock_guard<std::mutex> hold(log.lock);
  if (echo == LogEcho::ToStderr || !log.file) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  if (!log.file) return;
  const std::string lines = StampedLines(text, TimeStamp());
  log.file->Append(lines);
  log.size += static_cast<int64_t>(lines.size());
  if (log.size > kLogSizeLimit) OpenLocked(log);
}

}  // namespace platform
