// Records the screen for a while with our engine, or runs a peer recorder for
// the same purpose, and prints what it cost:
//   record_bench ours <seconds> <ext> <size> <bitrate> <fps>   (run in a scratch folder)
//   record_bench run <command...>
//   record_bench run-stdin <seconds> <command...>   (after <seconds>, writes
//       "record-save" and then "quit" to the command's standard input)
// Prints "cpu=<s> maxrss_kb=<kb> lost=<buffers> ..." on its last line; ours
// adds repeated and dropped frames, the time per stage, the memory after the
// first minute and at the end, and the duration the stop dialog shows.
#include "engine/recorder_state.h"
#include "engine/recording_control.h"
#include "settings/app_pref.h"

#include <wx/init.h>

#include "engine/capturer.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

int RunOurs(int seconds, const char* ext, const char* size, const char* bitrate, const char* fps) {
  wxInitializer toolkit;
  // The whole screen, with the default input's sound, as the program's
  // defaults record it.
  RecordingRequest request;
  request.source.captureMode = RecordScreen;
  request.extension = ext;
  request.output.resolution = size;
  request.output.bitrate = bitrate;
  request.output.framerate = fps;
  request.movieFolder = ".";
  request.stamp = MakeTimestamp();
  RecordingControl control;
  RecordingStart start = control.StartRecording(request);
  if (start.status != 0) {
    std::fprintf(stderr, "start refused: %s\n", static_cast<const char*>(start.message.utf8_str()));
    return 1;
  }
  if (!start.message.empty())
    std::fprintf(stderr, "%s\n", static_cast<const char*>(start.message.utf8_str()));
  // Memory after the first minute (or at the end of a shorter run) and its
  // peak afterwards: flat when nothing grows with the recording's length.
  long afterFirstMinute = 0, peakAfter = 0;
  for (int s = 1; s <= seconds; ++s) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long rss = ResidentKb();
    if (s == std::min(60, seconds)) afterFirstMinute = rss;
    if (s >= std::min(60, seconds)) peakAfter = std::max(peakAfter, rss);
  }
  long long lost = control.Clock().LostBuffers();
  long long ticks = control.Clock().Ticks();
  RecorderState& state = GetRecorderState();
  int64_t grabs = 0, grabMicros = 0, convertMicros = 0;
  if (state.capturer) {
    grabs = state.capturer->figures.grabs;
    grabMicros = state.capturer->figures.grabMicros;
    convertMicros = state.capturer->figures.convertMicros;
  }
  wxString problem = control.StopRecording();
  if (!problem.empty()) std::fprintf(stderr, "%s\n", static_cast<const char*>(problem.utf8_str()));
  RecordingFigures figures = control.Figures();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto perFrame = [](double micros, int64_t n) { return n > 0 ? micros / 1000.0 / n : 0.0; };
  std::printf("movie=%s\n", static_cast<const char*>(start.moviePath.utf8_str()));
  std::printf("stages grabs=%lld grab_ms=%.2f convert_ms=%.2f encode_ms=%.2f\n",
              static_cast<long long>(grabs), perFrame(grabMicros, grabs),
              perFrame(convertMicros, grabs),
              perFrame(state.writer.VideoEncodeSeconds() * 1e6, figures.frames));
  std::printf(
      "cpu=%.2f maxrss_kb=%ld lost=%lld ticks=%lld repeated=%d dropped=%d rss_1min_kb=%ld "
      "rss_peak_after_kb=%ld duration_s=%.2f\n",
      Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss, lost, ticks,
      figures.repeated, figures.dropped, afterFirstMinute, peakAfter, figures.seconds);
  return 0;
}

// Runs a command to its end; with a script, writes "record-save" to its
// standard input after `stopAfter` seconds and "quit" a little later.
int RunCommand(char** argv, int stopAfter = -1) {
  int input[2] = {-1, -1};
  if (stopAfter >= 0 && pipe(input) != 0) return 1;
  pid_t pid = fork();
  if (pid == 0) {
    if (input[0] >= 0) {
      dup2(input[0], 0);
      close(input[0]);
      close(input[1]);
    }
    execvp(argv[0], argv);
    _exit(127);
  }
  if (input[0] >= 0) {
    close(input[0]);
    std::this_thread::sleep_for(std::chrono::seconds(stopAfter));
    const char save[] = "record-save\n", quit[] = "quit\n";
    ssize_t ignored = write(input[1], save, sizeof save - 1);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ignored = write(input[1], quit, sizeof quit - 1);
    (void)ignored;
    close(input[1]);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  std::printf("cpu=%.2f maxrss_kb=%ld lost=-1 ticks=-1\n",
              Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 7 && std::strcmp(argv[1], "ours") == 0)
    return RunOurs(std::atoi(argv[2]), argv[3], argv[4], argv[5], argv[6]);
  if (argc >= 3 && std::strcmp(argv[1], "run") == 0) return RunCommand(argv + 2);
  if (argc >= 4 && std::strcmp(argv[1], "run-stdin") == 0)
    return RunCommand(argv + 3, std::atoi(argv[2]));
  std::fprintf(
      stderr,
      "usage: record_bench ours <seconds> <ext> <WxH> <bitrate> <fps> | run <command...> | "
      "run-stdin <seconds> <command...>\n");
  return 2;
}
