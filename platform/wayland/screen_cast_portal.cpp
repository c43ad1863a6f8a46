// A screen cast through the desktop's ScreenCast portal: the portal asks the
// user what to share and hands over a PipeWire connection to a video node,
// which a PipeWireStream reads.
#include "platform/screen_cast.h"

#include "platform/desktop_layout.h"
#include "platform/log.h"
#include "platform/wayland/newer_picture.h"
#include "platform/wayland/pipewire_stream.h"
#include "platform/wayland/portal.h"
#include "platform/wayland/portal_task.h"
#include "platform/wayland/screen_cast_pixels.h"
#include "platform/wayland/screen_wayland.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <atomic>
#include <optional>

namespace platform {
namespace {

const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
// The desktop may ask the user while these run.
const int kAskingTimeoutMs = 120000;
const int kShortTimeoutMs = 10000;
const int kFirstPictureTimeoutMs = 5000;
const int kQuickPictureMs = 1000;

// An open portal session: closed when its owner goes. The portal's Closed
// signal (the desktop ended the sharing) is seen on the main loop of the
// thread that opened it.
class PortalSession {
 public:
  PortalSession(GDBusConnection* bus, std::string handle)
      : bus(bus), handle(std::move(handle)), closed(std::make_shared<std::atomic<bool>>(false)) {
    subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, "org.freedesktop.portal.Session", "Closed", this->handle.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnClosed, new std::shared_ptr<std::atomic<bool>>(closed),
        [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<bool>>*>(data); });
  }
  ~PortalSession() {
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (*closed) return;
    // No answer is awaited: a program that quits must not wait for the desktop.
    g_dbus_connection_call(bus, kPortalName, handle.c_str(), "org.freedesktop.portal.Session",
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, kShortTimeoutMs,
                           nullptr, nullptr, nullptr);
  }
  PortalSession(const PortalSession&) = delete;
  PortalSession& operator=(const PortalSession&) = delete;

  const std::string& Handle() const { return handle; }
  bool Closed() const { return *closed; }

 private:
  static void OnClosed(GDBusConnection*, const char*, const char*, const char*, const char*,
                       GVariant*, gpointer data) {
    LogLine("screen cast: the desktop closed the sharing session");
    **static_cast<std::shared_ptr<std::atomic<bool>>*>(data) = true;
  }

  GDBusConnection* bus;
  std::string handle;
  std::shared_ptr<std::atomic<bool>> closed;
  guint subscription = 0;
};

// Areas are asked for in device pixels (`desktopWidth` x `desktopHeight` for
// the whole picture; 0 x 0: the picture's pixels) and come in the picture's
// pixels, the same ones unless outputs of different scales make them differ.
class CastConnection : public WindowlessScreen {
 public:
  CastConnection(const cast::PipeWireStream& stream, int desktopWidth, int desktopHeight)
      : stream(stream), desktopWidth(desktopWidth), desktopHeight(desktopHeight) {}

  int ScreenWidth() const override { return desktopWidth > 0 ? desktopWidth : stream.Width(); }
  int ScreenHeight() const override { return desktopHeight > 0 ? desktopHeight : stream.Height(); }

  bool Grab(const Rect& area, Picture& out) override { return Copy(area, out).has_value(); }

  // A recording's grab, once per frame: a picture newer than the one this
  // connection took last, waited for a moment when none is there yet. The
  // newest picture changes under the PipeWire thread, so even a whole screen
  // is copied into memory of this connection's own. False when nothing new
  // came: the frame is then written as a repeat.
  bool GrabInPlace(const Rect& area, PictureView& out) override {
    const auto until = pick.Deadline(cast::NewerPictureWait::Clock::now());
    if (!pick.IsNew(stream.WaitForNewer(pick.Taken(), until))) return false;
    std::optional<uint64_t> copied = Copy(area, own);
    if (!copied || !pick.Take(*copied)) return false;
    out = {own.pixels.data(), own.width, own.height, own.stride};
    return true;
  }

 private:
  // `area` of the newest picture into `out`; that picture's number, nothing
  // for an empty area.
  std::optional<uint64_t> Copy(const Rect& area, Picture& out) const {
    const Rect pixels =
        cast::ScaleArea(area, ScreenWidth(), ScreenHeight(), stream.Width(), stream.Height());
    if (pixels.width <= 0 || pixels.height <= 0) return std::nullopt;
    out.width = pixels.width;
    out.height = pixels.height;
    out.stride = pixels.width * 4;
    out.pixels.resize(static_cast<size_t>(out.stride) * out.height);
    return stream.CopyArea(pixels, out.pixels.data(), out.stride);
  }

  const cast::PipeWireStream& stream;
  const int desktopWidth, desktopHeight;
  Picture own;
  cast::NewerPictureWait pick;
};

class PortalScreenCast : public ScreenCast {
 public:
  PortalScreenCast(std::unique_ptr<PortalSession> session,
                   std::unique_ptr<cast::PipeWireStream> stream, int desktopWidth,
                   int desktopHeight)
      : session(std::move(session)),
        stream(std::move(stream)),
        desktopWidth(desktopWidth),
        desktopHeight(desktopHeight) {}

  int Width() const override { return stream->Width(); }
  int Height() const override { return stream->Height(); }
  std::unique_ptr<ScreenConnection> OpenConnection() override {
    return std::make_unique<CastConnection>(*stream, desktopWidth, desktopHeight);
  }
  bool Ended() const override { return stream->Ended() || session->Closed(); }

 private:
  // The stream stops before the session closes (members go in reverse).
  std::unique_ptr<PortalSession> session;
  std::unique_ptr<cast::PipeWireStream> stream;
  int desktopWidth, desktopHeight;
};

// Turns a failed or declined portal request into what the user is told.
// `askingMs`: how long the user was given, for a request that asks them.
bool Answered(const portal::Response& response, const char* method, ScreenCastStart& start,
              int askingMs = 0) {
  if (response.answered && response.code == 0) return true;
  LogLine(std::string("screen cast: ") + method + ": " + response.error);
  if (response.cancelled) {
    start.cancelled = true;
  } else if (response.timedOut && askingMs > 0) {
    start.unanswered = true;
    start.error = "you did not answer the desktop's question within " +
                  std::to_string(askingMs / 1000) + " s";
  } else if (!response.answered)
    start.error = "the desktop did not answer the request to share the screen";
  else if (response.code == 1)
    start.cancelled = true;
  else
    start.error = "the desktop refused to share the screen";
  return false;
}

std::string StringResult(GVariant* results, const char* key) {
  if (!results) return {};
  portal::VariantPtr value(g_variant_lookup_value(results, key, nullptr));
  if (!value) return {};
  // session_handle is a string in the portal's description, an object path
  // in some versions.
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) ||
      g_variant_is_of_type(value.get(), G_VARIANT_TYPE_OBJECT_PATH))
    return g_variant_get_string(value.get(), nullptr);
  return {};
}

// The first stream of Start's answer: its PipeWire node, whether it is a
// monitor, and its size in the desktop's coordinates (0 x 0 when not told).
bool FirstStream(GVariant* results, uint32_t* node, uint32_t* sourceType, int* width, int* height) {
  if (!results) return false;
  portal::VariantPtr streams(
      g_variant_lookup_value(results, "streams", G_VARIANT_TYPE("a(ua{sv})")));
  if (!streams || g_variant_n_children(streams.get()) == 0) return false;
  portal::VariantPtr properties;
  {
    GVariant* props = nullptr;
    g_variant_get_child(streams.get(), 0, "(u@a{sv})", node, &props);
    properties.reset(props);
  }
  *sourceType = 0;
  g_variant_lookup(properties.get(), "source_type", "u", sourceType);
  *width = *height = 0;
  g_variant_lookup(properties.get(), "size", "(ii)", width, height);
  return true;
}

void AddToken(GVariantBuilder* options, const char* key, const std::string& token) {
  g_variant_builder_add(options, "{sv}", key, g_variant_new_string(token.c_str()));
}

// The PipeWire connection for the session's streams; -1 with `error` set.
int OpenPipeWireRemote(GDBusConnection* bus, const std::string& session, std::string* error) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  GUnixFDList* fds = nullptr;
  GError* failure = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, kPortalName, kPortalPath, kScreenCast, "OpenPipeWireRemote",
      g_variant_new("(oa{sv})", session.c_str(), &options), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, kShortTimeoutMs, nullptr, &fds, nullptr, &failure);
  int fd = -1;
  if (reply) {
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    if (fds) fd = g_unix_fd_list_get(fds, index, &failure);  // a duplicate of our own
  }
  if (fd < 0) *error = failure ? failure->message : "no connection in the portal's answer";
  if (failure) g_error_free(failure);
  if (fds) g_object_unref(fds);
  return fd;
}

}  // namespace

namespace {

// What the conversation needs of the toolkit, read on the user-interface
// thread before it starts.
struct DesktopFacts {
  int scale = 1;
  Rect area;  // device pixels
};

// The whole conversation, on a thread of its own.
ScreenCastStart StartCast(const ScreenCastRequest& request, const DesktopFacts& desktop,
                          GCancellable* cancel) {
  ScreenCastStart start;
  std::string problem;
  GDBusConnection* bus = portal::SessionBus(&problem);
  if (!bus) {
    LogLine("screen cast: no session bus: " + problem);
    start.error = "the desktop cannot be asked to share the screen (no session bus)";
    return start;
  }
  const uint32_t version = portal::PropertyU32(bus, kScreenCast, "version", cancel);
  if (version == 0) {
    start.error = "the desktop does not offer screen sharing (no screen-cast portal)";
    return start;
  }
  const uint32_t sourceTypes =
      portal::PropertyU32(bus, kScreenCast, "AvailableSourceTypes", cancel);
  const uint32_t cursorModes =
      portal::PropertyU32(bus, kScreenCast, "AvailableCursorModes", cancel);

  std::string token = portal::NewToken("lumivex_cast");
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  AddToken(&options, "handle_token", token);
  AddToken(&options, "session_handle_token", portal::NewToken("lumivex_session"));
  portal::Response created =
      portal::CallAndWait(bus, kScreenCast, "CreateSession", g_variant_new("(a{sv})", &options),
                          token, kShortTimeoutMs, cancel);
  if (!Answered(created, "CreateSession", start)) return start;
  std::string handle = StringResult(created.results.get(), "session_handle");
  if (handle.empty() || !g_variant_is_object_path(handle.c_str())) {
    LogLine("screen cast: CreateSession gave no session handle");
    start.error = "the desktop refused to share the screen";
    return start;
  }
  auto session = std::make_unique<PortalSession>(bus, handle);

  const uint32_t type = cast::ChooseSourceType(request.window, sourceTypes);
  start.monitorInsteadOfWindow = request.window && type != cast::kSourceWindow;
  token = portal::NewToken("lumivex_cast");
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  AddToken(&options, "handle_token", token);
  g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(type));
  g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
  const std::optional<uint32_t> cursor = cast::ChooseCursorMode(request.cursorVisible, cursorModes);
  if (cursor) g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(*cursor));
  LogLine("screen cast: cursor modes offered " + std::to_string(cursorModes) + ", asked " +
          (cursor ? std::to_string(*cursor) : std::string("none")));
  if (version >= 4) {
    // Always asked for, so that every cast gives a token for the next one.
    g_variant_builder_add(&options, "{sv}", "persist_mode", g_variant_new_uint32(2));
    if (!request.restoreToken.empty()) AddToken(&options, "restore_token", request.restoreToken);
  }
  portal::Response selected = portal::CallAndWait(
      bus, kScreenCast, "SelectSources", g_variant_new("(oa{sv})", handle.c_str(), &options), token,
      kAskingTimeoutMs, cancel);
  if (!Answered(selected, "SelectSources", start, kAskingTimeoutMs)) return start;

  token = portal::NewToken("lumivex_cast");
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  AddToken(&options, "handle_token", token);
  portal::Response started = portal::CallAndWait(
      bus, kScreenCast, "Start", g_variant_new("(osa{sv})", handle.c_str(), "", &options), token,
      kAskingTimeoutMs, cancel);
  if (!Answered(started, "Start", start, kAskingTimeoutMs)) return start;
  uint32_t node = 0, sourceType = 0;
  int desktopWidth = 0, desktopHeight = 0;
  const int scale = desktop.scale;
  if (!FirstStream(started.results.get(), &node, &sourceType, &desktopWidth, &desktopHeight)) {
    LogLine("screen cast: Start gave no stream");
    start.error = "the desktop shared nothing";
    return start;
  }
  if (request.window && sourceType == cast::kSourceMonitor) start.monitorInsteadOfWindow = true;
  start.restoreToken = StringResult(started.results.get(), "restore_token");

  int fd = OpenPipeWireRemote(bus, handle, &problem);
  if (fd < 0) {
    LogLine("screen cast: OpenPipeWireRemote: " + problem);
    start.error = "the desktop's screen stream could not be opened";
    return start;
  }
  std::unique_ptr<cast::PipeWireStream> stream = cast::PipeWireStream::Open(fd, node, &problem);
  if (!stream) {
    LogLine("screen cast: " + problem);
    start.error = "the desktop's screen stream could not be opened";
    return start;
  }
  if (!stream->WaitForPicture(kQuickPictureMs) && !stream->Ended() && type != cast::kSourceWindow &&
      sourceType != cast::kSourceWindow) {
    // Pictures come when the screen changes; a still screen, shared again,
    // may send none for a long time. A screenshot stands in until one comes.
    Picture still;
    if (GrabDesktop(desktop.area, cancel, still)) stream->SeedPicture(still);
  }
  if (!stream->WaitForPicture(kFirstPictureTimeoutMs)) {
    LogLine(stream->Ended() ? "screen cast: the stream ended before its first picture"
                            : "screen cast: no picture within the time allowed");
    start.error = "the desktop sent no picture of the screen";
    return start;
  }
  // A window's pictures are read whole; a monitor's areas come in device
  // pixels, the desktop's coordinates times its scale (the stream's pixels,
  // unless outputs of different scales make them differ).
  const bool monitor = sourceType != cast::kSourceWindow && type != cast::kSourceWindow;
  desktopWidth *= scale;
  desktopHeight *= scale;
  start.cast =
      std::make_unique<PortalScreenCast>(std::move(session), std::move(stream),
                                         monitor ? desktopWidth : 0, monitor ? desktopHeight : 0);
  return start;
}

}  // namespace

std::unique_ptr<DesktopRequest> ScreenCast::Ask(const ScreenCastRequest& request,
                                                std::function<void(ScreenCastStart)> done) {
  const std::optional<DesktopLayout> layout = ToolkitDesktopLayout();
  DesktopFacts desktop;
  if (layout) desktop = {layout->Scale(), layout->Area()};
  return portal::Task::Run<ScreenCastStart>(
      [request, desktop](GCancellable* cancel) { return StartCast(request, desktop, cancel); },
      std::move(done));
}

}  // namespace platform
