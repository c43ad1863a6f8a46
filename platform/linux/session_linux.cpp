// The one place that knows whether the program runs in an X11 or a Wayland
// session, and every choice between the two.
//
// The answer is the toolkit's: the kind of display GDK opened. GDK_BACKEND
// may name both ("x11,wayland" runs on the X server when it answers), and a
// compositor's name in WAYLAND_DISPLAY says nothing about where GDK went, so
// the environment is never read here. GDK keeps its display for the life of
// the process: the answer is taken once, when the toolkit first has one
// (OnDisplayLost, at the program's start), and kept.
#include "platform/capabilities.h"
#include "platform/hotkeys.h"
#include "platform/screen.h"
#include "platform/screen_cast.h"
#include "platform/scroll_input.h"
#include "platform/session.h"
#include "platform/status_item.h"
#include "platform/wayland/hotkeys_portal.h"
#include "platform/wayland/scroll_input_portal.h"
#include "platform/wayland/screen_wayland.h"
#include "platform/wayland/session_wayland.h"
#include "platform/wayland/status_item_ayatana.h"
#include "platform/window_focus.h"
#include "platform/x11/hotkeys_x11.h"
#include "platform/x11/scroll_input_x11.h"
#include "platform/x11/screen_x11.h"
#include "platform/x11/session_x11.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <mutex>
#include <optional>

namespace platform {
namespace {

enum class Toolkit {
  // No display yet (before the toolkit starts, or a program without windows):
  // the X server named by DISPLAY, reached directly, is all there is.
  NoDisplay,
  X11,
  Wayland,
};

SessionCapabilities CapabilitiesOf(Toolkit toolkit) {
  SessionCapabilities can;
  if (toolkit == Toolkit::Wayland) {
    can.screenCast = true;
    can.picturesOnRequest = true;
    can.statusItem = true;
    can.globalHotKeys = PortalHotKeysAvailable();
    return can;
  }
  can.listWindows = true;
  can.placeWindows = true;
  can.grabDirectly = true;
  // Key grabs go through the toolkit's own connection to the X server.
  can.globalHotKeys = toolkit == Toolkit::X11;
  return can;
}

// Any thread; the first call with the toolkit's display there decides.
Toolkit TheToolkit() {
  static std::mutex lock;
  static std::optional<Toolkit> kept;
  std::lock_guard<std::mutex> hold(lock);
  if (kept) return *kept;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Toolkit::NoDisplay;
  // Another backend of GDK's (Broadway) offers neither: the X11 paths fail
  // there as they do without a display.
  kept = GDK_IS_WAYLAND_DISPLAY(display) ? Toolkit::Wayland
         : GDK_IS_X11_DISPLAY(display)   ? Toolkit::X11
                                         : Toolkit::NoDisplay;
  return *kept;
}

bool Wayland() { return TheToolkit() == Toolkit::Wayland; }

}  // namespace

SessionCapabilities Capabilities() {
  const Toolkit toolkit = TheToolkit();
  if (toolkit == Toolkit::NoDisplay) return CapabilitiesOf(toolkit);
  // Made once, outside any lock: the shortcuts portal is asked over the bus.
  static std::mutex lock;
  static std::optional<SessionCapabilities> kept;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (kept) return *kept;
  }
  const SessionCapabilities can = CapabilitiesOf(toolkit);
  std::lock_guard<std::mutex> hold(lock);
  if (!kept) kept = can;
  return *kept;
}

std::unique_ptr<ScreenConnection> ScreenConnection::Open() {
  return Wayland() ? OpenWaylandScreen() : OpenX11Screen();
}

std::unique_ptr<GlobalHotKeys> GlobalHotKeys::Open(Callback onPress) {
  switch (TheToolkit()) {
    case Toolkit::X11:
      return OpenX11HotKeys(std::move(onPress));
    case Toolkit::Wayland:
      return OpenPortalHotKeys(std::move(onPress));
    case Toolkit::NoDisplay:
      break;
  }
  return nullptr;
}

std::unique_ptr<ScrollInput> ScrollInput::Open(std::string* why) {
  return Wayland() ? OpenPortalScrollInput(why) : OpenX11ScrollInput(why);
}

bool ScreenCast::OffersWindows() { return Wayland() && PortalCastOffersWindows(); }

// On X11 the toolkit's tray icon serves.
std::unique_ptr<StatusItem> StatusItem::Create(const std::string& id,
                                               std::function<void(int)> onCommand) {
  if (!Wayland()) return nullptr;
  return OpenAyatanaStatusItem(id, std::move(onCommand));
}

void OnDisplayLost(std::function<void()> onLost) {
  if (Wayland()) return OnWaylandDisplayLost(std::move(onLost));
  OnX11DisplayLost(std::move(onLost));
}

bool RequestWindowActivation(WXWidget widget) {
  return TheToolkit() == Toolkit::X11 && X11RequestWindowActivation(widget);
}

}  // namespace platform
