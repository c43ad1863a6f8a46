// Reading an 800x200 selection of interface text, ours against the tesseract
// command on the same picture in the same run:
//   recognize_bench [runs]            (default 5; each side's median printed)
//   recognize_bench read <file.ppm>   (one recognition, model load included:
//                                      the whole-process form for farm-bench)
//   recognize_bench write <file.ppm> [dark]   (the picture alone)
// Ours is timed per stage (model load, preparation, engine) in wall and CPU
// seconds; the command is timed from outside (wall, and its CPU from
// wait4). Both are scored by edit distance against the drawn text.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "recognize/picture_preparation.h"
#include "recognize/text_languages.h"
#include "recognize/text_recognizer.h"
#include "tests/unit/recognize/rendered_text.h"

// Handed to posix_spawnp in RunTesseract, so the command runs with this program's own environment.
extern char** environ;

namespace {

// Serves both as the text that is drawn and as the expected answer in Accuracy, so a change here
// alters the picture and the score together. Selection cuts whatever does not fit its area, and
// cut text would still count as expected.
const char* const kText =
    "Recording settings\n"
    "Frames per second: 30. Quality: 85%. Size: 1920x1080 (scaled to 1280x720).\n"
    "The movie is saved to /home/user/Videos/Lumivex/Movie 2026-03-14 10-42-07.mp4\n"
    "\n"
    "Sound: the microphone (Built-in Audio Analog Stereo) and the desktop's sound\n"
    "are mixed at 44100 Hz; the level meter shows -12 dB. Press Ctrl+Shift+R to\n"
    "start or stop a recording, Ctrl+Shift+P to pause it, Escape to cancel.\n"
    "\n"
    "Snapshots are copied to the clipboard and saved as PNG files.";

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Covers all threads of this process but not its children: it can exceed the wall time when
// several threads work, and the command's CPU has to come from wait4 instead.
double Cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}
// Takes a copy, so sorting leaves the caller's run order alone. With an even number of values it
// gives the upper of the middle two: of 4 values, the third smallest. An empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Turns each run of white space into one space and drops it at both ends, so that line breaks
// placed differently cost no accuracy: "a\n\n b\f" becomes "a b". The form feed is there because
// tesseract ends a page with one.
std::string Folded(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\f') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
// The share of the expected length left after the edits: 5 edits against 500 expected characters
// give 99.0. Empty output gives 0, and output much longer than expected can go below zero.
double Accuracy(const std::string& got) {
  const std::string expected = Folded(kText);
  return 100.0 * (1.0 - static_cast<double>(testsupport::EditDistance(expected, Folded(got))) /
                            expected.size());
}

// The selection: the text drawn at 13 px (DejaVu Sans) at the top left of an
// 800x200 area of ground, as a user drags over a dialog.
platform::Picture Selection(const testsupport::Theme& theme) {
  std::string error;
  const platform::Picture text = testsupport::RenderText(
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13, theme, kText, error, 6);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  platform::Picture area = testsupport::Filled(800, 200, theme.ground);
  // Bounded by both pictures in height and width, as the drawn text may be larger or smaller than
  // the area; the rest keeps the ground colour.
  for (int y = 0; y < std::min(text.height, area.height); ++y) {
    std::memcpy(area.Row(y), text.Row(y), 4 * std::min(text.width, area.width));
  }
  return area;
}

bool WritePpm(const platform::Picture& p, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << p.width << " " << p.height << "\n255\n";
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = p.Row(y);
    for (int x = 0; x < p.width; ++x) {
      // Picture rows hold four bytes per pixel with blue first, while PPM wants red, green, blue;
      // ReadPpm makes the opposite swap.
      const char rgb[3] = {static_cast<char>(row[4 * x + 2]), static_cast<char>(row[4 * x + 1]),
                           static_cast<char>(row[4 * x])};
      out.write(rgb, 3);
    }
  }
  return static_cast<bool>(out);
}

bool ReadPpm(const std::string& path, platform::Picture& p) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  // Skips the single white space after the depth, which >> leaves unread. Without this every
  // colour byte would be shifted by one.
  in.get();
  // Only binary PPM with one byte per colour passes. A header with a comment line fails too, since
  // the number that should be there does not parse.
  if (magic != "P6" || width <= 0 || height <= 0 || depth != 255) return false;
  p = testsupport::Filled(width, height, {0, 0, 0});
  std::vector<char> rgb(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    // A file that ends early fails here, with `p` already resized and partly filled.
    if (!in.read(rgb.data(), static_cast<std::streamsize>(rgb.size()))) return false;
    for (int x = 0; x < width; ++x) {
      p.Row(y)[4 * x + 2] = rgb[3 * x], p.Row(y)[4 * x + 1] = rgb[3 * x + 1],
      p.Row(y)[4 * x] = rgb[3 * x + 2];
    }
  }
  return true;
}

// The tesseract command on the file, its text in `text`: wall and CPU
// seconds, or a negative wall time when it failed.
void RunTesseract(const std::string& picture, const std::string& outBase, double& wall, double& cpu,
                  std::string& text) {
  std::vector<std::string> args = {"tesseract", picture, outBase, "-l", "eng"};
  std::vector<char*> argv;
  // By reference, because argv must point into the strings of `args`, which live until the
  // function returns; a copy would leave dangling pointers.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // Taken before the spawn, so process start and model load count towards the command's time.
  const double start = Now();
  const int spawned = posix_spawnp(&pid, "tesseract", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // The order matters: wait4 runs only when there is a child, and the status is looked at only
  // once it was filled in. wait4 also gives the CPU use of this one child.
  if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    // Only `wall` tells of the failure; `cpu` and `text` keep what the caller had in them.
    wall = -1;
    return;
  }
  wall = Now() - start;
  cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
        usage.ru_stime.tv_usec / 1e6;
  // The command adds ".txt" to the output base itself. Reading the result comes after the clock
  // has stopped.
  std::ifstream in(outBase + ".txt");
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
}

int ReadOnce(const std::string& path) {
  platform::Picture p;
  if (!ReadPpm(path, p)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  recognize::TextRecognizer reader("eng", recognize::TessdataFolder());
  const recognize::Recognition r = reader.Recognize(p);
  // Any outcome but text ends with the message and exit code 1, so a caller timing the process can
  // tell a failed reading.
  if (r.outcome != recognize::Recognition::Outcome::Text) {
    std::fprintf(stderr, "%s\n", r.message.c_str());
    return 1;
  }
  std::printf("%s\n", r.text.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "read") == 0) return ReadOnce(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
    const bool dark = argc >= 4 && std::strcmp(argv[3], "dark") == 0;
    return WritePpm(Selection(dark ? testsupport::kDarkTheme : testsupport::kLightTheme), argv[2]) ? 0 : 1;
  }
  // atoi gives 0 for anything that is not a number, and max raises that to one run, so the medians
  // have at least one value.
  const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
  // A writable array, since mkdtemp replaces the X's in place.
  char folder[] = "/tmp/lumivex-recognize-bench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder;

  double loadWall = Now(), loadCpu = Cpu();
  // One recognizer serves both themes and all runs, so its load is timed once here, whereas the
  // command loads its model in every run.
  recognize::TextRecognizer reader("eng", recognize::TessdataFolder());
  loadWall = Now() - loadWall, loadCpu = Cpu() - loadCpu;
  if (!reader.Ready()) {
    std::fprintf(stderr, "%s\n", reader.Error().c_str());
    return 1;
  }
  std::printf("800x200 selection, 13 px DejaVu Sans, %d runs each, medians; model load %.3f s wall, "
              "%.3f s CPU (once per recognizer)\n",
              runs, loadWall, loadCpu);
  std::printf("%-14s %-34s %9s %9s %9s\n", "theme", "reader", "wall s", "cpu s", "accuracy");
  for (const testsupport::Theme* theme : {&testsupport::kLightTheme, &testsupport::kDarkTheme}) {
    const platform::Picture selection = Selection(*theme);
    const std::string ppm = dir + "/selection.ppm";
    WritePpm(selection, ppm);
    // Fresh for each theme, so the medians of light and dark do not mix.
    std::vector<double> prepWall, wall, cpu, peerWall, peerCpu;
    std::string ours, peer;
    for (int i = 0; i < runs; ++i) {
      double t = Now();
      (void)recognize::PrepareForRecognition(selection);
      prepWall.push_back(Now() - t);
      t = Now();
      const double c = Cpu();
      const recognize::Recognition r = reader.Recognize(selection);
      wall.push_back(Now() - t);
      cpu.push_back(Cpu() - c);
      // Overwritten by each run, as `peer` is, so the accuracy printed is that of the last run
      // while the times are medians.
      ours = r.text;
      double w = 0, pc = 0;
      RunTesseract(ppm, dir + "/peer", w, pc, peer);
      if (w < 0) {
        std::fprintf(stderr, "the tesseract command failed (Debian's tesseract-ocr)\n");
        return 1;
      }
      peerWall.push_back(w);
      peerCpu.push_back(pc);
    }
    std::printf("%-14s %-34s %9.3f %9s %9s\n", theme->name, "ours: preparation (grey, 2x)",
                Median(prepWall), "", "");
    std::printf("%-14s %-34s %9.3f %9.3f %8.1f%%\n", theme->name, "ours: whole Recognize()", Median(wall),
                Median(cpu), Accuracy(ours));
    std::printf("%-14s %-34s %9.3f %9.3f %8.1f%%\n", theme->name, "tesseract command (load included)",
                Median(peerWall), Median(peerCpu), Accuracy(peer));
  }
  // rmdir removes only an empty folder, so both files have to go first.
  std::remove((dir + "/selection.ppm").c_str());
  std::remove((dir + "/peer.txt").c_str());
  rmdir(dir.c_str());
  return 0;
}
