#include "engine/movie_muxer.h"

#include <cerrno>

#include "engine/movie_defragment.h"
#include "engine/movie_format.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

const char* const kFileFailed = "Error while writing the movie file\n";

}  // namespace

StageError MovieMuxer::Create(const AVOutputFormat* format, const std::string& moviePath) {
  path = moviePath;
  AVFormatContext* context = nullptr;
  if (avformat_alloc_output_context2(&context, format, nullptr, path.c_str()) < 0 || !context)
    return {"Memory error\n", std::string()};
  output.reset(context);
  programStream = movie_format::IsProgramStream(format) && !(format->flags & AVFMT_NOFILE);
  return {};
}

int MovieMuxer::AddStream(const AVCodecContext* codec, int id) {
  AVStream* stream = avformat_new_stream(output.get(), nullptr);
  if (!stream) return -1;
  stream->id = id;
  if (avcodec_parameters_from_context(stream->codecpar, codec) < 0) return -1;
  stream->time_base = codec->time_base;
  return stream->index;
}

void MovieMuxer::Describe() const { av_dump_format(output.get(), 0, path.c_str(), 1); }

StageError MovieMuxer::OpenFile(const std::function<std::string()>& nextName) {
  if (output->oformat->flags & AVFMT_NOFILE) return {};
  std::string tried, problem;
  auto names = [&] { return tried = nextName(); };
  if (platform::CreateNewFile(names, movie, problem) != 0)
    return {"Could not open '" + tried + "'\n", problem};
  path = movie.Path();
  const int result = movieFile.Open(movie);
  if (result < 0) return {"Could not open '" + path + "'\n", result};
  return {};
}

StageError MovieMuxer::Start() {
  int result = WriteHeader();
  if (result < 0) return {"Invalid output format parameters\n", result};
  lastFlush = std::chrono::steady_clock::now();
  return {};
}

// Writes the header of `output`; it reaches the file with the first packet
// (an open on a full disk fails at that packet, as any later write would).
// 0 or an AVERROR code.
int MovieMuxer::WriteHeader() {
  AVFormatContext* context = output.get();
  if (movieFile.Context()) {
    context->pb = movieFile.Context();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  if (programStream) {
    // The muxer shifts the stamps of a program stream whose first packet
    // comes earlier than its decoder delay ("preload"); it would shift only
    // the first of the file's streams (the one that starts at 0) and the
    // next would go back in time. Stamps that start beyond that delay,
    // however early an encoder's first packet is, are shifted in none.
    int64_t preload = 0;
    if (av_opt_get_int(context->priv_data, "preload", 0, &preload) >= 0)
      context->output_ts_offset = preload + movie_format::kLongestEncoderDelayUs;
  }
  AVDictionary* muxerOptions = movie_format::CrashSafeMuxerOptions(context->oformat);
  int result = avformat_write_header(context, &muxerOptions);
  av_dict_free(&muxerOptions);
  muxing = result >= 0;
  return result;
}

// Ends the program stream written so far and goes on with a new one, with
// the same streams, in the same file. 0 or an AVERROR code.
int MovieMuxer::RestartProgramStream() {
  if (!packetsSinceRestart) return 0;
  packetsSinceRestart = false;
  muxing = false;
  int result = av_write_trailer(output.get());
  if (result >= 0) result = movieFile.Commit();
  if (result < 0) return result;
  AVFormatContext* context = nullptr;
  result = avformat_alloc_output_context2(&context, output->oformat, nullptr, path.c_str());
  if (result < 0) return result;
  OutputContextPtr next(context);
  for (unsigned i = 0; i < output->nb_streams; ++i) {
    const AVStream* from = output->streams[i];
    AVStream* to = avformat_new_stream(context, nullptr);
    if (!to) return AVERROR(ENOMEM);
    result = avcodec_parameters_copy(to->codecpar, from->codecpar);
    if (result < 0) return result;
    to->id = from->id;
    to->time_base = from->time_base;
  }
  output = std::move(next);
  return WriteHeader();
}

StageError MovieMuxer::WritePacket(AVPacket* packet, AVRational timeBase, int stream,
                                   const char* message) {
  av_packet_rescale_ts(packet, timeBase, output->streams[stream]->time_base);
  packet->stream_index = stream;
  int result = av_interleaved_write_frame(output.get(), packet);
  if (result < 0) return {message, result};
  packetsSinceRestart = true;
  // What the muxer has written now ends with a whole packet: the file may
  // grow by it (a program stream only grows at its restart).
  result = programStream ? 0 : movieFile.Commit();
  if (result < 0) return {kFileFailed, result};
  return {};
}

StageError MovieMuxer::FlushToDisk(bool force) {
  auto now = std::chrono::steady_clock::now();
  if (!force && now - lastFlush < kFlushInterval) return {};
  lastFlush = now;
  if (!output->pb) return {};
  int result = programStream ? RestartProgramStream() : movieFile.Commit();
  if (result >= 0) result = movieFile.Sync();
  if (result < 0) return {kFileFailed, result};
  return {};
}

StageError MovieMuxer::Finish() {
  int result = muxing ? av_write_trailer(output.get()) : 0;
  muxing = false;
  if (movieFile.Context()) {
    int closed = movieFile.Close();
    if (result >= 0) result = closed;
    output->pb = nullptr;
  }
  // A fragmented movie stays open for its rewrite, which reads it back.
  if (!movie_format::WritesFragments(output->oformat)) {
    const int closed = movie.Close();
    if (result >= 0 && closed) result = AVERROR(closed);
  }
  if (result < 0) return {"Error while finishing the movie file\n", result};
  return {};
}

MovieMuxer::Rewrite MovieMuxer::Defragment(std::string& problem, double& seconds) {
  seconds = 0;
  const AVOutputFormat* format = output->oformat;
  if (!movie_format::WritesFragments(format) || !movie.IsOpen()) return Rewrite::NotNeeded;
  auto start = std::chrono::steady_clock::now();
  if (!DefragmentMovie(movie, format, problem)) return Rewrite::Failed;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return Rewrite::Done;
}
