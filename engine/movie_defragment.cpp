#include "engine/movie_defragment.h"

#include <filesystem>
#include <system_error>

#include "engine/ffmpeg_ptr.h"
#include "platform/file_move.h"
#include "platform/file_sync.h"

namespace {

namespace fs = std::filesystem;

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// A name in the movie's folder that no file has yet.
std::string FreeNameBeside(const std::string& utf8Path) {
  std::string candidate = utf8Path + ".tmp";
  std::error_code ignored;
  for (int n = 2; fs::exists(fs::u8path(candidate), ignored); ++n)
    candidate = utf8Path + "." + std::to_string(n) + ".tmp";
  return candidate;
}

// The packets of `in`, in their order, into a new file of `format`.
// An AVERROR code, or 0 with the file complete and closed.
int CopyPackets(AVFormatContext* in, const AVOutputFormat* format, const std::string& target) {
  AVFormatContext* context = nullptr;
  int result = avformat_alloc_output_context2(&context, format, nullptr, target.c_str());
  if (result < 0) return result;
  OutputContextPtr out(context);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    AVStream* from = in->streams[i];
    AVStream* to = avformat_new_stream(context, nullptr);
    if (!to) return AVERROR(ENOMEM);
    result = avcodec_parameters_copy(to->codecpar, from->codecpar);
    if (result < 0) return result;
    to->codecpar->codec_tag = 0;
    to->time_base = from->time_base;
    to->disposition = from->disposition;
    av_dict_copy(&to->metadata, from->metadata, 0);
  }
  result = avio_open(&context->pb, target.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) return result;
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
    if (result < 0) return result;
  }
  if (result != AVERROR_EOF) return result;
  result = av_write_trailer(context);
  if (result < 0) return result;
  return avio_closep(&context->pb);
}

}  // namespace

bool DefragmentMovie(const std::string& utf8Path, const AVOutputFormat* format,
                     std::string& problem) {
  AVFormatContext* context = nullptr;
  int result = avformat_open_input(&context, utf8Path.c_str(), nullptr, nullptr);
  if (result < 0) {
    problem = "cannot read the movie: " + ErrorText(result);
    return false;
  }
  InputContextPtr in(context);
  // Some codec parameters (H.263's picture size) come from the packets.
  result = avformat_find_stream_info(context, nullptr);
  if (result < 0) {
    problem = "cannot read the movie: " + ErrorText(result);
    return false;
  }
  const std::string temporary = FreeNameBeside(utf8Path);
  result = CopyPackets(in.get(), format, temporary);
  in.reset();
  std::error_code error;
  if (result < 0) {
    problem = "cannot write " + temporary + ": " + ErrorText(result);
  } else if (!platform::FileSync(temporary).Sync()) {
    problem = "cannot write " + temporary + " to the disk";
    result = -1;
  } else {
    // Another program may hold the movie for a moment (on Windows the
    // thumbnailer, the indexer, an antivirus): tried again, then told.
    std::string why;
    if (!platform::MoveFileReplacing(temporary, utf8Path, why)) {
      problem = "cannot replace the movie: " + why;
      result = -1;
    }
  }
  if (result < 0) fs::remove(fs::u8path(temporary), error);
  return result >= 0;
}
