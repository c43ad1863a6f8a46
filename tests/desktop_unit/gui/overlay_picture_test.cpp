// The selection overlay's first paint shows the screen dimmed, pixel for
// pixel, also the second time, when it reuses the first overlay's memory
// over a screen that changed meanwhile.
#include "capture/dim_picture.h"
#include "capture/screen_dialog.h"
#include "engine/recording_source.h"
#include "platform/screen.h"
#include "ui/theme_manager.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <functional>
#include <memory>

namespace {

// Processes the toolkit's events until `done` or about `limitMs`.
bool SpinUntil(const std::function<bool()>& done, int limitMs) {
  for (int waited = 0; waited < limitMs; waited += 5) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
    if (done()) return true;
    wxMilliSleep(5);
  }
  return false;
}

// Sampled screen pixels that differ from `expected(x, y)` (R, G, B).
int ScreenDiffers(platform::ScreenConnection& screen,
                  const std::function<void(int x, int y, uint8_t rgb[3])>& expected) {
  platform::Picture shot;
  const int w = screen.ScreenWidth(), h = screen.ScreenHeight();
  if (!screen.Grab(platform::Rect{0, 0, w, h}, shot)) return -1;
  int wrong = 0;
  for (int y = 3; y < h; y += 41)
    for (int x = 1; x < w; x += 37) {
      uint8_t rgb[3];
      expected(x, y, rgb);
      const uint8_t* p = shot.Row(y) + x * 4;
      if (p[2] != rgb[0] || p[1] != rgb[1] || p[0] != rgb[2]) ++wrong;
    }
  return wrong;
}

TEST(OverlayPicture, FirstPaintShowsTheScreenDimmedEachTime) {
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  wxInitAllImageHandlers();
  GetUIManager().LoadThemeFrom(LUMIVEX_SOURCE_DIR "/data/Themes", "default");  // the toolbar's
  std::unique_ptr<platform::ScreenConnection> screen = platform::ScreenConnection::Open();
  ASSERT_TRUE(screen);
  const int w = screen->ScreenWidth(), h = screen->ScreenHeight();
  for (int seed : {0, 1}) {
    // A full-screen window of a pattern with no runs of one colour, another
    // pattern each time.
    auto pattern = [seed](int x, int y, uint8_t rgb[3]) {
      rgb[0] = static_cast<uint8_t>(x * 7 + y * 3 + seed * 101);
      rgb[1] = static_cast<uint8_t>(x * 13 + seed * 57);
      rgb[2] = static_cast<uint8_t>(y * 11 + x + seed * 29);
    };
    wxImage image(w, h, false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pattern(x, y, image.GetData() + (static_cast<size_t>(y) * w + x) * 3);
    const wxBitmap picture(image);
    auto* backdrop = new wxFrame(nullptr, wxID_ANY, "backdrop", wxPoint(0, 0), wxSize(w, h),
                                 wxBORDER_NONE | wxSTAY_ON_TOP);
    backdrop->SetBackgroundStyle(wxBG_STYLE_PAINT);
    backdrop->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
      wxPaintDC dc(backdrop);
      dc.DrawBitmap(picture, -backdrop->GetScreenPosition().x, -backdrop->GetScreenPosition().y);
    });
    backdrop->Show();
    ASSERT_TRUE(SpinUntil([&] { return ScreenDiffers(*screen, pattern) == 0; }, 5000))
        << "the pattern is not on the screen (" << seed << ")";

    auto* overlay = new NWScreenDialog(nullptr);
    overlay->SetMode(CaptureRegion);
    overlay->Show();
    auto dimmed = [&](int x, int y, uint8_t rgb[3]) {
      pattern(x, y, rgb);
      DimPixelReference(rgb);
    };
    SpinUntil([&] { return overlay->GetPaintCount() > 0; }, 5000);
    ASSERT_GT(overlay->GetPaintCount(), 0);
    // Past the first paint only the display server's own delay remains.
    SpinUntil([&] { return ScreenDiffers(*screen, dimmed) == 0; }, 1000);
    EXPECT_EQ(ScreenDiffers(*screen, dimmed), 0) << "overlay " << seed + 1;
    overlay->Destroy();
    backdrop->Destroy();
    SpinUntil([] { return false; }, 300);
  }
}

}  // namespace
