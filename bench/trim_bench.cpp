// Trims long 1920x1080 takes by 1 s at each end, the quick way and the exact
// way, and prints for each the wall and CPU time, the trimmed movie's size
// and length and how early the quick way starts. The takes are H.264 + AAC
// in MP4 as the default profile records them (libx264 "veryfast", 8 Mb/s,
// 25 pictures a second), with a key frame every `gop` pictures; they are
// made once into the folder given and reused.
// Usage: trim_bench <folder> <gop> <minutes>...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/movie_trim.h"
#include "tests/support/take_maker.h"

namespace {

namespace fs = std::filesystem;

struct Timing {
  double wall = 0;
  double cpu = 0;
};

template <typename Work>
Timing Time(Work work) {
  const auto wall = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
          double(std::clock() - cpu) / CLOCKS_PER_SEC};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <folder> <gop> <minutes>...\n", argv[0]);
    return 2;
  }
  av_log_set_level(AV_LOG_ERROR);
  const fs::path folder = argv[1];
  const int gop = std::atoi(argv[2]);
  fs::create_directories(folder);
  std::printf("| take | way | wall s | CPU s | size MB | length s | starts early s |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (int i = 3; i < argc; ++i) {
    const double minutes = std::atof(argv[i]);
    const std::string name = "take-" + std::string(argv[i]) + "min-gop" + argv[2] + ".mp4";
    const fs::path take = folder / name;
    if (!fs::exists(take)) {
      testsupport::TakeSpec spec;
      spec.seconds = minutes * 60;
      spec.width = 1920;
      spec.height = 1080;
      spec.bitRate = 8000000;
      spec.keyFrames.clear();
      const std::string params = "scenecut=0:keyint=" + std::to_string(gop);
      spec.x264Params = params.c_str();
      std::string problem;
      const fs::path partial = folder / ("part-" + name);
      const Timing made = Time([&] { problem = testsupport::MakeTake(partial.string(), spec); });
      if (!problem.empty()) {
        std::fprintf(stderr, "cannot make %s: %s\n", take.c_str(), problem.c_str());
        return 1;
      }
      fs::rename(partial, take);
      std::fprintf(stderr, "made %s in %.0f s\n", take.c_str(), made.wall);
    }
    const double originalMb = fs::file_size(take) / 1e6;
    for (TrimMethod method : {TrimMethod::Quick, TrimMethod::Exact}) {
      const fs::path work = folder / ("trimmed-" + name);
      fs::copy_file(take, work, fs::copy_options::overwrite_existing);
      TrimResult result;
      const Timing t = Time([&] { result = TrimMovie({work.string(), 1.0, 1.0, method}); });
      if (!result.Succeeded()) {
        std::fprintf(stderr, "%s: %s\n", work.c_str(), result.problem.c_str());
        return 1;
      }
      std::printf("| %s min, %.0f MB | %s | %.2f | %.2f | %.1f | %.2f | %.2f |\n", argv[i],
                  originalMb, method == TrimMethod::Quick ? "quick" : "exact", t.wall, t.cpu,
                  result.bytes / 1e6, result.seconds, result.startsEarly);
      fs::remove(work);
    }
  }
  return 0;
}
