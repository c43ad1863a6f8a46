// Records the screen with the microphone and the desktop's sound mixed, for
// a while, and prints how the desktop stream was kept in step with the
// microphone that paced the movie:
//   sound_sources_bench <seconds> [<AudioSource>]   (run in a scratch folder)
// Last line: "movie=<path>", before it "ratio=<input per output> underruns=<n>
// overflows=<n> ticks=<n> lost=<buffers> duration_s=<movie length>
// desktop_delay_ms=<first>..<last> (the desktop sound's queue behind the
// microphone after the first 10 s and at the end: its change is how far the
// desktop sound drifted from the picture)".
#include "engine/recording_control.h"
#include "settings/app_pref.h"

#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sound_sources_bench <seconds> [<AudioSource>]\n");
    return 2;
  }
  const int seconds = std::atoi(argv[1]);
  wxInitializer toolkit;
  RecordingRequest request;
  request.source.captureMode = RecordScreen;
  request.extension = "avi";
  request.output.resolution = "640x480";
  request.output.framerate = "25";
  request.movieFolder = ".";
  request.stamp = MakeTimestamp();
  request.sound.source = ParseSoundSource(argc > 2 ? argv[2] : "Microphone and desktop");
  RecordingControl control;
  control.SetProblemHandler([](RecordingProblem, const wxString& text) {
    std::fprintf(stderr, "problem: %s\n", static_cast<const char*>(text.utf8_str()));
  });
  RecordingStart start = control.StartRecording(request);
  if (start.status != 0) {
    std::fprintf(stderr, "start refused: %s\n", static_cast<const char*>(start.message.utf8_str()));
    return 1;
  }
  if (!start.message.empty())
    std::fprintf(stderr, "%s\n", static_cast<const char*>(start.message.utf8_str()));
  // The queue's level is a saw-tooth (bursts in, ticks out): each figure is
  // the mean of a second's worth of samples.
  auto meanQueue = [&control] {
    double sum = 0;
    for (int i = 0; i < 50; ++i) {
      if (const DriftResampler* r = control.Clock().Resampler()) sum += r->QueuedSeconds();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return sum / 50 * 1000;
  };
  double firstDelay = 0, lastDelay = 0;
  for (int s = 1; s <= seconds; ++s) {
    const bool measure = s == 10 || s == seconds || s % (seconds < 120 ? 5 : 60) == 0;
    double delay = 0;
    if (measure) {
      delay = meanQueue();
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (s == 10) firstDelay = delay;
    if (s == seconds) lastDelay = delay;
    if (const DriftResampler* r = control.Clock().Resampler(); r && measure)
      std::fprintf(stderr, "%4d s: ratio %.6f queue %.1f ms underruns %lld overflows %lld\n", s,
                   r->Ratio(), delay, static_cast<long long>(r->Underruns()),
                   static_cast<long long>(r->Overflows()));
  }
  double ratio = 0;
  long long underruns = -1, overflows = -1;
  if (const DriftResampler* r = control.Clock().Resampler()) {
    ratio = r->Ratio();
    underruns = r->Underruns();
    overflows = r->Overflows();
  }
  const long long ticks = control.Clock().Ticks();
  const long long lost = control.Clock().LostBuffers();
  wxString problem = control.StopRecording();
  if (!problem.empty()) std::fprintf(stderr, "%s\n", static_cast<const char*>(problem.utf8_str()));
  std::printf(
      "ratio=%.6f underruns=%lld overflows=%lld ticks=%lld lost=%lld duration_s=%.2f "
      "desktop_delay_ms=%.1f..%.1f\n",
      ratio, underruns, overflows, ticks, lost, control.Figures().seconds, firstDelay, lastDelay);
  std::printf("movie=%s\n", static_cast<const char*>(start.moviePath.utf8_str()));
  return 0;
}
