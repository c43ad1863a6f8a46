/*
 * Remuxes a finished movie into a sibling copy without re-encoding, then moves the copy over the
 * original. DefragmentMovie opens the input and creates the copy, CopyPackets transfers streams
 * and packets, and only a copy that was synced and closed is moved. RemoveRewriteLeftovers clears
 * copies that never got that far, which IsRewriteLeftover recognises by undoing the name
 * RewriteCopyName builds, so those two must change together.
 */
#include "engine/movie_defragment.h"

#include <filesystem>
#include <system_error>

#include "engine/ffmpeg_ptr.h"
#include "engine/movie_format.h"
#include "engine/movie_reader.h"
#include "engine/packet_boundary_output.h"
#include "engine/writer_stage.h"
#include "platform/log.h"
#include "platform/file_move.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace {

namespace fs = std::filesystem;

// The packets of `in`, in their order, into `out` as a new movie of
// `format`. An AVERROR code, or 0 with the movie complete.
int CopyPackets(AVFormatContext* in, const AVOutputFormat* format, const std::string& target,
                PacketBoundaryOutput& out) {
  AVFormatContext* context = nullptr;
  int result = avformat_alloc_output_context2(&context, format, nullptr, target.c_str());
  if (result < 0) return result;
  OutputContextPtr copy(context);
  // Streams are added in input order, so a packet's stream_index is valid in both contexts and
  // needs no mapping.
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
    // Writing the header may change a stream's time base, so the output's is read only here: a pts
    // of 40 in 1/1000 becomes 640 in 1/16000.
    av_packet_rescale_ts(packet.get(), in->streams[index]->time_base,
                         context->streams[index]->time_base);
    packet->pos = -1;
    // Takes over the packet's reference and leaves it blank, ready for the next read.
    result = av_interleaved_write_frame(context, packet.get());
    // What the muxer holds goes to the copy as it comes, not all at the end.
    if (result >= 0) result = out.Commit();
    if (result < 0) return result;
  }
  // Reading ends with a negative code in any case; only end of file counts as success.
  if (result != AVERROR_EOF) return result;
  result = av_write_trailer(context);
  if (result < 0) return result;
  return out.Close();
}

}  // namespace

AVStream* AddCopyOfStream(AVFormatContext* out, const AVStream* from) {
  AVStream* to = avformat_new_stream(out, nullptr);
  if (!to || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) return nullptr;
  // A tag from the input container may not suit the output; zero lets the muxer pick its own.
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
  // avformat_open_input frees the context itself when it fails, so `in` takes ownership only after
  // this check.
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
  // Each call offers the next name, starting at attempt 1.
  auto besideTheMovie = [&] { return RewriteCopyName(path, ++attempt); };
  platform::NewFile copy;
  std::string why;
  const int failure = platform::CreateNewFile(besideTheMovie, copy, why);
  if (failure) {
    in.reset();
    movie.Close();
    problem = "cannot write " + RewriteCopyName(path, 1) + ": " + why;
    return false;
  }
  PacketBoundaryOutput out;
  result = out.Open(copy);
  if (result >= 0) result = CopyPackets(in.get(), format, path, out);
  // Needed for CopyPackets' early returns; the result is dropped so that the first error stays in
  // `result`.
  out.Close();
  in.reset();
  movie.Close();
  std::error_code error;
  // Sync needs the handle still open, and the move comes last: replacing the movie earlier could
  // leave neither version whole after a power cut.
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

namespace {

const char kCopyEnd[] = ".tmp";

size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

// "v/Movie 1.mp4" gives "v/.Movie 1.mp4.tmp", and attempt 2 gives "v/.Movie 1.mp4.2.tmp".
std::string RewriteCopyName(const std::string& moviePath, int attempt) {
  const size_t name = NameStart(moviePath);
  std::string copy = moviePath.substr(0, name) + "." + moviePath.substr(name);
  if (attempt > 1) copy += "." + std::to_string(attempt);
  return copy + kCopyEnd;
}

bool IsRewriteLeftover(const std::string& fileName) {
  const size_t endSize = sizeof kCopyEnd - 1;
  // Earlier versions did not hide the copy.
  const size_t hidden = !fileName.empty() && fileName[0] == '.' ? 1 : 0;
  // The length test comes first, as it keeps the subtractions here and below from wrapping around.
  if (fileName.size() <= hidden + endSize ||
      fileName.compare(fileName.size() - endSize, endSize, kCopyEnd) != 0)
    return false;
  // ".Movie 1.mp4.2.tmp" becomes "Movie 1.mp4.2" here, then "Movie 1.mp4" once the all-digit end
  // is cut; the format guess needs that real extension last.
  std::string movie = fileName.substr(hidden, fileName.size() - hidden - endSize);
  // ".<attempt>" after the movie's own extension
  const size_t dot = movie.rfind('.');
  if (dot != std::string::npos && dot + 1 < movie.size() &&
      movie.find_first_not_of("0123456789", dot + 1) == std::string::npos)
    movie.resize(dot);
  if (movie.compare(0, 6, "Movie ") != 0) return false;
  const AVOutputFormat* format = av_guess_format(nullptr, movie.c_str(), nullptr);
  return format && movie_format::WritesFragments(format);
}

std::vector<std::string> RemoveRewriteLeftovers(const std::string& folder) {
  std::vector<std::string> removed;
  std::error_code error;
  for (fs::directory_iterator it(fs::u8path(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().u8string();
    // Kept apart from `error`, which ends the loop: one unreadable entry must not stop the scan.
    // symlink_status does not follow links, so a link with a matching name is left alone.
    std::error_code typeError;
    if (!IsRewriteLeftover(name) || !fs::is_regular_file(it->symlink_status(typeError)) ||
        typeError)
      continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) {
      removed.push_back(it->path().u8string());
      platform::LogLine("Removed what an interrupted rewrite left: " + removed.back() + "\n");
    }
  }
  return removed;
}
