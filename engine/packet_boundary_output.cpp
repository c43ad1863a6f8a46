#include "engine/packet_boundary_output.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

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
  path = utf8Path;
  committed = position = 0;
  error = 0;
  // Unbuffered: each write of a commit reaches the system as one call.
  int result = avio_open(&file, path.c_str(), AVIO_FLAG_WRITE | AVIO_FLAG_DIRECT);
  if (result < 0) return result;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
  io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &Write, &Seek) : nullptr;
  if (!io) {
    av_free(buffer);
    avio_closep(&file);
    return AVERROR(ENOMEM);
  }
  return 0;
}

int PacketBoundaryOutput::Commit() {
  if (error) return error;
  if (!io) return 0;
  avio_flush(io);  // the muxer's buffer into `pending`
  if (error) return error;
  if (pending.empty()) return 0;
  int result = WriteToFile(committed, pending.data(), pending.size());
  if (result < 0) return Fail(result);
  committed += static_cast<int64_t>(pending.size());
  pending.clear();
  return 0;
}

int PacketBoundaryOutput::Close() {
  int result = Commit();
  if (io) {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  if (file) {
    int closed = avio_closep(&file);
    if (result >= 0) result = closed;
  }
  pending.clear();
  return result;
}

int PacketBoundaryOutput::Write(void* opaque, uint8_t* data, int size) {
  auto& self = *static_cast<PacketBoundaryOutput*>(opaque);
  if (self.error) return self.error;
  const int64_t end = self.committed + static_cast<int64_t>(self.pending.size());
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
  if (avio_tell(file) != at) {
    int64_t moved = avio_seek(file, at, SEEK_SET);
    if (moved < 0) return static_cast<int>(moved);
  }
  // The file layer refuses a direct write beyond its packet size (256 KiB
  // for files): a long movie's index or a large key frame goes in pieces.
  const size_t largest = file->max_packet_size > 0 ? static_cast<size_t>(file->max_packet_size)
                                                   : static_cast<size_t>(INT_MAX);
  while (size > 0 && file->error >= 0) {
    int piece = static_cast<int>(std::min(size, largest));
    avio_write(file, data, piece);
    data += piece;
    size -= static_cast<size_t>(piece);
  }
  return file->error;
}

// Cuts off what a failed write may have left of itself (part of a commit),
// so that the file ends where the last whole one did.
int PacketBoundaryOutput::Fail(int code) {
  error = code;
  pending.clear();
  std::error_code ignored;  // not a plain file (a device): nothing to cut
  std::filesystem::resize_file(std::filesystem::u8path(path), static_cast<uintmax_t>(committed),
                               ignored);
  return code;
}
