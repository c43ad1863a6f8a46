// Records the screen for a while with our engine, or runs a command (ffmpeg's
// own capture) for the same purpose, and prints what it cost:
//   record_bench ours <seconds> <ext> <size> <bitrate>   (run in a scratch folder)
//   record_bench run <command...>
// Prints "cpu=<s> maxrss_kb=<kb> lost=<buffers> ticks=<n>" on its last line.
#include "engine/recorder_state.h"
#include "engine/recording_control.h"
#include "settings/app_pref.h"

#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

class WholeScreen : public RecordingSourceProvider {
 public:
  RecordingSource CurrentSource() override {
    RecordingSource s;
    s.captureMode = RecordScreen;
    return s;
  }
  void FollowSourceWindow() override {}
};

int RunOurs(int seconds, const char* ext, const char* size, const char* bitrate) {
  wxInitializer toolkit;
  NWAppPref* prefs = NWAppPref::GetInstance();
  prefs->SetText("ProfileExtension", ext, "Preferences", false);
  prefs->SetText("Resolution", size, "Preferences", false);
  prefs->SetText("Bitrate", bitrate, "Preferences", false);
  prefs->SetText("MoviePath", ".", "Preferences", true);
  WholeScreen source;
  RecordingControl control;
  RecordingStart start = control.StartRecording(source);
  if (start.status != 0) {
    std::fprintf(stderr, "start refused: %s\n", static_cast<const char*>(start.message.utf8_str()));
    return 1;
  }
  if (!start.message.empty()) std::fprintf(stderr, "%s\n", static_cast<const char*>(start.message.utf8_str()));
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  long long lost = control.Clock().LostBuffers();
  long long ticks = control.Clock().Ticks();
  wxString problem = control.StopRecording();
  if (!problem.empty()) std::fprintf(stderr, "%s\n", static_cast<const char*>(problem.utf8_str()));
  int dropped = GetRecorderState().writer.DroppedTicks();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("movie=%s\n", static_cast<const char*>(
                                prefs->GetText("CurrentMovie", "Preferences", "", true).utf8_str()));
  std::printf("cpu=%.2f maxrss_kb=%ld lost=%lld ticks=%lld\n",
              Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss, lost + dropped, ticks);
  return 0;
}

int RunCommand(char** argv) {
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv);
    _exit(127);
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
  if (argc >= 6 && std::strcmp(argv[1], "ours") == 0)
    return RunOurs(std::atoi(argv[2]), argv[3], argv[4], argv[5]);
  if (argc >= 3 && std::strcmp(argv[1], "run") == 0) return RunCommand(argv + 2);
  std::fprintf(stderr, "usage: record_bench ours <seconds> <ext> <WxH> <bitrate> | run <command...>\n");
  return 2;
}
