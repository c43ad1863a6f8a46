/*
 * Collects the muxer's output in memory and moves it to the file in chosen steps. Bytes pass from
 * the AVIOContext's buffer through Write into `pending`, and from there to the file at Commit or
 * just before a rewrite. `committed` plus the size of `pending` is the logical end of the output,
 * which Write and Seek both work out from these two. After a failed write, Commit, Sync and Write
 * return the stored code until Open is given a new target.
 */
#include "engine/packet_boundary_output.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

// The muxer's own buffer; what it holds reaches `pending` at every flush.
constexpr int kBufferSize = 32 * 1024;

}  // namespace

PacketBoundaryOutput::~PacketBoundaryOutput() { Close(); }

int PacketBoundaryOutput::Open(const std::string& utf8Path) {
  Close();
  std::string problem;
  bool asked = false;
  // Offers the path on the first call only, so CreateNewFile cannot be handed the same name twice.
  auto once = [&] {
    const bool first = !asked;
    asked = true;
    return first ? utf8Path : std::string();
  };
  const int failure = platform::CreateNewFile(once, ownFile, problem);
  if (failure) return AVERROR(failure);
  // The Close inside this overload leaves the new file open: `file` is still null here, so it does
  // not point to ownFile.
  return Open(ownFile);
}

int PacketBoundaryOutput::Open(platform::NewFile& target) {
  Close();
  file = &target;
  committed = position = 0;
  error = 0;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
  io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &Write, &Seek) : nullptr;
  if (!io) {
    av_free(buffer);
    file = nullptr;
    return AVERROR(ENOMEM);
  }
  return 0;
}

int PacketBoundaryOutput::Commit() {
  if (error) return error;
  if (!io) return 0;
  avio_flush(io);  // the muxer's buffer into `pending`
  // avio_flush returns nothing; a write that failed inside it shows only in `error`.
  if (error) return error;
  if (pending.empty()) return 0;
  int result = WriteToFile(committed, pending.data(), pending.size());
  if (result < 0) return Fail(result);
  committed += static_cast<int64_t>(pending.size());
  pending.clear();
  return 0;
}

int PacketBoundaryOutput::Sync() {
  if (error) return error;
  const int result = file ? file->Sync() : 0;
  return result ? AVERROR(result) : 0;
}

int PacketBoundaryOutput::Close() {
  int result = Commit();
  if (io) {
    // Freed through the context, since libavformat may have replaced the buffer given to it, and
    // avio_context_free does not free it.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  if (file == &ownFile) {
    const int closed = ownFile.Close();
    if (result >= 0 && closed) result = AVERROR(closed);
  }
  file = nullptr;
  pending.clear();
  return result;
}

int PacketBoundaryOutput::Write(void* opaque, uint8_t* data, int size) {
  auto& self = *static_cast<PacketBoundaryOutput*>(opaque);
  if (self.error) return self.error;
  const int64_t end = self.committed + static_cast<int64_t>(self.pending.size());
  // With 1000 bytes committed and 200 pending the end is 1200: position 1200 appends, while
  // position 40 first writes out the 200 and then overwrites in place.
  if (self.position == end) {
    self.pending.insert(self.pending.end(), data, data + size);
  } else {
    // A rewrite (the muxer went back to patch a header): the file must
    // first hold everything before it.
    if (!self.pending.empty()) {
      int result = self.WriteToFile(self.committed, self.pending.data(), self.pending.size());
      if (result < 0) return self.Fail(result);
      self.committed = end;
      self.pending.clear();
    }
    int result = self.WriteToFile(self.position, data, size);
    if (result < 0) return self.Fail(result);
    // A rewrite may run past the end: 20 bytes at 1190 move it from 1200 to 1210.
    self.committed = std::max(self.committed, self.position + size);
  }
  self.position += size;
  return size;
}

int64_t PacketBoundaryOutput::Seek(void* opaque, int64_t offset, int whence) {
  auto& self = *static_cast<PacketBoundaryOutput*>(opaque);
  const int64_t end = self.committed + static_cast<int64_t>(self.pending.size());
  int64_t target = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      // A size query leaves `position` where it was.
      return end;
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = self.position + offset;
      break;
    case SEEK_END:
      target = end + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (target < 0) return AVERROR(EINVAL);
  self.position = target;
  return target;
}

int PacketBoundaryOutput::WriteToFile(int64_t at, const uint8_t* data, size_t size) {
  const int result = file->WriteAt(at, data, size);
  return result ? AVERROR(result) : 0;
}

// Cuts off what a failed write may have left of itself (part of a commit),
// so that the file ends where the last whole one did.
int PacketBoundaryOutput::Fail(int code) {
  error = code;
  pending.clear();
  file->Truncate(committed);
  return code;
}
