// Pushing a file's written bytes to the disk while another owner (a library
// with its own file handle) keeps writing it, so that a power cut or a kill
// loses at most the last moments.
#pragma once

#include <string>

namespace platform {

class FileSync {
 public:
  // Opens a second handle on the file at `utf8Path`; Sync does nothing when
  // that fails (the file is then only as safe as the system makes it).
  explicit FileSync(const std::string& utf8Path);
  ~FileSync();
  FileSync(const FileSync&) = delete;
  FileSync& operator=(const FileSync&) = delete;

  // Waits until the file's data written so far through any handle is on the
  // disk. False when the system reports an error.
  bool Sync();

 private:
  int fd = -1;
};

}  // namespace platform
