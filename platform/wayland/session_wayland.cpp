#include "platform/wayland/session_wayland.h"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <glib-unix.h>
#include <wayland-client.h>

namespace platform {
namespace {

std::function<void()>& LostCallback() {
  static std::function<void()> callback;
  return callback;
}

gboolean OnHangUp(gint, GIOCondition, gpointer) {
  if (LostCallback()) LostCallback()();
  return G_SOURCE_REMOVE;
}

}  // namespace

void OnWaylandDisplayLost(std::function<void()> onLost) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  LostCallback() = std::move(onLost);
  const int fd = wl_display_get_fd(gdk_wayland_display_get_wl_display(display));
  // Above the toolkit's own event source, so that this runs first in the
  // loop iteration that finds the connection gone.
  g_unix_fd_add_full(G_PRIORITY_HIGH, fd, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR), OnHangUp,
                     nullptr, nullptr);
}

}  // namespace platform
