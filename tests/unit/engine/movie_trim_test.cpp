// Trimming finished movies: takes made here with libavcodec in every
// container the profiles write, cut and read back (pictures by the number
// each carries, sound by its beeps), and the original kept whenever the trim
// does not complete. Linux only: it forks, drops privileges and limits file
// sizes.
#include "engine/movie_trim.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ffmpeg_ptr.h"
#include "tests/support/take_maker.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::MakeTake;
using testsupport::TakeSpec;
using testsupport::TempDir;

// What a movie shows when decoded as a player does.
struct Playback {
  bool opened = false;
  std::vector<std::pair<double, int>> pictures;  // showing time, number, in showing order
  double pictureEnd = 0;                         // when the last picture ends
  double soundStart = -1;                        // the first sample's time
  std::vector<double> beeps;                     // onsets
  std::vector<double> keyFrames;                 // showing times of the key frame packets
  std::vector<std::string> errors;               // what the decoders complained of
  double declared = 0;                           // the container's own length
  double FirstPicture() const { return pictures.empty() ? -1 : pictures.front().first; }
  // The number of the picture shown `t` seconds after the first.
  int NumberAt(double t) const {
    for (const auto& p : pictures) {
      if (std::fabs(p.first - FirstPicture() - t) < 0.01) return p.second;
    }
    return -1;
  }
  double Length() const { return pictures.empty() ? 0 : pictureEnd - FirstPicture(); }
};

std::vector<std::string>* decodeErrors = nullptr;
std::mutex decodeErrorsLock;

void CollectErrors(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  vsnprintf(line, sizeof line, format, args);
  std::lock_guard<std::mutex> hold(decodeErrorsLock);
  if (decodeErrors) decodeErrors->push_back(line);
}

class BeepFinder {
 public:
  void Add(double time, double value, std::vector<double>& onsets) {
    if (std::fabs(value) > 0.1) {
      if (quietSince >= 0 && time - quietSince > 0.05) onsets.push_back(time);
      quietSince = -1;
    } else if (std::fabs(value) < 0.02) {
      if (quietSince < 0) quietSince = time;
    }
  }

 private:
  double quietSince = 0;
};

Playback Play(const std::string& path) {
  Playback play;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return play;
  InputContextPtr in(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return play;
  play.opened = true;
  play.declared = raw->duration > 0 ? raw->duration / double(AV_TIME_BASE) : 0;
  {
    std::lock_guard<std::mutex> hold(decodeErrorsLock);
    decodeErrors = &play.errors;
  }
  av_log_set_callback(CollectErrors);
  std::vector<CodecContextPtr> decoders(raw->nb_streams);
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVCodecParameters* par = raw->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    decoders[i].reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoders[i].get(), par);
    decoders[i]->pkt_timebase = raw->streams[i]->time_base;
    avcodec_open2(decoders[i].get(), codec, nullptr);
  }
  BeepFinder beeps;
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  double frameDuration = 0;
  auto take = [&](unsigned s) {
    AVCodecContext* d = decoders[s].get();
    const double base = av_q2d(raw->streams[s]->time_base);
    while (avcodec_receive_frame(d, frame.get()) >= 0) {
      const int64_t ts = frame->best_effort_timestamp;
      const bool video = d->codec_type == AVMEDIA_TYPE_VIDEO;
      // A program stream may stamp no time on its last picture: a player
      // shows it next.
      if (ts == AV_NOPTS_VALUE && !(video && !play.pictures.empty())) {
        av_frame_unref(frame.get());
        continue;
      }
      const double t =
          ts != AV_NOPTS_VALUE ? ts * base : play.pictures.back().first + frameDuration;
      if (video) {
        play.pictures.push_back({t, testsupport::ReadPictureNumber(frame.get())});
      } else {
        if (play.soundStart < 0) play.soundStart = t;
        for (int i = 0; i < frame->nb_samples; ++i)
          beeps.Add(t + double(i) / frame->sample_rate, testsupport::GetSample(frame.get(), 0, i),
                    play.beeps);
      }
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(raw, packet.get()) >= 0) {
    const unsigned s = static_cast<unsigned>(packet->stream_index);
    const AVStream* st = raw->streams[s];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      frameDuration = 1 / av_q2d(st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate);
      const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if ((packet->flags & AV_PKT_FLAG_KEY) && !(packet->flags & AV_PKT_FLAG_DISCARD))
        play.keyFrames.push_back(ts * av_q2d(st->time_base));
    }
    avcodec_send_packet(decoders[s].get(), packet.get());
    av_packet_unref(packet.get());
    take(s);
  }
  for (unsigned s = 0; s < raw->nb_streams; ++s) {
    avcodec_send_packet(decoders[s].get(), nullptr);
    take(s);
  }
  std::sort(play.pictures.begin(), play.pictures.end());
  if (!play.pictures.empty()) play.pictureEnd = play.pictures.back().first + frameDuration;
  av_log_set_callback(av_log_default_callback);
  std::lock_guard<std::mutex> hold(decodeErrorsLock);
  decodeErrors = nullptr;
  return play;
}

std::vector<std::string> VisibleNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> HiddenNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

// One take per container, made once and copied for each trim.
class Takes {
 public:
  static const std::string& Original(const std::string& ext) {
    static TempDir folder("lumivex-takes");
    static std::map<std::string, std::string> made;
    auto it = made.find(ext);
    if (it != made.end()) return it->second;
    const std::string path = (folder / ("take." + ext)).string();
    TakeSpec spec;
    spec.fragmented = ext == "frag.mp4";
    const std::string problem = MakeTake(path, spec);
    EXPECT_EQ(problem, "") << ext;
    return made[ext] = path;
  }
};

struct Case {
  const char* ext;
  TrimMethod method;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.ext;
  std::replace(name.begin(), name.end(), '.', '_');
  return name + (info.param.method == TrimMethod::Exact ? "_exact" : "_quick");
}

class TrimTake : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_ERROR); }
  TempDir folder{"lumivex-trim"};
};

constexpr double kFrame = 1.0 / 25;

// A 6 s take cut by 1 s at each end lasts 4 s (the quick way: from the key
// frame before the cut), starts with the picture of the cut (or of that key
// frame), shows every picture in between once, decodes without a
// complaint, and its beeps sound when their pictures show.
TEST_P(TrimTake, CutsOneSecondAtEachEnd) {
  const Case c = GetParam();
  const std::string& original = Takes::Original(c.ext);
  const Playback before = Play(original);
  ASSERT_TRUE(before.opened);
  ASSERT_EQ(before.pictures.size(), 150u) << c.ext;
  ASSERT_EQ(before.beeps.size(), 3u) << c.ext;
  const fs::path movie = folder / (std::string("movie.") + c.ext);
  fs::copy_file(original, movie);

  std::vector<double> progress;
  TrimCallbacks callbacks;
  callbacks.progress = [&](double done) { progress.push_back(done); };
  const TrimResult result = TrimMovie({movie.string(), 1.0, 1.0, c.method}, callbacks);
  ASSERT_EQ(result.outcome, TrimOutcome::Trimmed) << result.problem;
  EXPECT_FALSE(result.fellBackToQuick) << result.note;

  // The key frame at or before 1.0 s: where the quick way starts.
  double key = 0;
  for (double k : before.keyFrames) {
    k -= before.FirstPicture();
    if (k <= 1.0 + kFrame / 2) key = std::max(key, k);
  }
  const bool exact = c.method == TrimMethod::Exact;
  const double start = exact ? 1.0 : key;
  const double end = before.Length() - 1.0;
  // The pictures the original shows between the new start and end.
  std::vector<int> expected;
  for (const auto& p : before.pictures) {
    const double t = p.first - before.FirstPicture();
    if (t > start - kFrame / 2 && t < end - kFrame / 2) expected.push_back(p.second);
  }
  ASSERT_FALSE(expected.empty());

  const Playback after = Play(movie.string());
  ASSERT_TRUE(after.opened);
  EXPECT_EQ(after.errors, std::vector<std::string>()) << c.ext;
  ASSERT_FALSE(after.pictures.empty());
  EXPECT_EQ(after.pictures.front().second, expected.front()) << c.ext;
  std::vector<int> numbers;
  for (const auto& p : after.pictures) numbers.push_back(p.second);
  // One picture more or fewer at the end is the tolerance of a cut by time:
  // the one more is a picture the B-pictures before the end need, which
  // MP4's edit list hides and other containers show last.
  const std::string ext = c.ext;
  const bool exactEnd = ext == "mp4" || ext == "mov" || ext == "frag.mp4";
  if (!exactEnd && numbers.size() == expected.size() + 1 && numbers.back() > expected.back())
    expected.push_back(numbers.back());
  if (!exactEnd && numbers.size() + 1 == expected.size()) expected.pop_back();
  EXPECT_EQ(numbers, expected) << c.ext;
  EXPECT_NEAR(after.Length(), end - start, kFrame + 1e-6) << c.ext;
  EXPECT_NEAR(result.seconds, after.Length(), kFrame + 1e-6) << c.ext;
  EXPECT_NEAR(result.startsEarly, 1.0 - start, 1e-3) << c.ext;
  EXPECT_EQ(result.bytes, static_cast<int64_t>(fs::file_size(movie)));
  EXPECT_NEAR(result.originalSeconds, before.Length(), 1e-3);
  if (after.declared > 0) {
    EXPECT_NEAR(after.declared, end - start, 2 * kFrame) << c.ext;
  }

  // Picture and sound start together, and each beep still sounds with the
  // picture it sounded with.
  EXPECT_NEAR(after.soundStart, after.FirstPicture(), 0.020) << c.ext;
  ASSERT_EQ(after.beeps.size(), 3u) << c.ext;
  for (size_t i = 0; i < 3; ++i) {
    const double wanted = (before.beeps[i] - before.FirstPicture()) - start;
    EXPECT_NEAR(after.beeps[i] - after.FirstPicture(), wanted, 0.020) << c.ext << " beep " << i;
  }

  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  EXPECT_EQ(HiddenNames(folder.path()), std::vector<std::string>());
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const char* ext : {"mp4", "mov", "mkv", "webm", "avi", "flv", "mpg", "ogv", "frag.mp4"}) {
    cases.push_back({ext, TrimMethod::Quick});
    cases.push_back({ext, TrimMethod::Exact});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Containers, TrimTake, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace

namespace {

// A file's bytes and its folder's other names, to show that a trim that
// does not complete changes nothing.
struct Snapshot {
  std::string bytes;
  std::vector<std::string> visible;
  std::vector<std::string> hidden;
  static Snapshot Of(const fs::path& movie) {
    return {testsupport::ReadFile(movie), VisibleNames(movie.parent_path()),
            HiddenNames(movie.parent_path())};
  }
  bool operator==(const Snapshot& o) const {
    return bytes == o.bytes && visible == o.visible && hidden == o.hidden;
  }
};

// Runs TrimMovie in a child process: as the user nobody when `asNobody`
// (root passes by a folder's permissions), with the file size limit at
// `sizeLimit` bytes when that is not 0. The outcome, or -1 when the child
// did not get to trim.
int TrimInChild(const TrimRequest& request, bool asNobody, rlim_t sizeLimit = 0) {
  const pid_t child = fork();
  if (child == 0) {
    if (asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
    if (sizeLimit) {
      signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {sizeLimit, sizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(201);
    }
    _exit(static_cast<int>(TrimMovie(request).outcome));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) < 200 ? WEXITSTATUS(status) : -1;
}

class TrimFailure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_ERROR); }
  void SetUp() override {
    fs::copy_file(Takes::Original("mp4"), movie);
    before = Snapshot::Of(movie);
  }
  TempDir folder{"lumivex-trim"};
  fs::path movie = folder / "movie.mp4";
  Snapshot before;
};

// A trim that cannot be done says why and leaves the movie and its folder
// as they were.
TEST_F(TrimFailure, LeavesTheMovieAsItWas) {
  struct Refusal {
    double start, end;
    TrimOutcome outcome;
    const char* says;
  };
  for (const Refusal& r :
       {Refusal{3.0, 3.5, TrimOutcome::CutTooLong, "leaves nothing of the 6.0 s take"},
        Refusal{6.0, 0, TrimOutcome::CutTooLong, "leaves nothing"},
        Refusal{-1.0, 0, TrimOutcome::CutTooLong, "0 s or more"},
        Refusal{NAN, 1.0, TrimOutcome::CutTooLong, "0 s or more"}}) {
    const TrimResult result = TrimMovie({movie.string(), r.start, r.end, TrimMethod::Exact});
    EXPECT_EQ(result.outcome, r.outcome) << r.start << " " << r.end;
    EXPECT_NE(result.problem.find(r.says), std::string::npos) << result.problem;
    EXPECT_EQ(result.bytes, static_cast<int64_t>(before.bytes.size()));
    EXPECT_TRUE(Snapshot::Of(movie) == before);
  }
  // Nothing to cut: the file is not rewritten.
  const auto written = fs::last_write_time(movie);
  const TrimResult none = TrimMovie({movie.string(), 0, 0, TrimMethod::Exact});
  EXPECT_EQ(none.outcome, TrimOutcome::NothingToCut);
  EXPECT_TRUE(none.Succeeded());
  EXPECT_NEAR(none.seconds, 6.0, kFrame);
  EXPECT_EQ(fs::last_write_time(movie), written);
}

TEST_F(TrimFailure, UnreadableMovies) {
  const fs::path garbage = folder / "garbage.mp4";
  std::ofstream(garbage) << std::string(4096, 'x');
  const fs::path gif = folder / "take.gif";
  // A GIF of two 1x1 pictures.
  const unsigned char kGif[] = {
      'G', 'I', 'F',  '8',  '9', 'a',  1,  0, 1,    0,    0x80, 0,    0,  0, 0,   0, 255,
      255, 255, 0x21, 0xf9, 4,   0,    10, 0, 0,    0,    0x2c, 0,    0,  0, 0,   1, 0,
      1,   0,   0,    2,    2,   0x44, 1,  0, 0x21, 0xf9, 4,    0,    10, 0, 0,   0, 0x2c,
      0,   0,   0,    0,    1,   0,    1,  0, 0,    2,    2,    0x4c, 1,  0, 0x3b};
  std::ofstream(gif, std::ios::binary).write(reinterpret_cast<const char*>(kGif), sizeof kGif);
  struct Unreadable {
    fs::path path;
    TrimOutcome outcome;
    const char* says;
  };
  for (const Unreadable& u :
       {Unreadable{folder / "none.mp4", TrimOutcome::CannotRead, "no movie at"},
        Unreadable{folder.path(), TrimOutcome::CannotRead, "no movie at"},
        Unreadable{garbage, TrimOutcome::CannotRead, "cannot read the movie"},
        Unreadable{gif, TrimOutcome::Unsupported, "GIF"}}) {
    const bool file = fs::is_regular_file(u.path);
    const std::string bytes = file ? testsupport::ReadFile(u.path) : "";
    const TrimResult result = TrimMovie({u.path.string(), 1.0, 1.0, TrimMethod::Quick});
    EXPECT_EQ(result.outcome, u.outcome) << u.path;
    EXPECT_NE(result.problem.find(u.says), std::string::npos) << result.problem;
    if (file) {
      EXPECT_EQ(testsupport::ReadFile(u.path), bytes);
    }
  }
  EXPECT_EQ(HiddenNames(folder.path()), std::vector<std::string>());
}

// The copy cannot be made where the user may not write, and cannot be
// finished where the disk (here the file size limit) has no room for it.
TEST_F(TrimFailure, NoPlaceForTheCopy) {
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  fs::permissions(movie, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  before = Snapshot::Of(movie);
  const fs::perms writable = fs::status(folder.path()).permissions();
  fs::permissions(folder.path(), writable & ~(fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write));
  const TrimRequest request{movie.string(), 1.0, 1.0, TrimMethod::Exact};
  EXPECT_EQ(TrimInChild(request, true), static_cast<int>(TrimOutcome::CannotWrite));
  fs::permissions(folder.path(), writable);
  EXPECT_TRUE(Snapshot::Of(movie) == before);

  const rlim_t limit = before.bytes.size() / 4;
  EXPECT_EQ(TrimInChild(request, false, limit), static_cast<int>(TrimOutcome::NoRoom));
  EXPECT_TRUE(Snapshot::Of(movie) == before);
}

// A disk that has too little room is seen before anything is written. Needs
// a file system of its own (a small tmpfs, mounted in a mount namespace of
// the child's).
TEST_F(TrimFailure, TooLittleRoomIsSeenFirst) {
  const fs::path small = folder / "small";
  fs::create_directory(small);
  const pid_t child = fork();
  if (child == 0) {
    const std::string options = "size=" + std::to_string(before.bytes.size() + 8192);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", small.c_str(), "tmpfs", 0, options.c_str()) != 0)
      _exit(77);
    const fs::path there = small / "movie.mp4";
    fs::copy_file(movie, there);
    const TrimResult result = TrimMovie({there.string(), 1.0, 1.0, TrimMethod::Quick});
    const bool kept = testsupport::ReadFile(there) == before.bytes && HiddenNames(small).empty();
    _exit(result.outcome == TrimOutcome::NoRoom && kept &&
                  result.problem.find("MB free") != std::string::npos
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(TrimFailure, CancelledMidway) {
  TrimCallbacks callbacks;
  double reached = 0;
  callbacks.progress = [&](double done) { reached = done; };
  callbacks.cancelled = [&] { return reached > 0.5; };
  const TrimResult result = TrimMovie({movie.string(), 1.0, 1.0, TrimMethod::Exact}, callbacks);
  EXPECT_EQ(result.outcome, TrimOutcome::Cancelled);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_TRUE(Snapshot::Of(movie) == before);
}

// A trim killed midway (nothing of the program runs afterwards) leaves the
// movie whole and, beside it, only its hidden copy, which the cleanup finds
// by its name; until the copy is whole the movie is untouched.
TEST_F(TrimFailure, KilledMidway) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    TrimCallbacks callbacks;
    callbacks.progress = [&](double done) {
      if (done < 0.8) return;
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(3);
      for (;;) pause();
    };
    TrimMovie({movie.string(), 1.0, 1.0, TrimMethod::Exact}, callbacks);
    _exit(2);  // it should never get here
  }
  close(ready[1]);
  char byte = 0;
  const bool midway = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  // The trim is halfway: its copy is there, the movie is as it was.
  const Snapshot during = Snapshot::Of(movie);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(midway);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(during.bytes, before.bytes);
  ASSERT_EQ(during.hidden.size(), 1u);
  EXPECT_TRUE(IsTrimLeftoverName(during.hidden[0])) << during.hidden[0];
  EXPECT_EQ(during.hidden[0].rfind(".movie.mp4.trim-", 0), 0u) << during.hidden[0];

  const Snapshot after = Snapshot::Of(movie);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.visible, before.visible);
  const std::string leftover = (folder / during.hidden[0]).string();
  EXPECT_EQ(after.hidden, during.hidden);
  EXPECT_EQ(FindTrimLeftovers(folder.str()), std::vector<std::string>{leftover});

  // Files that only look like one are no leftovers: a link (even to one),
  // another letter count, another hidden file.
  fs::create_symlink(leftover, folder / ".link.mp4.trim-abcdefghij.tmp");
  std::ofstream(folder / ".movie.mp4.trim-abc.tmp") << "x";
  std::ofstream(folder / ".movie.mp4.abcdefghij.tmp") << "x";
  EXPECT_EQ(FindTrimLeftovers(folder.str()), std::vector<std::string>{leftover});
  EXPECT_EQ(RemoveTrimLeftovers(folder.str()), 1);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(HiddenNames(folder.path()).size(), 3u);
  EXPECT_EQ(testsupport::ReadFile(movie), before.bytes);

  // And the movie trims as ever.
  EXPECT_EQ(TrimMovie({movie.string(), 1.0, 1.0, TrimMethod::Exact}).outcome, TrimOutcome::Trimmed);
}

TEST(TrimLeftoverNames, OnlyATrimsCopy) {
  for (const char* name : {".movie.mp4.trim-aB3dE6gH9j.tmp", ".a.trim-0123456789.tmp",
                           ".Movie 2024-01-01 10.11.12.mkv.trim-ZZZZZZZZZZ.tmp"})
    EXPECT_TRUE(IsTrimLeftoverName(name)) << name;
  for (const char* name : {"movie.mp4.trim-aB3dE6gH9j.tmp", "..trim-aB3dE6gH9j.tmp",
                           ".movie.mp4.trim-aB3dE6gH9.tmp", ".movie.mp4.trim-aB3dE6gH9jk.tmp",
                           ".movie.mp4.trim-aB3dE6gH9-.tmp", ".movie.mp4.trim-aB3dE6gH9j.tmp~",
                           ".movie.mp4.aB3dE6gH9j.tmp", ".movie.mp4.trim-aB3dE6gH9j", ""})
    EXPECT_FALSE(IsTrimLeftoverName(name)) << name;
}

// A cut at one end only leaves the other as it was.
TEST(TrimOneEnd, TheOtherEndStays) {
  av_log_set_level(AV_LOG_ERROR);
  struct OneEnd {
    const char* ext;
    double start, end;
  };
  for (const OneEnd& c : {OneEnd{"mp4", 0, 1.5}, OneEnd{"mp4", 1.6, 0}, OneEnd{"webm", 0, 1.5},
                          OneEnd{"mpg", 1.6, 0}}) {
    TempDir folder("lumivex-trim");
    const fs::path movie = folder / (std::string("movie.") + c.ext);
    fs::copy_file(Takes::Original(c.ext), movie);
    const Playback before = Play(movie.string());
    const TrimResult result = TrimMovie({movie.string(), c.start, c.end, TrimMethod::Exact});
    ASSERT_EQ(result.outcome, TrimOutcome::Trimmed) << c.ext << ": " << result.problem;
    const Playback after = Play(movie.string());
    ASSERT_FALSE(after.pictures.empty());
    EXPECT_EQ(after.pictures.front().second, before.NumberAt(c.start)) << c.ext << " " << c.start;
    EXPECT_NEAR(after.Length(), before.Length() - c.start - c.end, kFrame + 1e-6) << c.ext;
    if (c.end == 0) {
      EXPECT_EQ(after.pictures.back().second, before.pictures.back().second) << c.ext;
    }
    EXPECT_EQ(after.errors, std::vector<std::string>()) << c.ext;
  }
}

class TrimFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_ERROR); }
  TempDir folder{"lumivex-trim"};
};

// Through a link the movie it leads to is trimmed and the link stays; the
// trimmed movie keeps the movie's permissions.
TEST_F(TrimFiles, TrimsTheMovieALinkLeadsTo) {
  const fs::path real = folder / "takes" / "movie.mp4";
  fs::create_directory(real.parent_path());
  fs::copy_file(Takes::Original("mp4"), real);
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = folder / "latest.mp4";
  fs::create_symlink(real, link);
  const TrimResult result = TrimMovie({link.string(), 0.5, 0.5, TrimMethod::Quick});
  ASSERT_EQ(result.outcome, TrimOutcome::Trimmed) << result.problem;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(result.bytes, static_cast<int64_t>(fs::file_size(real)));
  EXPECT_NEAR(Play(real.string()).Length(), result.seconds, kFrame);
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A codec whose pictures cannot be joined to a second encoder's is cut at
// the key frame before the cut, and the result says so.
TEST_F(TrimFiles, ExactFallsBackToTheKeyFrame) {
  const fs::path movie = folder / "movie.avi";
  TakeSpec spec;
  spec.videoEncoder = "msmpeg4v2";
  ASSERT_EQ(MakeTake(movie.string(), spec), "");
  const Playback before = Play(movie.string());
  const TrimResult result = TrimMovie({movie.string(), 1.0, 1.0, TrimMethod::Exact});
  ASSERT_EQ(result.outcome, TrimOutcome::Trimmed) << result.problem;
  EXPECT_TRUE(result.fellBackToQuick);
  EXPECT_NE(result.note.find("msmpeg4v2"), std::string::npos) << result.note;
  double key = 0;
  for (double k : before.keyFrames) {
    if (k - before.FirstPicture() <= 1.0 + kFrame / 2)
      key = std::max(key, k - before.FirstPicture());
  }
  EXPECT_NEAR(result.startsEarly, 1.0 - key, 1e-3);
  EXPECT_GT(result.startsEarly, 0);
  const Playback after = Play(movie.string());
  ASSERT_FALSE(after.pictures.empty());
  EXPECT_EQ(after.pictures.front().second, before.NumberAt(key)) << key;
}

// The trim on a thread of its own: the result comes once, at the end;
// Cancel stops it and leaves the movie.
TEST_F(TrimFiles, InTheBackground) {
  const fs::path movie = folder / "movie.mkv";
  fs::copy_file(Takes::Original("mkv"), movie);
  const std::string bytes = testsupport::ReadFile(movie);
  for (bool cancel : {true, false}) {
    BackgroundTrim trim;
    std::promise<TrimResult> finished;
    int results = 0;
    ASSERT_TRUE(trim.Start({movie.string(), 1.0, 1.0, TrimMethod::Exact}, nullptr,
                           [&](const TrimResult& r) {
                             ++results;
                             finished.set_value(r);
                           }));
    EXPECT_FALSE(trim.Start({movie.string(), 1.0, 1.0, TrimMethod::Exact}, nullptr, nullptr));
    if (cancel) trim.Cancel();
    const TrimResult result = finished.get_future().get();
    EXPECT_EQ(result.outcome, cancel ? TrimOutcome::Cancelled : TrimOutcome::Trimmed);
    if (cancel) {
      EXPECT_EQ(testsupport::ReadFile(movie), bytes);
    }
    while (trim.Running()) std::this_thread::yield();
    EXPECT_EQ(results, 1);
  }
  // Destroying it midway cancels and waits.
  auto trim = std::make_unique<BackgroundTrim>();
  trim->Start({movie.string(), 0.5, 0.5, TrimMethod::Exact}, nullptr, nullptr);
  trim.reset();
  EXPECT_EQ(HiddenNames(folder.path()), std::vector<std::string>());
}

}  // namespace
