// The OS's half of the program's log: where the file lives, how it is opened
// for appending, set aside and written, and the local time. The rest (the
// lock, the stamps, the size limit) is shared by every OS in log.cpp.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace platform::logfile {

// One open log file, appended to; closed when destroyed.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // Writes all of `bytes` at the end, as far as the disk takes them: a full
  // disk loses the message and the program goes on.
  virtual void Append(const std::string& bytes) = 0;
  // The file's size when it was opened.
  virtual int64_t SizeAtOpening() const = 0;
};

// LogFilePath() with its folders made; empty when there is no such path or
// the folders cannot be made.
std::string PreparedPath();
// Opens (creating, readable by the user alone where the OS has modes) the
// file at `path` for appending; null when it cannot be.
std::unique_ptr<AppendFile> OpenForAppending(const std::string& path);
// The size of the file at `path`; -1 when there is none.
int64_t FileSize(const std::string& path);
// Renames `path` to `path` + ".1", replacing an older one.
void SetAside(const std::string& path);
std::tm LocalTime(std::time_t seconds);

// What ends each line in this OS's text files.
extern const char kLineEnd[];

}  // namespace platform::logfile
