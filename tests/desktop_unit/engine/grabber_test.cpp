// The grabber against a real X server: pictures land where they are on the
// screen, scaled to the frame; the cursor is drawn only when asked; odd frame
// widths are not sheared; a followed window is found where it moved and a
// closed one does not crash.
#include "engine/capturer.h"
#include "engine/ffmpeg_ptr.h"

#include <gtest/gtest.h>

// After GoogleTest: X11 defines None, a name GoogleTest uses.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

class GrabberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    // A skip ends only SetUp: TearDown still runs, with display null, which is why it checks for
    // that first.
    if (!display) GTEST_SKIP() << "no X display";
    root = DefaultRootWindow(display);
    // With the root painted black, every spot that no window covers can be compared with kBlack.
    XSetWindowBackground(display, root, 0x000000);
    XClearWindow(display, root);
    // XSync waits until the server has carried out the requests. The grabber reads the screen over
    // a connection of its own, so requests still queued here would not show in its picture.
    XSync(display, False);
  }
  void TearDown() override {
    if (!display) return;
    // Each id in the list must still name a live window. Destroying one twice raises BadWindow,
    // and Xlib's default handler for that ends the whole test program.
    for (Window w : windows) XDestroyWindow(display, w);
    XCloseDisplay(display);
  }

  // An unmanaged window exactly where asked.
  Window FixedWindow(int x, int y, int w, int h, unsigned long colour) {
    XSetWindowAttributes attributes{};
    // The window manager leaves override-redirect windows alone, so the position and size asked
    // for are exact and the tests can compute pixel places from them.
    attributes.override_redirect = True;
    attributes.background_pixel = colour;
    Window win = XCreateWindow(display, root, x, y, w, h, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, win);
    XSync(display, False);
    windows.push_back(win);
    Settle();
    return win;
  }

  // A window the window manager frames and places.
  Window ManagedWindow(int w, int h, unsigned long colour) {
    Window win = XCreateSimpleWindow(display, root, 100, 100, w, h, 0, 0, colour);
    XMapRaised(display, win);
    XSync(display, False);
    windows.push_back(win);
    Settle();
    return win;
  }

  // XSync covers only the server. A window manager acts on its own time after that, hence the
  // fixed pause.
  void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

  // Returns fw * fh tightly packed R, G, B triples. When a step fails, the 0x55 filling comes back
  // instead: that grey is near neither kRed nor kBlack, even with a tolerance of 24, so a failed
  // grab cannot pass for a picture.
  std::vector<uint8_t> Grab(const RecordingSource& source, bool cursor, int fw, int fh) {
    FrameGrabber grabber(platform::ScreenConnection::Open());
    std::vector<uint8_t> frame(static_cast<size_t>(fw) * fh * 3, 0x55);
    SourcePicture picture;
    if (!grabber.Grab(source, cursor, picture)) return frame;
    FramePtr out(av_frame_alloc());
    out->format = AV_PIX_FMT_RGB24;
    out->width = fw;
    out->height = fh;
    if (av_frame_get_buffer(out.get(), 0) < 0) return frame;
    FrameConverter converter;
    if (!converter.Convert(picture, out.get())) return frame;
    // FFmpeg may pad each row, so linesize can exceed fw * 3. Copying row by row drops the
    // padding; one copy of the whole block would shift every later row.
    for (int y = 0; y < fh; ++y)
      std::copy_n(out->data[0] + static_cast<size_t>(y) * out->linesize[0], fw * 3,
                  frame.begin() + static_cast<size_t>(y) * fw * 3);
    return frame;
  }

  static Rgb At(const std::vector<uint8_t>& frame, int fw, int x, int y) {
    const uint8_t* p = &frame[(static_cast<size_t>(y) * fw + x) * 3];
    return {p[0], p[1], p[2]};
  }

  static bool Near(Rgb a, Rgb b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  }

  Display* display = nullptr;
  Window root = 0;
  std::vector<Window> windows;
};

const Rgb kRed{0xd0, 0x20, 0x20};
const Rgb kBlack{0, 0, 0};

RecordingSource Region(int x, int y, int w, int h) {
  RecordingSource s;
  s.captureMode = RecordRegion;
  s.rect = {x, y, w, h};
  return s;
}

TEST_F(GrabberTest, RegionIsScaledIntoTheFrameAtTheRightPlace) {
  FixedWindow(400, 300, 300, 200, 0xd02020);
  // The region (300, 200, 640, 480) shrinks by half into 320x240: the window
  // lands at (50, 50) with size 150x100.
  auto frame = Grab(Region(300, 200, 640, 480), false, 320, 240);
  // The window covers columns 50 to 199 and rows 50 to 149 of the frame. The probes stay two or
  // three pixels off the edges, where scaling may blend the colours: 52 is inside, 47, 203 and 153
  // are outside.
  EXPECT_TRUE(Near(At(frame, 320, 125, 100), kRed));
  EXPECT_TRUE(Near(At(frame, 320, 52, 52), kRed));
  EXPECT_TRUE(Near(At(frame, 320, 47, 100), kBlack));
  EXPECT_TRUE(Near(At(frame, 320, 125, 47), kBlack));
  EXPECT_TRUE(Near(At(frame, 320, 203, 100), kBlack));
  EXPECT_TRUE(Near(At(frame, 320, 125, 153), kBlack));
}

TEST_F(GrabberTest, WholeScreenWhenNotARegionOrWindow) {
  FixedWindow(0, 0, 960, 540, 0xd02020);
  RecordingSource screen;
  screen.captureMode = RecordScreen;
  auto frame = Grab(screen, false, 640, 360);
  // On a 1920x1080 screen the window shrinks to 320x180 in this frame, so (100, 100) lies in it
  // and (500, 300) beyond it.
  EXPECT_TRUE(Near(At(frame, 640, 100, 100), kRed));
  EXPECT_TRUE(Near(At(frame, 640, 500, 300), kBlack));
}

TEST_F(GrabberTest, CursorIsDrawnOnlyWhenAsked) {
  FixedWindow(500, 500, 200, 200, 0xd02020);
  XWarpPointer(display, None, root, 0, 0, 0, 0, 600, 600);
  XSync(display, False);
  Settle();
  const RecordingSource source = Region(500, 500, 200, 200);
  auto without = Grab(source, false, 200, 200);
  auto with = Grab(source, true, 200, 200);
  int changed = 0, redWithout = 0;
  // The region starts at (500, 500) and is not scaled, so the pointer at (600, 600) is at (100,
  // 100) in the frame, inside this square of 40x40 pixels.
  for (int y = 90; y < 130; ++y)
    for (int x = 90; x < 130; ++x) {
      if (!Near(At(with, 200, x, y), At(without, 200, x, y))) ++changed;
      if (Near(At(without, 200, x, y), kRed)) ++redWithout;
    }
  EXPECT_EQ(redWithout, 40 * 40) << "a cursor was drawn although not asked for";
  EXPECT_GT(changed, 20) << "no cursor near the pointer";
  // Nowhere far from the pointer does the cursor show.
  EXPECT_TRUE(Near(At(with, 200, 20, 20), kRed));
  EXPECT_TRUE(Near(At(with, 200, 180, 180), kRed));
}

TEST_F(GrabberTest, OddFrameWidthIsNotSheared) {
  // A vertical edge at x = 321 must stay vertical in a 642-wide frame.
  FixedWindow(321, 0, 400, 480, 0xd02020);
  auto frame = Grab(Region(0, 0, 642, 480), false, 642, 480);
  // A row-length mistake adds up from row to row: row 0 would still look right and row 479 would
  // be furthest off, so rows over the full height are checked.
  for (int y : {0, 100, 240, 479}) {
    EXPECT_TRUE(Near(At(frame, 642, 320, y), kBlack)) << "row " << y;
    EXPECT_TRUE(Near(At(frame, 642, 321, y), kRed)) << "row " << y;
  }
}

TEST_F(GrabberTest, FollowedWindowIsFoundWhereItMovedAndMayClose) {
  Window win = ManagedWindow(200, 150, 0xd02020);
  auto screen = platform::ScreenConnection::Open();
  std::optional<platform::Rect> before = screen->WindowRect(win);
  ASSERT_TRUE(before);
  // At least, not exactly: the rectangle may include the frame that the window manager puts around
  // the window.
  EXPECT_GE(before->width, 200);
  EXPECT_GE(before->height, 150);

  XMoveWindow(display, win, before->left + 150, before->top + 120);
  XSync(display, False);
  Settle();
  std::optional<platform::Rect> after = screen->WindowRect(win);
  ASSERT_TRUE(after);
  // Only a change of place is required, because the window manager decides where the frame really
  // ends up.
  EXPECT_NE(after->left, before->left);
  EXPECT_NE(after->top, before->top);
  EXPECT_EQ(after->width, before->width);

  RecordingSource follow;
  follow.captureMode = RecordWindow;
  follow.window = win;
  follow.rect = *after;
  auto frame = Grab(follow, false, 100, 100);
  EXPECT_TRUE(Near(At(frame, 100, 50, 60), kRed, 24)) << "the frame does not show the window";

  XDestroyWindow(display, win);
  // The window is already destroyed, so TearDown must not find it in the list.
  windows.clear();
  XSync(display, False);
  Settle();
  EXPECT_FALSE(screen->WindowRect(win));
  // The source still holds the closed window's id and last rectangle, and the cursor is asked for
  // as well. The grab must succeed and give black, since the filling left by a failed one would
  // not match.
  auto gone = Grab(follow, true, 100, 100);
  EXPECT_TRUE(Near(At(gone, 100, 50, 50), kBlack)) << "a closed window gives black frames";
}

}  // namespace
