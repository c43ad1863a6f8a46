/*
 * Feeds FFmpeg's demuxer from an already open file through read and seek callbacks that share one
 * position, then uses that to test whether a first packet can be read.
 */
#include "engine/movie_reader.h"

#include "engine/ffmpeg_ptr.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace {

constexpr int kReadBufferSize = 64 * 1024;

}  // namespace

MovieReader::~MovieReader() {
  if (io) {
    // FFmpeg may have replaced the buffer since it was allocated, so the context's current one is
    // freed, and first, because avio_context_free leaves it alone.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
}

AVIOContext* MovieReader::Context() {
  if (!io) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferSize));
    io = buffer ? avio_alloc_context(buffer, kReadBufferSize, 0, this, &Read, nullptr, &Seek)
                : nullptr;
    if (!io) av_free(buffer);
  }
  return io;
}

int MovieReader::Read(void* opaque, uint8_t* data, int size) {
  auto& self = *static_cast<MovieReader*>(opaque);
  const int64_t got = self.file.ReadAt(self.position, data, static_cast<size_t>(size));
  if (got < 0) return AVERROR(static_cast<int>(-got));
  // FFmpeg wants the end of the file as AVERROR_EOF, not as a count of 0.
  if (got == 0) return AVERROR_EOF;
  self.position += got;
  return static_cast<int>(got);
}

int64_t MovieReader::Seek(void* opaque, int64_t offset, int whence) {
  auto& self = *static_cast<MovieReader*>(opaque);
  const int64_t size = self.file.Size();
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      self.position = offset;
      break;
    case SEEK_CUR:
      self.position += offset;
      break;
    case SEEK_END:
      if (size < 0) return size;
      self.position = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  return self.position;
}

bool MovieHoldsAPacket(platform::NewFile& file) {
  if (!file.IsOpen() || file.Size() <= 0) return false;
  MovieReader reader(file);
  AVFormatContext* context = avformat_alloc_context();
  if (!context || !reader.Context()) {
    avformat_free_context(context);
    return false;
  }
  context->pb = reader.Context();
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input has already freed the context, so nothing is left to free here.
  if (avformat_open_input(&context, file.Path().c_str(), nullptr, nullptr) < 0) return false;
  // Declared after `reader`, so the demuxer is closed before the I/O context it reads through is
  // freed.
  InputContextPtr in(context);
  PacketPtr packet(av_packet_alloc());
  return packet && av_read_frame(context, packet.get()) >= 0;
}
