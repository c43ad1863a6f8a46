#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_sync.h"

extern "C" {
#include <libavformat/avio.h>
}

// The file a muxer writes a movie into, grown only at points the writer
// names: what the muxer writes is held in memory until Commit, which appends
// it to the file in one write (one system call where the system takes it
// whole). A recording cut short (a kill, a crash) then
// ends where the muxer had finished a packet, never inside one, and a write
// that fails (a full disk) is cut back to the end of the last commit: a
// strict player reads such a file to its end without a damaged frame. The
// file is always one made new (platform::NewFile): never a file, link or
// FIFO that had its name before.
//
// Rewrites of bytes already in the file (a header patched at the end) go to
// the file at once, after what is pending.
//
// One thread at a time: the muxer's.
class PacketBoundaryOutput {
 public:
  PacketBoundaryOutput() = default;
  ~PacketBoundaryOutput();
  PacketBoundaryOutput(const PacketBoundaryOutput&) = delete;
  PacketBoundaryOutput& operator=(const PacketBoundaryOutput&) = delete;

  // Creates the file at `utf8Path`, a name nothing may have yet. 0 or an
  // AVERROR code.
  int Open(const std::string& utf8Path);
  // Writes into `file` (new and empty), which must outlive this object and
  // is left open by Close. 0 or an AVERROR code.
  int Open(platform::NewFile& file);
  // The muxer's output (AVFormatContext::pb, with AVFMT_FLAG_CUSTOM_IO);
  // owned here. Null before Open.
  AVIOContext* Context() const { return io; }
  // Appends to the file what the muxer has written since the last commit.
  // 0, or the AVERROR of the failed write: the file is then cut back to
  // where the last commit left it and nothing more reaches it.
  int Commit();
  // Waits until what the commits wrote is on the disk. 0 or an AVERROR code.
  int Sync();
  // Commits what is pending and closes the file (one it made itself). 0 or
  // an AVERROR code.
  int Close();
  // Bytes the file holds from commits (and rewrites).
  int64_t CommittedSize() const { return committed; }

 private:
  static int Write(void* opaque, uint8_t* data, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);
  int WriteToFile(int64_t position, const uint8_t* data, size_t size);
  int Fail(int code);

  platform::NewFile ownFile;          // made by Open(path)
  platform::NewFile* file = nullptr;  // the file written
  AVIOContext* io = nullptr;          // what the muxer writes into
  std::vector<uint8_t> pending;
  int64_t committed = 0;  // the file's end, as far as commits have written it
  int64_t position = 0;   // where the muxer's next bytes go
  int error = 0;          // the first failed write; nothing is written after it
};
