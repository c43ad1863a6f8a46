/*
 * Takes still pictures of the desktop: the Screenshot portal writes a file, which is decoded,
 * fitted to the desktop's size and copied out as B,G,R,X. TakeScreenshot holds the whole exchange,
 * and a blocking grab, GrabDesktop and AskScreenPicture all pass its pixbuf on to CopyDesktopArea.
 * AskScreenPicture runs this on a task's thread and reads the toolkit's layout before the thread
 * starts; the other two block their caller. When the portal refuses, the permission store is asked
 * whether that answer is kept, and ForgetScreenPictureRefusal deletes the same entry.
 */
#include "platform/wayland/screen_wayland.h"

#include "platform/desktop_layout.h"
#include "platform/log.h"
#include "platform/screen_picture_request.h"
#include "platform/wayland/portal.h"
#include "platform/wayland/portal_task.h"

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
  // The loops below write only pixels that the source has, so this zero fill is what leaves the
  // rest black.
  out.pixels.assign(static_cast<size_t>(out.stride) * out.height, 0);
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  // Skips target rows above the source: with area.top = -10, rows 0 to 9 stay black and row 10
  // reads source row 0. Columns work the same way with area.left.
  for (int y = std::max(0, -area.top); y < area.height; ++y) {
    const int sy = area.top + y;
    if (sy >= height) break;
    uint8_t* dst = out.Row(y);
    for (int x = std::max(0, -area.left); x < area.width; ++x) {
      const int sx = area.left + x;
      if (sx >= width) break;
      // A pixbuf has 3 or 4 bytes per pixel and may pad its rows, so both steps are asked of it
      // rather than computed from the width.
      const guint8* src = pixels + static_cast<size_t>(sy) * rowstride + sx * channels;
      uint8_t* d = dst + x * 4;
      // A pixbuf stores R,G,B, hence the swap of the first and third bytes; alpha is dropped.
      d[0] = src[2], d[1] = src[1], d[2] = src[0], d[3] = 0;
    }
  }
}

const char kPermissionStoreName[] = "org.freedesktop.impl.portal.PermissionStore";
const char kPermissionStorePath[] = "/org/freedesktop/impl/portal/PermissionStore";
// Where the portal keeps the screenshot answer of each program ("" for the
// programs outside a sandbox).
const char kScreenshotTable[] = "screenshot";
const char kScreenshotId[] = "screenshot";

// Whether the permission store holds a "no" for this program's screenshots.
bool RefusalKept(GDBusConnection* bus, GCancellable* cancel) {
  // A failed call, for instance when no such entry is stored, gives null and counts as no kept
  // refusal.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPermissionStoreName, kPermissionStorePath, kPermissionStoreName, "Lookup",
      g_variant_new("(ss)", kScreenshotTable, kScreenshotId), G_VARIANT_TYPE("(a{sas}v)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, cancel, nullptr);
  if (!reply) return false;
  // The child holds its own reference, so the reply can be released before the lookup.
  portal::VariantPtr permissions(g_variant_get_child_value(reply, 0));
  g_variant_unref(reply);
  bool no = false;
  GVariant* answers = g_variant_lookup_value(permissions.get(), "", G_VARIANT_TYPE("as"));
  if (answers) {
    // Only the array is newly allocated; its strings belong to `answers`, so they are compared
    // before that is released.
    const gchar** values = g_variant_get_strv(answers, nullptr);
    no = values && values[0] && std::strcmp(values[0], "no") == 0;
    g_free(values);
    g_variant_unref(answers);
  }
  return no;
}

// As TakeScreenshot returns it, `pixbuf` is set exactly when the outcome is Taken.
struct Screenshot {
  PixbufPtr pixbuf;
  ScreenPictureAnswer answer;  // all but the picture
};

// The Screenshot portal writes a file and names it: read it and, when it is
// a temporary one, remove it (some desktops always use the same name, and a
// stale one of another user would block them).
Screenshot TakeScreenshot(GCancellable* cancel) {
  using Outcome = ScreenPictureAnswer::Outcome;
  Screenshot shot;
  ScreenPictureAnswer& answer = shot.answer;
  auto failed = [&answer](const std::string& why) {
    LogLine("Screenshot: " + why);
    answer.outcome = Outcome::Failed;
    answer.error = why;
  };
  std::string error;
  GDBusConnection* bus = portal::SessionBus(&error);
  if (!bus) {
    failed(error);
    return shot;
  }
  // The same token goes into the options and to CallAndWait, which needs it to find the Response
  // that belongs to this call.
  const std::string token = portal::NewToken("lumivex_shot");
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
  portal::Response response =
      portal::CallAndWait(bus, kScreenshot, "Screenshot", g_variant_new("(sa{sv})", "", &options),
                          token, kScreenshotTimeoutMs, cancel);
  if (!response.answered || response.code != 0) {
    LogLine("Screenshot: " + response.error);
    answer.error = response.error;
    // The order decides: a triggered `cancel` or code 1 is Declined, a timeout is Unanswered with
    // 60000 / 1000 = 60 seconds, another nonzero code such as 2 is Refused, and a call without an
    // answer is Failed. Only a refusal is worth the extra call to the permission store.
    if (response.cancelled || (response.answered && response.code == 1)) {
      answer.outcome = Outcome::Declined;
    } else if (response.timedOut) {
      answer.outcome = Outcome::Unanswered;
      answer.secondsAllowed = kScreenshotTimeoutMs / 1000;
    } else if (response.answered) {
      answer.outcome = Outcome::Refused;
      answer.refusalKept = RefusalKept(bus, cancel);
    } else {
      answer.outcome = Outcome::Failed;
    }
    return shot;
  }
  const char* uri = nullptr;
  // With "&s" the string is borrowed from `response.results`: it must not be freed and is valid
  // only as long as `response` holds them.
  if (!g_variant_lookup(response.results.get(), "uri", "&s", &uri)) {
    failed("the desktop named no picture");
    return shot;
  }
  gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  if (!path) {
    failed(std::string("the desktop's picture is not a local file: ") + uri);
    return shot;
  }
  GError* failure = nullptr;
  shot.pixbuf.reset(gdk_pixbuf_new_from_file(path, &failure));
  if (!shot.pixbuf)
    failed(std::string("the desktop's picture cannot be read: ") +
           (failure ? failure->message : "unknown format"));
  else
    answer.outcome = Outcome::Taken;
  if (failure) g_error_free(failure);
  gchar* folder = g_path_get_dirname(path);
  // By now the pixels are in memory, so the file is no longer needed; it goes even if decoding
  // failed. Only a file directly in the temporary folder is removed: with /tmp, /tmp/a.png goes
  // while /tmp/shots/a.png stays.
  if (std::strcmp(folder, g_get_tmp_dir()) == 0) g_unlink(path);
  g_free(folder);
  g_free(path);
  return shot;
}

// `area` of the desktop (device pixels, the whole of it `desktop`) from a
// screenshot. A desktop whose outputs have different scales gives a
// picture of another size: it is fitted to the desktop's device pixels.
bool CopyDesktopArea(PixbufPtr shot, const Rect& desktop, const Rect& area, Picture& out) {
  // Fitting comes before copying because `area` counts device pixels: a 5760 x 1620 picture of a
  // 3840 x 1080 desktop is first shrunk to 3840 x 1080. When the desktop's size is unknown (0),
  // the picture is used as it came.
  const int width = gdk_pixbuf_get_width(shot.get()), height = gdk_pixbuf_get_height(shot.get());
  if (desktop.width > 0 && desktop.height > 0 &&
      (width != desktop.width || height != desktop.height)) {
    shot.reset(
        gdk_pixbuf_scale_simple(shot.get(), desktop.width, desktop.height, GDK_INTERP_BILINEAR));
    // Scaling gives null when there is no memory for the new picture.
    if (!shot) return false;
  }
  CopyArea(shot.get(), area, out);
  return true;
}

// Areas are in device pixels: the desktop's pixels times its scale, the
// pixels of the Screenshot portal's picture.
class WaylandScreen : public WindowlessScreen {
 public:
  explicit WaylandScreen(const Rect& desktop) : desktop(desktop) {}

  int ScreenWidth() const override { return desktop.width; }
  int ScreenHeight() const override { return desktop.height; }
  bool Grab(const Rect& area, Picture& out) override {
    // Each grab is a new portal request without a cancellable, so it can block for as long as the
    // desktop waits for the user, up to the timeout. The reason for a failure reaches only the
    // log.
    Screenshot shot = TakeScreenshot(nullptr);
    return shot.pixbuf && CopyDesktopArea(std::move(shot.pixbuf), desktop, area, out);
  }
  // Only a screen cast gives pictures fast enough for a recording.
  bool GrabInPlace(const Rect&, PictureView&) override { return false; }

 private:
  // A copy made at creation; a later change of the desktop's layout does not reach it.
  Rect desktop;
};

}  // namespace

// Callers get a real watch whose list stays empty, so they need no null check.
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
  return OpenWaylandScreen(layout ? layout->Area() : Rect{});
}

std::unique_ptr<ScreenConnection> OpenWaylandScreen(const Rect& desktop) {
  return std::make_unique<WaylandScreen>(desktop);
}

bool GrabDesktop(const Rect& desktop, GCancellable* cancel, Picture& out) {
  Screenshot shot = TakeScreenshot(cancel);
  // The area starts at 0,0 whatever `desktop.left` and `desktop.top` are, since it is counted from
  // the picture's own corner.
  return shot.pixbuf && CopyDesktopArea(std::move(shot.pixbuf), desktop,
                                        Rect{0, 0, desktop.width, desktop.height}, out);
}

std::unique_ptr<DesktopRequest> AskScreenPicture(std::function<void(ScreenPictureAnswer)> done) {
  // Read here, on the caller's thread, and captured by value, so the worker does not touch the
  // toolkit for it.
  const std::optional<DesktopLayout> layout = ToolkitDesktopLayout();
  const Rect desktop = layout ? layout->Area() : Rect{};
  return portal::Task::Run<ScreenPictureAnswer>(
      [desktop](GCancellable* cancel) {
        Screenshot shot = TakeScreenshot(cancel);
        ScreenPictureAnswer answer = std::move(shot.answer);
        // Every other outcome goes back with its reason and without a picture.
        if (answer.outcome != ScreenPictureAnswer::Outcome::Taken) return answer;
        const Rect area{0, 0, desktop.width, desktop.height};
        // Without a known desktop size the area would be empty, so even a screenshot that was
        // taken is reported as Failed.
        if (desktop.width <= 0 || desktop.height <= 0 ||
            !CopyDesktopArea(std::move(shot.pixbuf), desktop, area, answer.picture)) {
          answer.outcome = ScreenPictureAnswer::Outcome::Failed;
          answer.error = "the desktop's picture does not fit the screen";
        }
        return answer;
      },
      std::move(done));
}

bool ForgetScreenPictureRefusal(std::string* error) {
  GDBusConnection* bus = portal::SessionBus(error);
  if (!bus) return false;
  GError* failure = nullptr;
  // Names the same table and id that RefusalKept looks up. Success is judged by whether a reply
  // came; its content is not used.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPermissionStoreName, kPermissionStorePath, kPermissionStoreName, "DeletePermission",
      g_variant_new("(sss)", kScreenshotTable, kScreenshotId, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr, &failure);
  if (reply) g_variant_unref(reply);
  if (failure) {
    if (error) *error = failure->message;
    LogLine(std::string("Screenshot: the kept refusal cannot be removed: ") + failure->message);
    g_error_free(failure);
  }
  return reply != nullptr;
}

}  // namespace platform
