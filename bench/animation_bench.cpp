// GIF and WebP of the same recorded take, ours before and after and the
// peers' (the ffmpeg command line), against the lossless source pictures:
//   animation_bench [--size WxH] [--rate N] [--seconds N] [--keep DIR]
//                   [--dither MODE] [--bayer-scale N] [--segment-ms N]
// (the last three change ours after: paletteuse's dither and the segments)
// The take is the synthetic desktop of tests/support/ui_scene.h: a document
// that scrolls for 3 s, stands still for 2 s (a cursor blinks), scrolls
// again. Prints one table row per output: SSIM (mean of R, G, B; the mean
// over every tick and the lowest tick), ffmpeg's own ssim filter ("All",
// GIF only: FFmpeg 5.1 decodes no animated WebP), PSNR of R, G, B (it sees
// the colour errors SSIM forgives), size, encode time (CPU seconds; ours:
// the writer's own encoding, without drawing the scene).
//
// "ours before" is the movie writer's generic GIF path (swscale to the
// fixed 3-3-2 rgb8 palette), paced at the take's rate as a recording is.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/animation_writer.h"
#include "engine/movie_writer.h"
#include "tests/support/animation_decode.h"
#include "tests/support/ui_scene.h"
#include "tests/support/webp_decode.h"

extern char** environ;

namespace {

using testsupport::UiScene;

struct Take {
  UiScene scene;
  int rate;
  int ticks;
  PaletteDither dither;  // ours after
  int64_t segmentMicros;
  // How far the document is scrolled at a tick: 3 s scrolling, 2 s still,
  // then scrolling again.
  int Scrolled(int t) const {
    const int still0 = 3 * rate, still1 = 5 * rate, step = 4;
    if (t < still0) return t * step;
    if (t < still1) return still0 * step;
    return (t - (still1 - still0)) * step;
  }
  void Draw(int t, std::vector<uint8_t>& pixels) const {
    scene.DrawScrolled(t, Scrolled(t), pixels);
  }
};

struct Row {
  std::string name;
  std::string path;
  bool webp = false;
  double cpuSeconds = 0;
};

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// Runs a program (no shell) and returns its exit status; its standard error
// goes to `errors` when given.
int Run(const std::vector<std::string>& args, const std::string& errors = "") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errors.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double RunTimed(const std::vector<std::vector<std::string>>& commands) {
  const double before = ChildCpuSeconds();
  for (const auto& c : commands) {
    if (Run(c) != 0) {
      std::fprintf(stderr, "failed: %s ...\n", c[0].c_str());
      return -1;
    }
  }
  return ChildCpuSeconds() - before;
}

// ffmpeg's ssim filter between the source (every tick) and the GIF as shown
// at each tick: its "All" figure, or -1.
double FfmpegSsim(const std::string& raw, const Take& take, const std::string& gif,
                  const std::string& work) {
  const std::string size =
      std::to_string(take.scene.Width()) + "x" + std::to_string(take.scene.Height());
  const std::string log = work + "/ssim.log";
  Run({"ffmpeg",   "-nostdin",
       "-v",       "info",
       "-f",       "rawvideo",
       "-pix_fmt", "bgr0",
       "-s",       size,
       "-r",       std::to_string(take.rate),
       "-i",       raw,
       "-i",       gif,
       "-lavfi",   "[0:v]format=gbrp[a];[1:v]format=gbrp[b];[a][b]ssim=shortest=0:repeatlast=1",
       "-f",       "null",
       "-"},
      log);
  std::ifstream in(log);
  std::string line;
  double all = -1;
  while (std::getline(in, line)) {
    size_t at = line.find(" All:");
    if (line.find("SSIM") != std::string::npos && at != std::string::npos)
      all = std::atof(line.c_str() + at + 5);
  }
  return all;
}

double OursBefore(const Take& take, const std::string& path) {
  EncoderSettings s;
  s.sourceWidth = s.outputWidth = take.scene.Width();
  s.sourceHeight = s.outputHeight = take.scene.Height();
  s.frameRate = take.rate;
  s.audioEnabled = 0;
  MovieWriter writer;
  writer.SetEncoderSettings(s);
  if (writer.OpenOutput(path) != 0) {
    std::fprintf(stderr, "before: %s\n", writer.LastError().c_str());
    return -1;
  }
  std::vector<uint8_t> pixels;
  double convert = 0;
  auto next = std::chrono::steady_clock::now();
  for (int t = 0; t < take.ticks; ++t) {
    take.Draw(t, pixels);
    SourcePicture picture{pixels.data(),
                          take.scene.Width(),
                          take.scene.Height(),
                          take.scene.Stride(),
                          {0, 0, take.scene.Width(), take.scene.Height()},
                          nullptr};
    auto started = std::chrono::steady_clock::now();
    writer.ConvertFrame(picture);
    convert += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    writer.WriteVideoFrame();
    next += std::chrono::microseconds(1000000 / take.rate);
    std::this_thread::sleep_until(next);
  }
  writer.CloseOutput();
  return convert + writer.VideoEncodeSeconds();
}

double OursAfter(const Take& take, const std::string& path, AnimationFormat format) {
  AnimationSettings s;
  s.format = format;
  s.width = take.scene.Width();
  s.height = take.scene.Height();
  s.timeBase = AVRational{1, take.rate};
  s.dither = take.dither;
  s.segmentMicros = take.segmentMicros;
  AnimationWriter writer;
  if (!writer.Open(path, s)) {
    std::fprintf(stderr, "after: %s\n", writer.LastError().c_str());
    return -1;
  }
  std::vector<uint8_t> pixels;
  for (int t = 0; t < take.ticks; ++t) {
    take.Draw(t, pixels);
    writer.Push(pixels.data(), take.scene.Stride(), t);
  }
  if (!writer.Finish(take.ticks)) std::fprintf(stderr, "after: %s\n", writer.LastError().c_str());
  return writer.EncodeSeconds();
}

}  // namespace

int main(int argc, char** argv) {
  int width = 960, height = 540, rate = 10, seconds = 8;
  std::string keep;
  AnimationSettings defaults;
  PaletteDither dither = defaults.dither;
  int64_t segmentMicros = defaults.segmentMicros;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--size") {
      std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    } else if (option == "--rate") {
      rate = std::atoi(argv[i + 1]);
    } else if (option == "--seconds") {
      seconds = std::atoi(argv[i + 1]);
    } else if (option == "--keep") {
      keep = argv[i + 1];
    } else if (option == "--dither") {
      dither.mode = argv[i + 1];
    } else if (option == "--bayer-scale") {
      dither.bayerScale = std::atoi(argv[i + 1]);
    } else if (option == "--segment-ms") {
      segmentMicros = std::atoll(argv[i + 1]) * 1000;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  av_log_set_level(AV_LOG_ERROR);
  Take take{UiScene(width, height), rate, seconds * rate, dither, segmentMicros};
  std::string work = keep;
  if (work.empty()) {
    char folder[] = "/tmp/animation_bench.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    work = folder;
  }
  std::filesystem::create_directories(work);

  // The lossless source, for the peers.
  const std::string raw = work + "/source.bgr0";
  {
    std::ofstream out(raw, std::ios::binary);
    std::vector<uint8_t> pixels;
    for (int t = 0; t < take.ticks; ++t) {
      take.Draw(t, pixels);
      out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    }
  }
  const std::vector<std::string> input = {"ffmpeg",
                                          "-nostdin",
                                          "-v",
                                          "error",
                                          "-y",
                                          "-f",
                                          "rawvideo",
                                          "-pix_fmt",
                                          "bgr0",
                                          "-s",
                                          std::to_string(width) + "x" + std::to_string(height),
                                          "-r",
                                          std::to_string(rate),
                                          "-i",
                                          raw};
  auto command = [&](std::vector<std::string> tail) {
    std::vector<std::string> c = input;
    c.insert(c.end(), tail.begin(), tail.end());
    return c;
  };

  std::vector<Row> rows;
  rows.push_back({"GIF ours before (3-3-2 rgb8)", work + "/before.gif", false, 0});
  rows.back().cpuSeconds = OursBefore(take, rows.back().path);
  rows.push_back({"GIF ours after", work + "/after.gif", false, 0});
  rows.back().cpuSeconds = OursAfter(take, rows.back().path, AnimationFormat::Gif);
  const std::string palette = work + "/palette.png";
  rows.push_back({"GIF peer two-pass (palettegen, paletteuse)", work + "/peer.gif", false, 0});
  rows.back().cpuSeconds =
      RunTimed({command({"-vf", "palettegen", palette}),
                command({"-i", palette, "-lavfi", "paletteuse", rows.back().path})});
  rows.push_back({"GIF peer two-pass (stats_mode=diff; bayer 5, rectangle)",
                  work + "/peer-diff.gif", false, 0});
  rows.back().cpuSeconds = RunTimed(
      {command({"-vf", "palettegen=stats_mode=diff", palette}),
       command({"-i", palette, "-lavfi",
                "paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle", rows.back().path})});
  rows.push_back({"WebP ours (libwebp_anim per segment, q75)", work + "/after.webp", true, 0});
  rows.back().cpuSeconds = OursAfter(take, rows.back().path, AnimationFormat::WebP);
  rows.push_back({"WebP peer (ffmpeg -c:v libwebp_anim, q75)", work + "/peer.webp", true, 0});
  rows.back().cpuSeconds =
      RunTimed({command({"-c:v", "libwebp_anim", "-loop", "0", rows.back().path})});

  std::printf(
      "take: %dx%d, %d fps, %d s (%d ticks), scrolling 3 s, still 2 s, scrolling %d s;"
      " ours after: dither %s, bayer scale %d, segments of %lld ms\n\n",
      width, height, rate, seconds, take.ticks, seconds - 5, dither.mode.c_str(), dither.bayerScale,
      static_cast<long long>(segmentMicros / 1000));
  std::printf(
      "| output | SSIM mean | SSIM lowest | ffmpeg ssim All | PSNR (dB) | frames | size (KiB) | "
      "encode CPU (s) |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const Row& row : rows) {
    testsupport::Decoded d =
        row.webp ? testsupport::DecodeWebp(row.path) : testsupport::DecodeGif(row.path);
    testsupport::Similarity s = testsupport::CompareTicks(
        d, width, height, rate, 0, take.ticks,
        [&](int t, std::vector<uint8_t>& pixels) { take.Draw(t, pixels); });
    const double all = row.webp ? -1 : FfmpegSsim(raw, take, row.path, work);
    std::error_code ignored;
    const double kib = double(std::filesystem::file_size(row.path, ignored)) / 1024;
    char ffmpegSsim[32] = "-";
    if (all >= 0) std::snprintf(ffmpegSsim, sizeof ffmpegSsim, "%.3f", all);
    std::printf("| %s | %.3f | %.3f | %s | %.1f | %zu | %.0f | %.2f |%s\n", row.name.c_str(),
                s.mean, s.lowest, ffmpegSsim, s.psnr, d.frames.size(), kib, row.cpuSeconds,
                d.problem.empty() ? "" : (" decode: " + d.problem).c_str());
  }
  if (keep.empty()) std::filesystem::remove_all(work);
  return 0;
}
