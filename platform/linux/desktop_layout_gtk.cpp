// The monitors as GDK knows them (RandR outputs on X11, the compositor's
// outputs on Wayland). GDK gives their geometry in its own coordinates, which
// a scaled desktop (GDK_SCALE, an output's scale) divides by the monitor's
// scale factor; on X11 the factor is the same for every monitor and the X
// server's coordinates are the device pixels.
#include "platform/desktop_layout.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace platform {

namespace {
DesktopLayout LayoutOfScreen() {
  std::unique_ptr<ScreenConnection> screen = ScreenConnection::Open();
  if (!screen) return DesktopLayout(Rect{0, 0, 0, 0});
  return DesktopLayout(Rect{0, 0, screen->ScreenWidth(), screen->ScreenHeight()});
}
}  // namespace

std::optional<DesktopLayout> ToolkitDesktopLayout() {
  GdkDisplay* display = gdk_display_get_default();
  const int count = display ? gdk_display_get_n_monitors(display) : 0;
  int scale = 1;
  std::vector<Monitor> monitors;
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle g;
    gdk_monitor_get_geometry(monitor, &g);
    // Whole numbers, one for every monitor on X11; on Wayland the largest
    // output scale is the one the desktop's pictures are made at.
    scale = std::max(scale, gdk_monitor_get_scale_factor(monitor));
    monitors.push_back(Monitor{Rect{g.x, g.y, g.width, g.height}});
  }
  for (Monitor& m : monitors)
    m.area =
        Rect{m.area.left * scale, m.area.top * scale, m.area.width * scale, m.area.height * scale};
  DesktopLayout layout(std::move(monitors), scale);
  if (layout.Area().width <= 0 || layout.Area().height <= 0) return std::nullopt;
  return layout;
}

DesktopLayout CurrentDesktopLayout() {
  if (std::optional<DesktopLayout> layout = ToolkitDesktopLayout()) return *layout;
  return LayoutOfScreen();
}

}  // namespace platform
