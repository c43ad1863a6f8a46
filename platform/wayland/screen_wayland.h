// The Wayland screen connection, chosen by the session dispatch
// (platform/linux/session_linux.cpp) in Wayland sessions: pictures of the whole screen come from the desktop's Screenshot
// portal; windows are not listed (a Wayland client cannot see others').
#pragma once

#include "platform/screen.h"

#include <gio/gio.h>

#include <memory>

namespace platform {

// A Wayland client sees no other client's windows and no pointer outside its
// own surfaces: every connection there answers these with nothing.
class WindowlessScreen : public ScreenConnection {
 public:
  std::optional<CursorImage> Cursor() override { return std::nullopt; }
  std::optional<Rect> WindowRect(WindowId) override { return std::nullopt; }
  std::vector<TopLevelWindow> TopLevelWindows() override { return {}; }
  std::unique_ptr<TopLevelWindowWatch> WatchTopLevelWindows() override;
};

// User-interface thread (the screen size comes from the toolkit's display).
std::unique_ptr<ScreenConnection> OpenWaylandScreen();
// Any thread: `desktop` is the desktop's area in device pixels.
std::unique_ptr<ScreenConnection> OpenWaylandScreen(const Rect& desktop);
// Any thread: the whole desktop (`desktop`, device pixels) from the
// Screenshot portal, given up when `cancel` (may be null) is triggered.
bool GrabDesktop(const Rect& desktop, GCancellable* cancel, Picture& out);

// True when the desktop's ScreenCast portal can share a single window.
// User-interface thread.
bool PortalCastOffersWindows();

// Device pixels per desktop (logical) pixel: the largest output scale.
// User-interface thread.
int DesktopScale();
}  // namespace platform
