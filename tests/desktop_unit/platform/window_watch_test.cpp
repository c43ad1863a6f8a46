// The kept window list of the window picker against a real window manager:
// after a window opens, moves, grows, hides, rises or closes, the next answer
// is what a fresh listing gives, never the list from before the change.
#include "platform/screen.h"

#include <gtest/gtest.h>

// After GoogleTest: X11 defines None, a name GoogleTest uses.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

namespace platform {
// Readable failures: id, frame and visibility are what picking uses.
void PrintTo(const TopLevelWindow& w, std::ostream* os) {
  *os << w.id << (w.visible ? " shown " : " hidden ") << w.frame.width << "x" << w.frame.height
      << "+" << w.frame.left << "+" << w.frame.top;
}
}  // namespace platform

namespace {

struct Seen {
  platform::WindowId id;
  platform::Rect frame;
  bool visible;
  bool operator==(const Seen& o) const {
    return id == o.id && frame == o.frame && visible == o.visible;
  }
};

std::vector<Seen> Summary(const std::vector<platform::TopLevelWindow>& windows) {
  std::vector<Seen> seen;
  for (const platform::TopLevelWindow& w : windows) seen.push_back({w.id, w.frame, w.visible});
  return seen;
}

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << s.id << (s.visible ? " shown " : " hidden ") << s.frame.width << "x"
            << s.frame.height << "+" << s.frame.left << "+" << s.frame.top;
}

class WindowWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    if (!display) GTEST_SKIP() << "no X display";
    screen = platform::ScreenConnection::Open();
    ASSERT_TRUE(screen);
  }
  void TearDown() override {
    if (!display) return;
    for (Window w : windows) XDestroyWindow(display, w);
    XCloseDisplay(display);
  }

  // A window the window manager frames and places.
  Window ManagedWindow(int w, int h) {
    Window win =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, w, h, 0, 0, 0x3060a0);
    XMapRaised(display, win);
    XSync(display, False);
    windows.push_back(win);
    return win;
  }

  // Waits until a fresh listing differs from `before` and then stays the
  // same for a while (the window manager has carried out the change, which
  // may take it several steps) and returns it.
  std::vector<Seen> ChangedFrom(const std::vector<Seen>& before) {
    std::vector<Seen> last = before;
    int steady = 0;
    for (int tries = 0; tries < 50; ++tries) {
      std::vector<Seen> now = Summary(screen->TopLevelWindows());
      steady = now == last ? steady + 1 : 0;
      last = now;
      if (!(now == before) && steady >= 3) return now;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the window manager did not carry out the change";
    return last;
  }

  Display* display = nullptr;
  std::unique_ptr<platform::ScreenConnection> screen;
  std::vector<Window> windows;
};

TEST_F(WindowWatchTest, FollowsEveryChangeOfTheWindows) {
  Window lower = ManagedWindow(300, 200);
  Window upper = ManagedWindow(250, 180);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));

  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"opened", [&] { ManagedWindow(220, 160); }},
      {"moved", [&] { XMoveWindow(display, lower, 530, 410); }},
      {"resized", [&] { XResizeWindow(display, lower, 420, 260); }},
      {"raised", [&] { XRaiseWindow(display, lower); }},
      {"hidden", [&] { XUnmapWindow(display, upper); }},
      {"shown again", [&] { XMapWindow(display, upper); }},
      {"closed",
       [&] {
         XDestroyWindow(display, upper);
         windows.erase(std::find(windows.begin(), windows.end(), upper));
       }},
  };
  std::unique_ptr<platform::TopLevelWindowWatch> watch = screen->WatchTopLevelWindows();
  std::vector<Seen> before = Summary(watch->Windows());
  ASSERT_EQ(before, Summary(screen->TopLevelWindows()));
  for (const Change& change : changes) {
    // Asked again with nothing changed: the same answer.
    ASSERT_EQ(Summary(watch->Windows()), before) << "before: " << change.what;
    change.apply();
    XSync(display, False);
    std::vector<Seen> fresh = ChangedFrom(before);
    EXPECT_EQ(Summary(watch->Windows()), fresh) << "a window " << change.what << " while watched";
    before = fresh;
  }
}

}  // namespace
