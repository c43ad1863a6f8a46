// Screen pictures, the cursor and top-level windows. Each ScreenConnection
// owns its own display connection, so every thread that grabs opens one;
// none of these calls may be shared between threads.
#pragma once

// What the session allows; its callers have always found it here.
#include "platform/capabilities.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};

// Wide enough for any platform's window handle (X11 ids are 32 bits, Windows
// handles are pointers). 0: none.
using WindowId = std::uint64_t;

// 32-bit pixels, byte order B, G, R, X (little-endian 0x00RRGGBB), top row first.
struct Picture {
  int width = 0, height = 0;
  int stride = 0;  // bytes per row
  std::vector<uint8_t> pixels;
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * stride; }
};

// A grabbed picture in memory its connection owns, laid out as Picture. Valid
// until the connection's next grab; the caller may draw into it.
struct PictureView {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;
};

// ARGB with premultiplied alpha, one uint32_t per pixel, top row first.
struct CursorImage {
  int x = 0, y = 0;  // screen position of the image's top-left corner
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  // One per pixel, non-zero where the cursor inverts what lies under it (a
  // Windows mask cursor's inverting part: the text I-beam, the wait
  // cursor's outline), which no colour can stand for; empty when it
  // inverts nothing. Such pixels are transparent in `argb`.
  std::vector<uint8_t> inverts;
};

struct TopLevelWindow {
  WindowId id = 0;
  Rect frame;  // including the window manager's frame
  bool visible = false;
  std::string title;
};

// The top-level windows as a window picker needs them on every pointer
// motion. Listing them costs round trips to the display for every window, so
// the list is kept and made again only after a window has appeared, gone,
// been shown, hidden, moved, resized or restacked.
class TopLevelWindowWatch {
 public:
  virtual ~TopLevelWindowWatch() = default;
  // Topmost first, as ScreenConnection::TopLevelWindows() gives them now.
  // Valid until the next call.
  virtual const std::vector<TopLevelWindow>& Windows() = 0;
};

class ScreenConnection {
 public:
  virtual ~ScreenConnection() = default;
  // Opens a connection to the default display; null when there is none.
  static std::unique_ptr<ScreenConnection> Open();

  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // Copies a rectangle of the screen (clipped to the screen; outside parts
  // black) into `out`, reusing its storage: a snapshot, with everything on
  // the screen (on Windows layered windows too: menus, tooltips). False when
  // the grab failed.
  virtual bool Grab(const Rect& area, Picture& out) = 0;
  // The same picture without a copy where the system allows (the whole area
  // on screen, shared memory): what a recording grabs every frame (on
  // Windows from the desktop duplication where there is one, else without
  // the layered windows' extra pass, which makes the pointer blink).
  virtual bool GrabInPlace(const Rect& area, PictureView& out) = 0;
  // The cursor, or nothing when it cannot be had; after a GrabInPlace, as
  // that grab's source describes it.
  virtual std::optional<CursorImage> Cursor() = 0;
  // Screen rectangle of a top-level window with its frame; nothing when the
  // window is gone.
  virtual std::optional<Rect> WindowRect(WindowId window) = 0;
  // Top-level windows, topmost first.
  virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
  // Starts watching the top-level windows. One watch at a time per
  // connection; it must not outlive the connection.
  virtual std::unique_ptr<TopLevelWindowWatch> WatchTopLevelWindows() = 0;
};

}  // namespace platform


namespace platform {
// Makes Xlib safe for the several threads that grab; call before any other
// Xlib or toolkit call.
bool InitThreads();
}  // namespace platform
