// Time from a capture command to the overlay being on the screen: grab,
// dimming, image and bitmap set-up, then showing and the first paint, until
// a screen grab really shows the dimmed picture. Run from the program's
// output folder (it loads the theme for the toolbar) in an X session.
#include "capture/dim_picture.h"
#include "capture/screen_dialog.h"
#include "engine/recording_source.h"
#include "platform/screen.h"
#include "ui/theme_manager.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// True when every sampled screen pixel shows the overlay's dimmed picture.
bool ScreenShowsDimmed(platform::ScreenConnection& screen, const std::vector<uint8_t>& dim, int w,
                       int h) {
  platform::Picture shot;
  if (!screen.Grab(platform::Rect{0, 0, w, h}, shot)) return false;
  for (int y = 7; y < h; y += 97) {
    for (int x = 5; x < w; x += 101) {
      const uint8_t* s = shot.Row(y) + x * 4;
      const uint8_t* d = dim.data() + (static_cast<size_t>(y) * w + x) * 3;
      if (s[2] != d[0] || s[1] != d[1] || s[0] != d[2]) return false;
    }
  }
  return true;
}

struct Run {
  double build = 0, showCall = 0, painted = 0, shown = 0;
  bool sameDim = false;
};

// `dim`: the screen as it should look dimmed, worked out beforehand (the
// overlay makes its own packed copy only when asked, which is not timed).
Run MeasureOnce(platform::ScreenConnection& screen, const std::vector<uint8_t>& dim) {
  Run run;
  Clock::time_point start = Clock::now();
  auto* overlay = new NWScreenDialog(nullptr);
  run.build = Ms(start, Clock::now());
  overlay->SetMode(CaptureRegion);
  overlay->Show();
  run.showCall = Ms(start, Clock::now());
  const int w = overlay->GetSize().x, h = overlay->GetSize().y;
  for (int spins = 0; spins < 5000; ++spins) {
    wxTheApp->Yield(true);
    if (run.painted == 0 && overlay->GetPaintCount() > 0) run.painted = Ms(start, Clock::now());
    if (overlay->GetPaintCount() > 0 && ScreenShowsDimmed(screen, dim, w, h)) {
      run.shown = Ms(start, Clock::now());
      break;
    }
    wxMilliSleep(1);
  }
  run.sameDim = overlay->GetDimPixels() == dim;
  overlay->Destroy();
  for (int i = 0; i < 30; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  return run;
}

// Times the dimming of the screen as it is; gives the dimmed picture.
std::vector<uint8_t> DimTimes(platform::ScreenConnection& screen) {
  platform::Picture shot;
  const int w = screen.ScreenWidth(), h = screen.ScreenHeight();
  if (!screen.Grab(platform::Rect{0, 0, w, h}, shot)) return {};
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3), out(rgb.size());
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i)
    rgb[i * 3] = shot.pixels[i * 4 + 2], rgb[i * 3 + 1] = shot.pixels[i * 4 + 1],
            rgb[i * 3 + 2] = shot.pixels[i * 4];
  Clock::time_point a = Clock::now();
  DimPicture(rgb.data(), out.data(), rgb.size() / 3);
  Clock::time_point b = Clock::now();
  std::vector<uint8_t> ref = rgb;
  for (size_t i = 0; i < ref.size(); i += 3) DimPixelReference(&ref[i]);
  Clock::time_point c = Clock::now();
  std::printf("dim_fast_ms %.1f\ndim_reference_ms %.1f\ndim_identical %s\n", Ms(a, b), Ms(b, c),
              ref == out ? "yes" : "NO");
  return out;
}

class BenchApp : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    GetUIManager().LoadTheme("default");
    CallAfter([this] { RunAll(); });
    return true;
  }

 private:
  void RunAll() {
    std::unique_ptr<platform::ScreenConnection> screen = platform::ScreenConnection::Open();
    if (!screen) {
      std::fprintf(stderr, "no display\n");
      ExitMainLoop();
      return;
    }
    std::printf("screen %dx%d\n", screen->ScreenWidth(), screen->ScreenHeight());
    const std::vector<uint8_t> dim = DimTimes(*screen);
    if (dim.empty()) {
      std::fprintf(stderr, "the screen could not be grabbed\n");
      ExitMainLoop();
      return;
    }
    std::vector<double> builds, showCalls, paints, shows;
    const int kRuns = 7;
    for (int i = 0; i < kRuns; ++i) {
      Run run = MeasureOnce(*screen, dim);
      builds.push_back(run.build);
      showCalls.push_back(run.showCall);
      paints.push_back(run.painted);
      shows.push_back(run.shown);
      std::printf(
          "run %d build_ms %.1f shown_call_ms %.1f painted_ms %.1f on_screen_ms %.1f"
          " overlay_dim_pixels %s\n",
          i + 1, run.build, run.showCall, run.painted, run.shown, run.sameDim ? "same" : "DIFFER");
    }
    for (auto* v : {&builds, &showCalls, &paints, &shows}) std::sort(v->begin(), v->end());
    std::printf(
        "median build_ms %.1f shown_call_ms %.1f painted_ms %.1f on_screen_ms %.1f"
        " (plus the 20 ms pause of the command)\n",
        builds[kRuns / 2], showCalls[kRuns / 2], paints[kRuns / 2], shows[kRuns / 2]);
    std::fflush(stdout);
    ExitMainLoop();
  }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  platform::InitThreads();
  return wxEntry(argc, argv);
}
