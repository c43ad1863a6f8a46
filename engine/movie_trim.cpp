#include "engine/movie_trim.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "engine/ffmpeg_ptr.h"
#include "engine/movie_defragment.h"
#include "engine/trim_plan.h"
#include "engine/trim_splice.h"
#include "platform/file_move.h"
#include "platform/file_sync.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLeftoverMark[] = ".trim-";
constexpr char kLeftoverEnd[] = ".tmp";
constexpr size_t kLeftoverLetters = 10;
constexpr int kNameAttempts = 100;
// Of a trim's time, the first reading of the movie takes about this share.
constexpr double kScanShare = 0.3;

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string SystemText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

bool IsNoRoom(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC || error == EFBIG;
}

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string LeftoverName(const std::string& movieName) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static thread_local std::mt19937_64 random{std::random_device{}()};
  // Room for the rest within a name's 255 bytes, cut between characters.
  size_t kept = std::min<size_t>(movieName.size(), 200);
  while (kept > 0 && kept < movieName.size() && (movieName[kept] & 0xc0) == 0x80) --kept;
  std::string name = "." + movieName.substr(0, kept) + kLeftoverMark;
  for (size_t i = 0; i < kLeftoverLetters; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name + kLeftoverEnd;
}

// The trimmed copy while it is written: a hidden file beside the movie.
// Made new through the toolkit's exclusive creation (O_CREAT | O_EXCL, which
// follows no link and opens no existing file, device or FIFO; CREATE_NEW on
// Windows), readable by the user alone until it takes the movie's place.
// Removed again unless Keep() says it has been renamed into place. (The
// toolkit's descriptor is inherited by programs started meanwhile; a new
// file of the platform layer's own would not be.)
class HiddenCopy {
 public:
  HiddenCopy() = default;
  ~HiddenCopy() { Discard(); }
  HiddenCopy(const HiddenCopy&) = delete;
  HiddenCopy& operator=(const HiddenCopy&) = delete;

  // 0 or the errno of the failed creation. The copy is made new: a name
  // that is taken (a planted link or FIFO too) is passed by.
  int Create(const fs::path& movie) {
    int attempts = 0;
    std::string problem;
    const int failure = platform::CreateNewFile(
        [&]() -> std::string {
          if (attempts++ >= kNameAttempts) return std::string();
          return (movie.parent_path() / fs::u8path(LeftoverName(movie.filename().u8string())))
              .u8string();
        },
        file, problem);
    if (failure == 0) path = fs::u8path(file.Path());
    return failure;
  }

  // The muxer's output, owned here. Null when out of memory.
  AVIOContext* Output() {
    if (!io) {
      constexpr int kBufferSize = 256 * 1024;
      auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
      io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &Write, &Seek)
                  : nullptr;
      if (!io) av_free(buffer);
    }
    return io;
  }

  // Writes out what the muxer holds, waits until the file is on the disk
  // and closes it: 0 or the errno.
  int Finish() {
    if (io) avio_flush(io);
    if (error == 0) error = file.Sync();
    const int closed = file.Close();
    if (error == 0) error = closed;
    return error;
  }

  void Keep() { kept = true; }
  const fs::path& Path() const { return path; }
  int Error() const { return error; }

 private:
  void Discard() {
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (file.IsOpen()) file.Close();
    std::error_code ignored;
    if (!kept && !path.empty()) fs::remove(path, ignored);
  }

  static int Write(void* opaque, uint8_t* data, int size) {
    auto& self = *static_cast<HiddenCopy*>(opaque);
    if (self.error) return AVERROR(self.error);
    self.error = self.file.WriteAt(self.position, data, static_cast<size_t>(size));
    if (self.error) return AVERROR(self.error);
    self.position += size;
    return size;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto& self = *static_cast<HiddenCopy*>(opaque);
    int64_t at;
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return self.file.Size();
      case SEEK_SET:
        at = offset;
        break;
      case SEEK_CUR:
        at = self.position + offset;
        break;
      case SEEK_END: {
        const int64_t size = self.file.Size();
        if (size < 0) return AVERROR(static_cast<int>(-size));
        at = size + offset;
        break;
      }
      default:
        return AVERROR(EINVAL);
    }
    if (at < 0) return AVERROR(EINVAL);
    self.position = at;
    return at;
  }

  platform::NewFile file;
  int64_t position = 0;  // where the muxer writes next
  fs::path path;
  AVIOContext* io = nullptr;
  int error = 0;  // the first failed write's errno
  bool kept = false;
};

int OpenMovie(const fs::path& movie, InputContextPtr& in) {
  AVDictionary* options = nullptr;
  // Pictures without a showing time (program streams stamp only some) get one.
  av_dict_set(&options, "fflags", "+genpts", 0);
  AVFormatContext* context = nullptr;
  int result = avformat_open_input(&context, movie.u8string().c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) return result;
  in.reset(context);
  return avformat_find_stream_info(context, nullptr);
}

// What the first reading learns of the movie.
struct MovieScan {
  int video = -1;
  std::vector<bool> kept;  // per stream: the picture and the sound go into the copy
  std::vector<PictureStamp> pictures;
  std::vector<int> sizes;  // bytes of each picture packet
  AVRational timeBase{1, 1};
  int64_t frameDuration = 1;
  int64_t first = 0;  // the first picture's showing time
  int64_t end = 0;    // when the last picture ends
  double Seconds(int64_t ticks) const { return ticks * av_q2d(timeBase); }
  double Length() const { return Seconds(end - first); }
};

// A picture's showing time, or its decoding time when it has none.
int64_t ShownAt(const AVPacket* packet) {
  return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

class Progress {
 public:
  explicit Progress(const TrimCallbacks& callbacks) : callbacks(callbacks) {}
  // `share` of the work done in `from` .. `from + width`.
  void Report(double from, double width, double share) {
    if (!callbacks.progress) return;
    const double done = std::clamp(from + width * share, 0.0, 1.0);
    if (done - last < 0.005 && done < 1.0) return;
    last = done;
    callbacks.progress(done);
  }
  bool Cancelled() const { return callbacks.cancelled && callbacks.cancelled(); }

 private:
  const TrimCallbacks& callbacks;
  double last = -1;
};

// How much of the movie (`bytes` long) has been read.
double ReadShare(AVFormatContext* in, int64_t bytes) {
  return in->pb && bytes > 0 ? static_cast<double>(avio_tell(in->pb)) / static_cast<double>(bytes)
                             : 0.0;
}

// The copy's sound: the packets whose middle lies between the cuts, so
// that it starts and ends at the packet boundary nearest each.
struct SoundCut {
  int64_t start = 0;  // in the stream's time base
  int64_t end = 0;
  int64_t lastTime = AV_NOPTS_VALUE;
  int64_t lastDuration = 0;
  bool over = false;

  bool Keep(const AVPacket* packet) {
    int64_t time = ShownAt(packet);
    if (time == AV_NOPTS_VALUE && lastTime != AV_NOPTS_VALUE) time = lastTime + lastDuration;
    const int64_t duration = packet->duration > 0 ? packet->duration : lastDuration;
    lastTime = time;
    lastDuration = duration;
    if (time == AV_NOPTS_VALUE) return false;
    if (time >= end) over = true;
    const int64_t middle = time + duration / 2;
    return middle >= start && middle < end;
  }
};

// The muxer for the trimmed copy: the one the movie's name asks for, as the
// recording's writer chose it; for a name no muxer claims (which the writer
// records as MPEG), the container the movie is in.
const AVOutputFormat* OutputFormatFor(const fs::path& movie, const std::string& inputFormat) {
  if (const AVOutputFormat* format = av_guess_format(nullptr, movie.u8string().c_str(), nullptr))
    return format;
  return av_guess_format(inputFormat.substr(0, inputFormat.find(',')).c_str(), nullptr, nullptr);
}

class Trimmer {
 public:
  Trimmer(const TrimRequest& request, const TrimCallbacks& callbacks)
      : request(request), progress(callbacks) {}

  TrimResult Run();

 private:
  void Fail(TrimOutcome outcome, const std::string& problem) {
    result.outcome = outcome;
    result.problem = problem;
  }
  void FailWrite(int code, const HiddenCopy& copy);
  bool Scan();
  bool PlanCut();
  void PrepareSplice();
  bool EnoughRoom();
  bool OpenOutput(const AVOutputFormat* format, HiddenCopy& copy);
  bool CopyPackets(HiddenCopy& copy);
  int CopyPicture(AVPacket* packet, size_t n, bool spliced, std::vector<PacketPtr>& held);
  int Splice(std::vector<PacketPtr>& held);
  int WritePacket(AVPacket* packet);

  const TrimRequest& request;
  Progress progress;
  TrimResult result;
  fs::path movie;
  std::string inputFormat;
  MovieScan scan;
  int64_t cutStart = 0;
  int64_t cutEnd = 0;
  TrimPlan plan;
  SpliceEncoder splice;
  InputContextPtr in;
  OutputContextPtr out;
  std::vector<int> outIndex;
  int64_t shownEnd = 0;  // when the copy's last shown picture ends
};

void Trimmer::FailWrite(int code, const HiddenCopy& copy) {
  const int error = copy.Error();
  if (IsNoRoom(error))
    Fail(TrimOutcome::NoRoom,
         "there is no room beside the movie for its trimmed copy (" + SystemText(error) + ")");
  else
    Fail(TrimOutcome::CannotWrite,
         "cannot write the trimmed copy: " + (error ? SystemText(error) : ErrorText(code)));
}

bool Trimmer::Scan() {
  int code = OpenMovie(movie, in);
  if (code < 0) {
    Fail(TrimOutcome::CannotRead, "cannot read the movie: " + ErrorText(code));
    return false;
  }
  inputFormat = in->iformat->name;
  scan.video = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (scan.video < 0) {
    Fail(TrimOutcome::Unsupported, "the movie has no pictures");
    return false;
  }
  const AVStream* video = in->streams[scan.video];
  const AVCodecID id = video->codecpar->codec_id;
  if (inputFormat == "gif" || id == AV_CODEC_ID_GIF || id == AV_CODEC_ID_WEBP) {
    // A GIF's pictures each draw only what changed over the one before, so
    // none can begin a movie, and encoding them again would make a palette
    // anew: a GIF is trimmed before its palette is made, from the take's
    // lossless pictures.
    Fail(TrimOutcome::Unsupported, "a finished GIF or animated WebP is not trimmed");
    return false;
  }
  scan.timeBase = video->time_base;
  scan.frameDuration =
      std::max<int64_t>(1, av_rescale_q(1, av_inv_q(StreamFrameRate(video)), scan.timeBase));
  scan.kept.assign(in->nb_streams, false);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    scan.kept[i] = static_cast<int>(i) == scan.video ||
                   in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  }
  PacketPtr packet(av_packet_alloc());
  if (!packet) {
    Fail(TrimOutcome::CannotRead, "out of memory");
    return false;
  }
  int64_t latest = AV_NOPTS_VALUE;
  while ((code = av_read_frame(in.get(), packet.get())) >= 0) {
    if (packet->stream_index == scan.video) {
      int64_t shown = ShownAt(packet.get());
      if (shown == AV_NOPTS_VALUE)
        shown = latest == AV_NOPTS_VALUE ? 0 : latest + scan.frameDuration;
      latest = latest == AV_NOPTS_VALUE ? shown : std::max(latest, shown);
      const int64_t decoded = packet->dts != AV_NOPTS_VALUE ? packet->dts : shown;
      scan.pictures.push_back({shown, decoded, (packet->flags & AV_PKT_FLAG_KEY) != 0});
      scan.sizes.push_back(packet->size);
    }
    av_packet_unref(packet.get());
    if (progress.Cancelled()) {
      Fail(TrimOutcome::Cancelled, "cancelled");
      return false;
    }
    progress.Report(0, kScanShare, ReadShare(in.get(), result.bytes));
  }
  in.reset();
  if (code != AVERROR_EOF) {
    Fail(TrimOutcome::CannotRead, "cannot read the movie: " + ErrorText(code));
    return false;
  }
  if (scan.pictures.empty()) {
    Fail(TrimOutcome::CannotRead, "the movie holds no pictures");
    return false;
  }
  scan.first = scan.end = scan.pictures.front().pts;
  for (const PictureStamp& p : scan.pictures) {
    scan.first = std::min(scan.first, p.pts);
    scan.end = std::max(scan.end, p.pts + scan.frameDuration);
  }
  return true;
}

bool Trimmer::PlanCut() {
  const double length = scan.Length();
  if (request.cutAtStart + request.cutAtEnd > length - scan.Seconds(scan.frameDuration) / 2) {
    Fail(TrimOutcome::CutTooLong, "cutting " + SecondsText(request.cutAtStart) +
                                      " at the start and " + SecondsText(request.cutAtEnd) +
                                      " at the end leaves nothing of the " + SecondsText(length) +
                                      " take");
    return false;
  }
  const AVRational microseconds{1, AV_TIME_BASE};
  auto ticks = [&](double seconds) {
    return av_rescale_q(std::llround(seconds * AV_TIME_BASE), microseconds, scan.timeBase);
  };
  cutStart = scan.first + ticks(request.cutAtStart);
  cutEnd = scan.end - ticks(request.cutAtEnd);
  plan = PlanTrim(scan.pictures, cutStart, cutEnd, request.method == TrimMethod::Exact,
                  scan.frameDuration / 2);
  if (!plan.valid) {
    Fail(TrimOutcome::CutTooLong, "the cuts leave no picture of the take");
    return false;
  }
  result.startsEarly = std::max(0.0, scan.Seconds(cutStart - plan.start));
  return true;
}

// Opens the encoder of the first group; where the codec cannot be spliced,
// the cut moves back to the key frame before it.
void Trimmer::PrepareSplice() {
  const int64_t until = std::min(plan.copyFrom, plan.end);
  int pictures = 0;
  int64_t bytes = 0;
  for (size_t i = plan.firstPacket; i < plan.decodeEnd; ++i) {
    if (scan.pictures[i].pts >= plan.start && scan.pictures[i].pts < until) ++pictures;
    bytes += scan.sizes[i];
  }
  // The rate the replaced group had, so that its new pictures look as good;
  // a second generation needs a little more.
  const double span = std::max(scan.Seconds(until - scan.pictures[plan.firstPacket].pts),
                               scan.Seconds(scan.frameDuration));
  const auto rate = static_cast<int64_t>(static_cast<double>(bytes) * 8 / span * 1.25);
  std::string why;
  if (splice.Open(in->streams[scan.video], pictures, std::max<int64_t>(rate, 10000),
                  LongestReorderedRun(scan.pictures), why)) {
    result.note = "the first " + std::to_string(pictures) + " pictures were encoded again with " +
                  splice.EncoderName();
    return;
  }
  result.fellBackToQuick = true;
  result.note = "cut at the key frame before the cut: " + why;
  plan = PlanTrim(scan.pictures, cutStart, cutEnd, false, scan.frameDuration / 2);
  result.startsEarly = std::max(0.0, scan.Seconds(cutStart - plan.start));
}

bool Trimmer::EnoughRoom() {
  std::error_code error;
  const fs::space_info space =
      fs::space(movie.parent_path().empty() ? fs::path(".") : movie.parent_path(), error);
  const double share =
      static_cast<double>(plan.end - plan.start) / static_cast<double>(scan.end - scan.first);
  const auto needed =
      static_cast<uintmax_t>(static_cast<double>(result.bytes) * std::min(share, 1.0)) +
      (64u << 10);
  if (error || space.available >= needed) return true;
  Fail(TrimOutcome::NoRoom, "the trimmed copy needs about " + std::to_string(needed >> 20) +
                                " MB beside the movie and the disk has " +
                                std::to_string(space.available >> 20) + " MB free");
  return false;
}

bool Trimmer::OpenOutput(const AVOutputFormat* format, HiddenCopy& copy) {
  AVFormatContext* context = nullptr;
  int code =
      avformat_alloc_output_context2(&context, format, nullptr, copy.Path().u8string().c_str());
  if (code < 0) {
    FailWrite(code, copy);
    return false;
  }
  out.reset(context);
  outIndex.assign(in->nb_streams, -1);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    if (!scan.kept[i]) continue;
    AVStream* to = AddCopyOfStream(context, in->streams[i]);
    if (!to) {
      FailWrite(AVERROR(ENOMEM), copy);
      return false;
    }
    outIndex[i] = to->index;
  }
  code =
      plan.reencode ? splice.UpdateParameters(context->streams[outIndex[scan.video]]->codecpar) : 0;
  context->pb = copy.Output();
  if (!context->pb) code = AVERROR(ENOMEM);
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (code >= 0) code = avformat_write_header(context, nullptr);
  if (code < 0) {
    FailWrite(code, copy);
    return false;
  }
  return true;
}

int Trimmer::WritePacket(AVPacket* packet) {
  const AVStream* from = in->streams[packet->stream_index];
  const AVStream* to = out->streams[outIndex[packet->stream_index]];
  const int64_t offset = av_rescale_q(plan.start, scan.timeBase, from->time_base);
  if (packet->pts != AV_NOPTS_VALUE) packet->pts -= offset;
  if (packet->dts != AV_NOPTS_VALUE) packet->dts -= offset;
  av_packet_rescale_ts(packet, from->time_base, to->time_base);
  packet->stream_index = to->index;
  packet->pos = -1;
  return av_interleaved_write_frame(out.get(), packet);
}

// Picture packet `n` as it goes into the copy, now or (`spliced` false)
// once the new pictures before it are written.
int Trimmer::CopyPicture(AVPacket* packet, size_t n, bool spliced, std::vector<PacketPtr>& held) {
  const PictureStamp& stamp = scan.pictures[n];
  if (packet->pts == AV_NOPTS_VALUE) packet->pts = stamp.pts;
  if (plan.HiddenAtEnd(n, scan.pictures)) {
    // Needed by the B-pictures before the end, never meant to be shown: a
    // duration of 0 keeps the movie's length (and MP4's edit list) at the end.
    packet->pts = plan.HiddenTime(n, scan.pictures);
    packet->duration = 0;
  } else {
    if (packet->duration <= 0) packet->duration = scan.frameDuration;
    shownEnd = std::max(shownEnd, stamp.pts + scan.frameDuration);
  }
  if (spliced) return WritePacket(packet);
  held.emplace_back(av_packet_clone(packet));
  return held.back() ? 0 : AVERROR(ENOMEM);
}

int Trimmer::Splice(std::vector<PacketPtr>& held) {
  std::vector<PacketPtr> pictures;
  if (!held.empty() && held.front()->dts != AV_NOPTS_VALUE && plan.decodeEnd <= plan.lastPacket) {
    // The key frame loses the pictures that led it: it is decoded as late as
    // the copied picture after it allows, so that the new pictures before
    // it keep the decoding times a B-picture order gives them.
    AVPacket* key = held.front().get();
    const int64_t latest =
        std::min(key->pts, scan.pictures[plan.decodeEnd].dts - scan.frameDuration);
    key->dts = std::max(key->dts, latest);
  }
  const int64_t nextDts = held.empty() ? AV_NOPTS_VALUE : held.front()->dts;
  int code = splice.Finish(plan.start, std::min(plan.copyFrom, plan.end), nextDts, pictures);
  // Without them the copy would begin with a gap where the cut's pictures were.
  if (code >= 0 && pictures.empty()) code = AVERROR_INVALIDDATA;
  for (PacketPtr& picture : pictures) {
    if (code < 0) break;
    shownEnd = std::max(shownEnd, picture->pts + scan.frameDuration);
    picture->stream_index = scan.video;
    code = WritePacket(picture.get());
  }
  for (PacketPtr& packet : held) {
    if (code < 0) break;
    code = WritePacket(packet.get());
  }
  held.clear();
  return code;
}

bool Trimmer::CopyPackets(HiddenCopy& copy) {
  PacketPtr packet(av_packet_alloc());
  if (!packet) {
    FailWrite(AVERROR(ENOMEM), copy);
    return false;
  }
  std::vector<SoundCut> sounds(in->nb_streams);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    sounds[i].start = av_rescale_q(plan.start, scan.timeBase, in->streams[i]->time_base);
    sounds[i].end = av_rescale_q(plan.end, scan.timeBase, in->streams[i]->time_base);
    sounds[i].over = !scan.kept[i] || static_cast<int>(i) == scan.video;
  }
  const size_t lastNeeded =
      std::max(plan.Copies() ? plan.lastPacket : 0, plan.reencode ? plan.decodeEnd - 1 : 0);
  const int64_t until = std::min(plan.copyFrom, plan.end);
  std::vector<PacketPtr> held;
  bool spliced = !plan.reencode;
  bool picturesOver = false;
  size_t picture = 0;
  int code;
  while ((code = av_read_frame(in.get(), packet.get())) >= 0) {
    const int s = packet->stream_index;
    if (progress.Cancelled()) {
      Fail(TrimOutcome::Cancelled, "cancelled");
      return false;
    }
    progress.Report(kScanShare, 1 - kScanShare, ReadShare(in.get(), result.bytes));
    if (outIndex[s] < 0) {
      av_packet_unref(packet.get());
      continue;
    }
    if (s == scan.video) {
      const size_t n = picture++;
      const int64_t shown = ShownAt(packet.get());
      if (n >= scan.pictures.size() || (shown != AV_NOPTS_VALUE && shown != scan.pictures[n].pts)) {
        Fail(TrimOutcome::CannotRead, "the movie changed while it was being trimmed");
        return false;
      }
      if (!spliced && n >= plan.firstPacket && n < plan.decodeEnd)
        code = splice.Decode(packet.get(), plan.start, until);
      if (code >= 0 && n >= plan.firstPacket && plan.Copied(n, scan.pictures))
        code = CopyPicture(packet.get(), n, spliced, held);
      if (code >= 0 && !spliced && n + 1 >= plan.decodeEnd) {
        code = Splice(held);
        spliced = true;
      }
      picturesOver = n >= lastNeeded;
    } else if (sounds[s].Keep(packet.get())) {
      code = WritePacket(packet.get());
    }
    av_packet_unref(packet.get());
    if (code < 0) {
      FailWrite(code, copy);
      return false;
    }
    const bool soundOver =
        std::all_of(sounds.begin(), sounds.end(), [](const SoundCut& c) { return c.over; });
    if (picturesOver && spliced && soundOver) break;
  }
  if (code < 0 && code != AVERROR_EOF) {
    Fail(TrimOutcome::CannotRead, "cannot read the movie: " + ErrorText(code));
    return false;
  }
  code = spliced ? 0 : Splice(held);
  if (code >= 0) code = av_write_trailer(out.get());
  if (code < 0) {
    FailWrite(code, copy);
    return false;
  }
  return true;
}

TrimResult Trimmer::Run() {
  platform::LinkEnd end;
  std::string why;
  if (!platform::FollowLinks(request.moviePath, end, why)) {
    Fail(TrimOutcome::CannotRead, "cannot follow the movie's links: " + why);
    return result;
  }
  if (!end.refusal.empty()) {
    Fail(TrimOutcome::CannotWrite, "the movie's link leads to a file " + end.refusal);
    return result;
  }
  movie = fs::u8path(end.path);
  std::error_code error;
  if (!fs::is_regular_file(fs::status(movie, error))) {
    Fail(TrimOutcome::CannotRead, "there is no movie at " + request.moviePath);
    return result;
  }
  result.bytes = static_cast<int64_t>(fs::file_size(movie, error));
  if (!std::isfinite(request.cutAtStart) || !std::isfinite(request.cutAtEnd) ||
      request.cutAtStart < 0 || request.cutAtEnd < 0) {
    Fail(TrimOutcome::CutTooLong, "a cut is a length of 0 s or more");
    return result;
  }
  if (!Scan()) return result;
  result.originalSeconds = result.seconds = scan.Length();
  if (request.cutAtStart == 0 && request.cutAtEnd == 0) {
    result.outcome = TrimOutcome::NothingToCut;
    return result;
  }
  if (!PlanCut()) return result;
  const AVOutputFormat* format = OutputFormatFor(movie, inputFormat);
  if (!format) {
    Fail(TrimOutcome::Unsupported, "no muxer here writes " + inputFormat);
    return result;
  }
  if (!EnoughRoom()) return result;
  const int code = OpenMovie(movie, in);
  if (code < 0) {
    Fail(TrimOutcome::CannotRead, "cannot read the movie: " + ErrorText(code));
    return result;
  }
  if (in->nb_streams != scan.kept.size() ||
      in->streams[scan.video]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
    Fail(TrimOutcome::CannotRead, "the movie changed while it was being trimmed");
    return result;
  }
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    if (!scan.kept[i]) in->streams[i]->discard = AVDISCARD_ALL;
  }
  if (plan.reencode) PrepareSplice();

  HiddenCopy copy;
  const int created = copy.Create(movie);
  if (created != 0) {
    Fail(IsNoRoom(created) ? TrimOutcome::NoRoom : TrimOutcome::CannotWrite,
         "cannot make the trimmed copy beside the movie: " + SystemText(created));
    return result;
  }
  if (!OpenOutput(format, copy) || !CopyPackets(copy)) return result;
  out.reset();
  in.reset();
  if (copy.Finish() != 0) {
    FailWrite(0, copy);
    return result;
  }
  // The movie's permissions, which the copy did not have while it was made.
  fs::permissions(copy.Path(), fs::status(movie, error).permissions(), error);
  // Another program may hold the movie for a moment (on Windows the
  // thumbnailer, the indexer, an antivirus): tried again, then told.
  why.clear();
  if (!platform::MoveFileReplacing(copy.Path().u8string(), movie.u8string(), why)) {
    Fail(TrimOutcome::CannotReplace, "cannot put the trimmed copy in the movie's place: " + why);
    return result;
  }
  copy.Keep();
  platform::FileSync(movie.parent_path().empty() ? "." : movie.parent_path().u8string()).Sync();
  result.outcome = TrimOutcome::Trimmed;
  result.problem.clear();
  result.seconds = scan.Seconds(std::min(shownEnd, plan.end) - plan.start);
  result.bytes = static_cast<int64_t>(fs::file_size(movie, error));
  progress.Report(1, 0, 0);
  return result;
}

}  // namespace

TrimResult TrimMovie(const TrimRequest& request, const TrimCallbacks& callbacks) {
  return Trimmer(request, callbacks).Run();
}

bool IsTrimLeftoverName(const std::string& name) {
  const size_t mark = sizeof kLeftoverMark - 1;
  const size_t tail = sizeof kLeftoverEnd - 1;
  const size_t fixed = mark + kLeftoverLetters + tail;
  if (name.size() < 2 + fixed || name[0] != '.') return false;
  const size_t letters = name.size() - tail - kLeftoverLetters;
  if (name.compare(name.size() - tail, tail, kLeftoverEnd) != 0 ||
      name.compare(letters - mark, mark, kLeftoverMark) != 0)
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(letters),
                     name.end() - static_cast<std::ptrdiff_t>(tail), IsLetterOrDigit);
}

std::vector<std::string> FindTrimLeftovers(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (fs::directory_iterator it(fs::u8path(folder), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kind;
    if (IsTrimLeftoverName(it->path().filename().u8string()) &&
        it->symlink_status(kind).type() == fs::file_type::regular)
      found.push_back(it->path().u8string());
  }
  return found;
}

int RemoveTrimLeftovers(const std::string& folder) {
  int removed = 0;
  for (const std::string& path : FindTrimLeftovers(folder)) {
    std::error_code error;
    if (fs::remove(fs::u8path(path), error)) ++removed;
  }
  return removed;
}

BackgroundTrim::~BackgroundTrim() {
  cancel = true;
  if (worker.joinable()) worker.join();
}

bool BackgroundTrim::Start(const TrimRequest& request, std::function<void(double)> progress,
                           std::function<void(const TrimResult&)> done) {
  if (running) return false;
  if (worker.joinable()) worker.join();
  cancel = false;
  running = true;
  worker = std::thread([this, request, progress = std::move(progress), done = std::move(done)] {
    TrimCallbacks callbacks;
    callbacks.progress = progress;
    callbacks.cancelled = [this] { return cancel.load(); };
    const TrimResult result = TrimMovie(request, callbacks);
    if (done) done(result);
    running = false;
  });
  return true;
}
