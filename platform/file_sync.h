// Getting written bytes onto the disk: a file another owner (a library with
// its own file handle) keeps writing, pushed to the disk now and then so that
// a power cut or a kill loses at most the last moments; files written whole
// under a temporary name and only then given their own, so that a reader (a
// folder watcher, another program) sees no file or all of it; and files made
// new for a writer of our own (a movie), never under a name something else
// has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Both writers below put `data` into a file of their own making beside the
// target: a hidden name nobody can have chosen in advance, created afresh
// (never an existing file, never through a link someone planted), pushed to
// the disk, then renamed. On failure `problem` says why in the system's
// words and nothing is left behind.

// Replaces `target` (a link there is replaced, not followed: a caller that
// writes through links resolves them first). `mode` is the most the file
// may allow: a new file gets `mode` less the umask; an existing file keeps
// its permissions where they are stricter, and never gets more than `mode`.
// On failure the target is untouched.
bool ReplaceFileAtomically(const std::string& target, const void* data, size_t size, unsigned mode,
                           std::string& problem);

// The end of a chain of symbolic links, for a save that writes through them
// so that a link the user keeps (a dotfiles folder) still leads to the saved
// file.
struct LinkEnd {
  std::string path;     // the path itself when it is no link; need not exist
  bool linked = false;  // reached through at least one link
  // Why a save must not replace it, in words that follow its name ("which is
  // a device"); empty when one may. See RefusalAtLinkEnd.
  std::string refusal;
};

// Follows `path`'s links to their end. False, with `problem` in the
// system's words, when the chain cannot be followed (a loop, a link that
// cannot be read).
bool FollowLinks(const std::string& path, LinkEnd& end, std::string& problem);

// Why a save must not replace `target`, reached through a link; empty when
// it may. Through a link a save replaces only a regular file of the user's,
// or makes a new one, in a folder of the user's: never a device, a FIFO, a
// socket, or another user's file or folder (on Windows, whose files and
// folders belong to groups as often as to users, the kind of file alone).
std::string RefusalAtLinkEnd(const std::string& target);

// ReplaceFileAtomically at the end of `path`'s links, followed again now;
// `end` says where that is. Nothing is written, and `problem` is
// `end.refusal`, when the links end where no save may write.
bool ReplaceThroughLinks(const std::string& path, const void* data, size_t size, unsigned mode,
                         LinkEnd& end, std::string& problem);

// Writes a new file that replaces nothing: it takes the name `nextName()`
// gives, and when that name is taken by then (even by a broken link), the
// name `nextName()` gives when asked again, up to a hundred times. The names
// all lie in one folder. The file's mode is 0666 less the umask, as for any
// file a program makes. `written` is the name it took.
bool WriteNewFileAtomically(const std::function<std::string()>& nextName, const void* data,
                            size_t size, std::string& written, std::string& problem);

// Whether anything has this name: a file, a folder, a link (even one that
// leads nowhere).
bool NameTaken(const std::string& path);

// A file of our own making, for reading and writing: created new under a
// name nothing had (never an existing file, folder, device or FIFO, never
// through a link, even one that leads nowhere), so that nothing planted at
// its name is ever opened or written through and the open never waits.
// Read and written at offsets (there is no shared position), by one thread
// at a time. Failures are errno values (ENOSPC, EFBIG, EIO ...; on Windows
// the nearest one).
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool IsOpen() const { return handle != kNone; }
  // The name it was created under.
  const std::string& Path() const { return path; }
  // Writes all of `data` at `offset`: 0 or the failure.
  int WriteAt(int64_t offset, const void* data, size_t size);
  // Reads up to `size` bytes at `offset`: how many (0 at the end), or minus
  // the failure.
  int64_t ReadAt(int64_t offset, void* data, size_t size);
  // The file's size, or minus the failure.
  int64_t Size() const;
  // Cuts the file to `size` bytes (or grows it with zeros): 0 or the failure.
  int Truncate(int64_t size);
  // Waits until the data written so far is on the disk: 0 or the failure.
  int Sync();
  // 0 or the failure the close reports (a write the system had kept back).
  int Close();

 private:
  friend int CreateNewFile(const std::function<std::string()>& nextName, NewFile& file,
                           std::string& problem);
  static constexpr intptr_t kNone = -1;
  intptr_t handle = kNone;  // a file descriptor, or a Windows HANDLE
  std::string path;
};

// Makes `file` under the name `nextName()` gives; when something has that
// name already (see NameTaken), under the next name it gives, up to a hundred
// times (an empty name ends the search). 0, or the failure (an errno value)
// with the system's words in `problem` when no file could be made.
int CreateNewFile(const std::function<std::string()>& nextName, NewFile& file,
                  std::string& problem);

}  // namespace platform
