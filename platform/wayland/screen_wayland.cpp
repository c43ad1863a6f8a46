#include "platform/wayland/screen_wayland.h"

#include "platform/desktop_layout.h"
#include "platform/log.h"
#include "platform/wayland/portal.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

const char kScreenshot[] = "org.freedesktop.portal.Screenshot";
// The desktop may ask the user first.
const int kScreenshotTimeoutMs = 60000;

struct PixbufUnref {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufUnref>;

}  // namespace

int DesktopScale() {
  const std::optional<DesktopLayout> layout = ToolkitDesktopLayout();
  return layout ? layout->Scale() : 1;
}

namespace {

// Copies `area` of a picture file's pixels into `out` as B, G, R, X;
// outside parts black.
void CopyArea(const GdkPixbuf* pixbuf, const Rect& area, Picture& out) {
  out.width = area.width;
  out.height = area.height;
  out.stride = area.width * 4;
  out.pixels.assign(static_cast<size_t>(out.stride) * out.height, 0);
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = std::max(0, -area.top); y < area.height; ++y) {
    const int sy = area.top + y;
    if (sy >= height) break;
    uint8_t* dst = out.Row(y);
    for (int x = std::max(0, -area.left); x < area.width; ++x) {
      const int sx = area.left + x;
      if (sx >= width) break;
      const guint8* src = pixels + static_cast<size_t>(sy) * rowstride + sx * channels;
      uint8_t* d = dst + x * 4;
      d[0] = src[2], d[1] = src[1], d[2] = src[0], d[3] = 0;
    }
  }
}

// The Screenshot portal writes a file and names it: read it and, when it is
// a temporary one, remove it (some desktops always use the same name, and a
// stale one of another user would block them).
PixbufPtr TakeScreenshot() {
  std::string error;
  GDBusConnection* bus = portal::SessionBus(&error);
  if (!bus) {
    LogLine("Screenshot: " + error);
    return nullptr;
  }
  const std::string token = portal::NewToken("lumivex_shot");
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
  portal::Response response =
      portal::CallAndWait(bus, kScreenshot, "Screenshot", g_variant_new("(sa{sv})", "", &options),
                          token, kScreenshotTimeoutMs);
  if (!response.answered || response.code != 0) {
    LogLine("Screenshot: " + response.error);
    return nullptr;
  }
  const char* uri = nullptr;
  if (!g_variant_lookup(response.results.get(), "uri", "&s", &uri)) {
    LogLine("Screenshot: the desktop named no picture");
    return nullptr;
  }
  gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  if (!path) {
    LogLine(std::string("Screenshot: not a local file: ") + uri);
    return nullptr;
  }
  GError* failure = nullptr;
  PixbufPtr pixbuf(gdk_pixbuf_new_from_file(path, &failure));
  if (!pixbuf) {
    LogLine(std::string("Screenshot: ") + (failure ? failure->message : "unreadable picture"));
    if (failure) g_error_free(failure);
  }
  gchar* folder = g_path_get_dirname(path);
  if (std::strcmp(folder, g_get_tmp_dir()) == 0) g_unlink(path);
  g_free(folder);
  g_free(path);
  return pixbuf;
}

// Areas are in device pixels: the desktop's pixels times its scale, the
// pixels of the Screenshot portal's picture.
class WaylandScreen : public WindowlessScreen {
 public:
  explicit WaylandScreen(const Rect& desktop) : desktop(desktop) {}

  int ScreenWidth() const override { return desktop.width; }
  int ScreenHeight() const override { return desktop.height; }
  bool Grab(const Rect& area, Picture& out) override {
    PixbufPtr shot = TakeScreenshot();
    if (!shot) return false;
    // A desktop whose outputs have different scales gives a picture of
    // another size: it is fitted to the desktop's device pixels.
    const int width = gdk_pixbuf_get_width(shot.get()), height = gdk_pixbuf_get_height(shot.get());
    if (desktop.width > 0 && desktop.height > 0 &&
        (width != desktop.width || height != desktop.height)) {
      shot.reset(
          gdk_pixbuf_scale_simple(shot.get(), desktop.width, desktop.height, GDK_INTERP_BILINEAR));
      if (!shot) return false;
    }
    CopyArea(shot.get(), area, out);
    return true;
  }
  // Only a screen cast gives pictures fast enough for a recording.
  bool GrabInPlace(const Rect&, PictureView&) override { return false; }

 private:
  Rect desktop;
};

}  // namespace

std::unique_ptr<TopLevelWindowWatch> WindowlessScreen::WatchTopLevelWindows() {
  class EmptyWindowWatch : public TopLevelWindowWatch {
   public:
    const std::vector<TopLevelWindow>& Windows() override { return none; }

   private:
    std::vector<TopLevelWindow> none;
  };
  return std::make_unique<EmptyWindowWatch>();
}

std::unique_ptr<ScreenConnection> OpenWaylandScreen() {
  const std::optional<DesktopLayout> layout = ToolkitDesktopLayout();
  return std::make_unique<WaylandScreen>(layout ? layout->Area() : Rect{});
}

}  // namespace platform
