// Getting written bytes onto the disk: a file another owner (a library with
// its own file handle) keeps writing, pushed to the disk now and then so that
// a power cut or a kill loses at most the last moments; and a small file
// replaced whole, never left half written.
#pragma once

#include <cstddef>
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

// Writes `data` into "<target>.tmp", pushes it to the disk and renames it over
// `target`, so that a crash or a full disk never leaves a half-written file.
// A file the user made private stays private. On failure `problem` says why
// and the target is untouched.
bool ReplaceFileAtomically(const std::string& target, const void* data, size_t size,
                           std::string& problem);

}  // namespace platform
