// Cost of one pointer motion while a window is being picked, with 10, 40 and
// 80 managed windows open:
//   one_by_one    the former way: every motion lists the windows with several
//                 round trips per window (replayed here with the same requests);
//   listed_each   every motion lists them with the batched requests;
//   watched       the overlay's way: the list is kept and made again only
//                 after a change (and after_move: the first motion after one).
// Run in an X session with a window manager.
#include "capture/capture_geometry.h"
#include "platform/screen.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Median milliseconds of `motions` calls of `motion(i)`.
double MedianMs(int motions, const std::function<void(int)>& motion) {
  std::vector<double> times;
  for (int i = 0; i < motions; ++i) {
    Clock::time_point a = Clock::now();
    motion(i);
    times.push_back(Ms(a, Clock::now()));
  }
  std::sort(times.begin(), times.end());
  // With an even count this is the upper of the two middle times: index 30 of the 60 used below.
  // At least one motion is needed.
  return times[times.size() / 2];
}

// The former listing, request for request: per window a walk up to its
// frame, geometry, position, attributes, and the title with its atoms
// interned again each time; every request waits for its reply.
class OneByOne {
 public:
  // Borrows the XCB connection inside the Xlib display and owns nothing, so the display has to
  // stay open for as long as List is called.
  explicit OneByOne(Display* display)
      : c(XGetXCBConnection(display)), root(DefaultRootWindow(display)) {}

  // The property lists windows from the bottom of the stack up, so it is walked backwards to give
  // the topmost first, the order PickWindowAt relies on. A window that goes away before its
  // geometry is known is left out.
  std::vector<platform::TopLevelWindow> List() {
    std::vector<platform::TopLevelWindow> result;
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, root, Atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096),
        nullptr);
    if (!list) return result;
    auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(list));
    // The length is in bytes and a window id takes four, so 40 bytes are 10 windows. The ids are
    // copied because they lie in the reply that is freed next.
    std::vector<xcb_window_t> clients(ids, ids + xcb_get_property_value_length(list) / 4);
    std::free(list);
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
      xcb_window_t frame = FrameOf(*it);
      if (frame == XCB_NONE) continue;
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
      xcb_translate_coordinates_reply_t* o = xcb_translate_coordinates_reply(
          c, xcb_translate_coordinates(c, frame, root, 0, 0), nullptr);
      if (g && o) {
        platform::TopLevelWindow w;
        w.id = *it;
        // Translating the frame's (0, 0) gives the corner inside its border, so the border is
        // taken off the position and added twice to the size: a 300 x 200 frame with border 2 and
        // inner corner (100, 50) becomes 304 x 204 at (98, 48).
        w.frame = platform::Rect{o->dst_x - g->border_width, o->dst_y - g->border_width,
                                 g->width + 2 * g->border_width, g->height + 2 * g->border_width};
        // The frame is looked up again although it is known from above: these requests belong to
        // the cost being replayed.
        xcb_window_t f = FrameOf(*it);
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, f), nullptr);
        w.visible = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        xcb_atom_t utf8 = Atom("UTF8_STRING");
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            c, xcb_get_property(c, 0, *it, Atom("_NET_WM_NAME"), utf8, 0, 1024), nullptr);
        if (name && xcb_get_property_value_length(name) > 0)
          w.title.assign(static_cast<const char*>(xcb_get_property_value(name)),
                         xcb_get_property_value_length(name));
        std::free(name);
        if (w.title.empty()) {
          name = xcb_get_property_reply(
              c, xcb_get_property(c, 0, *it, Atom("WM_NAME"), XCB_ATOM_STRING, 0, 1024), nullptr);
          if (name && xcb_get_property_value_length(name) > 0)
            w.title.assign(static_cast<const char*>(xcb_get_property_value(name)),
                           xcb_get_property_value_length(name));
          std::free(name);
        }
        result.push_back(w);
      }
      std::free(g);
      std::free(o);
    }
    return result;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = r ? r->atom : XCB_NONE;
    std::free(r);
    return atom;
  }
  // Climbs parent by parent until the next one up is the root, and returns the child just below
  // it: the window manager's frame, or the window itself when it has none. The climb ends after 16
  // levels, and XCB_NONE means that a query failed, as for a window already closed.
  xcb_window_t FrameOf(xcb_window_t window) {
    for (int depth = 0; depth < 16; ++depth) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
      if (!tree) return XCB_NONE;
      xcb_window_t parent = tree->parent;
      std::free(tree);
      if (parent == root || parent == XCB_NONE) return window;
      window = parent;
    }
    return window;
  }

  xcb_connection_t* c;
  xcb_window_t root;
};

// Spreads the motions over the screen in a fixed pattern, so the ways of listing are timed at the
// same points. On a 1920 x 1080 screen motion 20 is at (2740 % 1920, 1420 % 1080) = (820, 340).
wxPoint PointerAt(int i, int w, int h) { return wxPoint((i * 137) % w, (i * 71) % h); }

}  // namespace

int main() {
  platform::InitThreads();
  Display* display = XOpenDisplay(nullptr);
  std::unique_ptr<platform::ScreenConnection> screen = platform::ScreenConnection::Open();
  if (!display || !screen) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  const int w = screen->ScreenWidth(), h = screen->ScreenHeight();
  const int kMotions = 60;
  std::vector<Window> windows;
  Display* replayDisplay = XOpenDisplay(nullptr);
  OneByOne former(replayDisplay);
  std::printf("ms per pointer motion (median)\n%-8s %-13s %-13s %-11s %-10s\n", "windows",
              "one_by_one", "listed_each", "watched", "after_move");
  for (int count : {10, 40, 80}) {
    // Windows stay open from one count to the next, so only the missing ones are added: 10, then
    // 30, then 40.
    while (static_cast<int>(windows.size()) < count) {
      int i = static_cast<int>(windows.size());
      Window win =
          XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 160 + (i % 7) * 20,
                              120 + (i % 5) * 20, 0, 0, 0x204060 + i * 0x010203);
      std::string title = "pick bench " + std::to_string(i);
      XStoreName(display, win, title.c_str());
      XMapWindow(display, win);
      XMoveWindow(display, win, (i * 97) % (w - 200), (i * 53) % (h - 160));
      windows.push_back(win);
    }
    // Pushes the buffered requests to the server; the polling below uses another connection and
    // would not send them.
    XSync(display, False);
    // Until the window manager has taken every one of them.
    for (int tries = 0; tries < 100 && static_cast<int>(screen->TopLevelWindows().size()) < count;
         ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    double oneByOne = MedianMs(kMotions, [&](int i) {
      volatile bool hit =
          PickWindowAt(former.List(), PointerAt(i, w, h), wxRect(0, 0, w, h)).has_value();
      (void)hit;
    });
    double listed = MedianMs(kMotions, [&](int i) {
      volatile bool hit =
          PickWindowAt(screen->TopLevelWindows(), PointerAt(i, w, h), wxRect(0, 0, w, h))
              .has_value();
      (void)hit;
    });
    std::unique_ptr<platform::TopLevelWindowWatch> watch = screen->WatchTopLevelWindows();
    // The first listing is made here, outside the timing, so that the loop measures the kept list
    // alone.
    watch->Windows();
    double watched = MedianMs(kMotions, [&](int i) {
      volatile bool hit =
          PickWindowAt(watch->Windows(), PointerAt(i, w, h), wxRect(0, 0, w, h)).has_value();
      (void)hit;
    });
    // The first motion after a window moved lists them all again.
    std::vector<double> afterMove;
    // Nine moves fit the smallest count of 10 windows and leave a true middle value at index 4.
    for (int i = 0; i < 9; ++i) {
      // The y position depends on count, so each round asks for a new place: window 0 is sent to
      // (40, 50), then (40, 80), then (40, 120).
      XMoveWindow(display, windows[i], 40 + i * 3, 40 + count);
      XSync(display, False);
      // Gives the news of the move time to arrive before the clock starts; timed too early, the
      // call could still return the kept list.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Clock::time_point a = Clock::now();
      volatile bool hit =
          PickWindowAt(watch->Windows(), PointerAt(i, w, h), wxRect(0, 0, w, h)).has_value();
      (void)hit;
      afterMove.push_back(Ms(a, Clock::now()));
    }
    std::sort(afterMove.begin(), afterMove.end());
    watch.reset();
    std::printf("%-8d %-13.2f %-13.2f %-11.3f %-10.2f\n", count, oneByOne, listed, watched,
                afterMove[afterMove.size() / 2]);
    std::fflush(stdout);
  }
  for (Window win : windows) XDestroyWindow(display, win);
  XCloseDisplay(display);
  XCloseDisplay(replayDisplay);
  return 0;
}
