#include "engine/movie_defragment.h"

#include <filesystem>
#include <system_error>

#include "engine/ffmpeg_ptr.h"
#include "engine/packet_boundary_output.h"
#include "engine/writer_stage.h"
#include "platform/file_move.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace {

namespace fs = std::filesystem;

constexpr int kReadBufferSize = 64 * 1024;

// The demuxer's input: the movie read through our own handle.
class MovieReader {
 public:
  explicit MovieReader(platform::NewFile& file) : file(file) {}
  ~MovieReader() {
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
  MovieReader(const MovieReader&) = delete;
  MovieReader& operator=(const MovieReader&) = delete;

  AVIOContext* Context() {
    if (!io) {
      auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferSize));
      io = buffer ? avio_alloc_context(buffer, kReadBufferSize, 0, this, &Read, nullptr, &Seek)
                  : nullptr;
      if (!io) av_free(buffer);
    }
    return io;
  }

 private:
  static int Read(void* opaque, uint8_t* data, int size) {
    auto& self = *static_cast<MovieReader*>(opaque);
    const int64_t got = self.file.ReadAt(self.position, data, static_cast<size_t>(size));
    if (got < 0) return AVERROR(static_cast<int>(-got));
    if (got == 0) return AVERROR_EOF;
    self.position += got;
    return static_cast<int>(got);
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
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

  platform::NewFile& file;
  AVIOContext* io = nullptr;
  int64_t position = 0;
};

// The packets of `in`, in their order, into `out` as a new movie of
// `format`. An AVERROR code, or 0 with the movie complete.
int CopyPackets(AVFormatContext* in, const AVOutputFormat* format, const std::string& target,
                PacketBoundaryOutput& out) {
  AVFormatContext* context = nullptr;
  int result = avformat_alloc_output_context2(&context, format, nullptr, target.c_str());
  if (result < 0) return result;
  OutputContextPtr copy(context);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    if (!AddCopyOfStream(context, in->streams[i])) return AVERROR(ENOMEM);
  }
  context->pb = out.Context();
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  result = avformat_write_header(context, nullptr);
  if (result < 0) return result;
  PacketPtr packet(av_packet_alloc());
  if (!packet) return AVERROR(ENOMEM);
  while ((result = av_read_frame(in, packet.get())) >= 0) {
    const unsigned index = static_cast<unsigned>(packet->stream_index);
    av_packet_rescale_ts(packet.get(), in->streams[index]->time_base,
                         context->streams[index]->time_base);
    packet->pos = -1;
    result = av_interleaved_write_frame(context, packet.get());
    // What the muxer holds goes to the copy as it comes, not all at the end.
    if (result >= 0) result = out.Commit();
    if (result < 0) return result;
  }
  if (result != AVERROR_EOF) return result;
  result = av_write_trailer(context);
  if (result < 0) return result;
  return out.Close();
}

}  // namespace

AVStream* AddCopyOfStream(AVFormatContext* out, const AVStream* from) {
  AVStream* to = avformat_new_stream(out, nullptr);
  if (!to || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) return nullptr;
  to->codecpar->codec_tag = 0;
  to->time_base = from->time_base;
  to->disposition = from->disposition;
  av_dict_copy(&to->metadata, from->metadata, 0);
  return to;
}

bool DefragmentMovie(platform::NewFile& movie, const AVOutputFormat* format, std::string& problem) {
  const std::string path = movie.Path();
  MovieReader reader(movie);
  AVFormatContext* context = avformat_alloc_context();
  if (!context || !reader.Context()) {
    avformat_free_context(context);
    movie.Close();
    problem = "cannot read the movie: " + ErrorText(AVERROR(ENOMEM));
    return false;
  }
  context->pb = reader.Context();
  int result = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    movie.Close();
    problem = "cannot read the movie: " + ErrorText(result);
    return false;
  }
  InputContextPtr in(context);
  // Some codec parameters (H.263's picture size) come from the packets.
  result = avformat_find_stream_info(context, nullptr);
  if (result < 0) {
    in.reset();
    movie.Close();
    problem = "cannot read the movie: " + ErrorText(result);
    return false;
  }

  int attempt = 0;
  auto besideTheMovie = [&] {
    ++attempt;
    return attempt == 1 ? path + ".tmp" : path + "." + std::to_string(attempt) + ".tmp";
  };
  platform::NewFile copy;
  std::string why;
  const int failure = platform::CreateNewFile(besideTheMovie, copy, why);
  if (failure) {
    in.reset();
    movie.Close();
    problem = "cannot write " + path + ".tmp: " + why;
    return false;
  }
  PacketBoundaryOutput out;
  result = out.Open(copy);
  if (result >= 0) result = CopyPackets(in.get(), format, path, out);
  out.Close();
  in.reset();
  movie.Close();
  std::error_code error;
  if (result < 0) {
    problem = "cannot write " + copy.Path() + ": " + ErrorText(result);
  } else if (copy.Sync() != 0 || copy.Close() != 0) {
    problem = "cannot write " + copy.Path() + " to the disk";
    result = -1;
  } else {
    // Another program may hold the movie for a moment (on Windows the
    // thumbnailer, the indexer, an antivirus): tried again, then told.
    why.clear();
    if (!platform::MoveFileReplacing(copy.Path(), path, why)) {
      problem = "cannot replace the movie: " + why;
      result = -1;
    }
  }
  if (result < 0) {
    copy.Close();
    fs::remove(fs::u8path(copy.Path()), error);
  }
  return result >= 0;
}
