// Notifications through the session's org.freedesktop.Notifications service.
// Its capabilities are asked once ("actions": it shows buttons; "body-markup":
// it reads the body as markup), and again after a notification it did not
// take (another service may have started since). Every call is asynchronous:
// its answer comes in the main loop, which the toolkit runs.
#include "platform/file_notice.h"

#include "platform/log.h"

#include <gio/gio.h>

#include <deque>
#include <map>
#include <memory>

namespace platform {
namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
// A service that does not answer within this shows no notification.
const int kAnswerMs = 3000;
// Notifications whose buttons may still be chosen; past this the oldest are
// forgotten (a service that never says they closed).
const size_t kKeptNotices = 32;
const char kDefaultAction[] = "default";
const char kOpenFileAction[] = "open-file";
const char kOpenFolderAction[] = "open-folder";

struct Request {
  FileNotice notice;
  std::function<void(FileNoticeAction)> onAction;
  std::function<void()> notShown;
};

std::string TakeMessage(GError* error) {
  std::string text = error ? error->message : "no answer";
  if (error) g_error_free(error);
  return text;
}

class NotificationService {
 public:
  // Never destroyed: the bus's callbacks may come until the process ends.
  static NotificationService& Get() {
    static auto* service = new NotificationService;
    return *service;
  }

  void Show(Request request) {
    if (!Connect()) return request.notShown();
    waiting.push_back(std::move(request));
    switch (known) {
      case Capabilities::Known:
        return SendWaiting();
      case Capabilities::Asking:
        return;  // sent once the answer is in
      case Capabilities::Unknown:
        known = Capabilities::Asking;
        g_dbus_connection_call(bus, kService, kPath, kInterface, "GetCapabilities", nullptr,
                               G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kAnswerMs, nullptr,
                               &NotificationService::OnCapabilities, this);
    }
  }

 private:
  enum class Capabilities { Unknown, Asking, Known };

  bool Connect() {
    if (bus) return true;
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
      LogLine("No desktop notifications: no session bus (" + TakeMessage(error) + ")");
      return false;
    }
    g_dbus_connection_signal_subscribe(bus, kService, kInterface, "ActionInvoked", kPath, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, &NotificationService::OnSignal,
                                       this, nullptr);
    g_dbus_connection_signal_subscribe(bus, kService, kInterface, "NotificationClosed", kPath,
                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                       &NotificationService::OnSignal, this, nullptr);
    return true;
  }

  static void OnCapabilities(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<NotificationService*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
      // No service: nothing waiting can be shown; the next notice asks again.
      LogLine("No desktop notifications: " + TakeMessage(error));
      self->known = Capabilities::Unknown;
      std::deque<Request> failed;
      failed.swap(self->waiting);
      for (Request& request : failed) request.notShown();
      return;
    }
    self->actions = self->markup = false;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar* name = nullptr;
    while (g_variant_iter_loop(names, "&s", &name)) {
      if (g_strcmp0(name, "actions") == 0) self->actions = true;
      if (g_strcmp0(name, "body-markup") == 0) self->markup = true;
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
    self->known = Capabilities::Known;
    self->SendWaiting();
  }

  void SendWaiting() {
    while (!waiting.empty()) {
      auto* request = new Request(std::move(waiting.front()));  // freed by OnNotified
      waiting.pop_front();
      const FileNotice& notice = request->notice;
      GVariantBuilder buttons;
      g_variant_builder_init(&buttons, G_VARIANT_TYPE("as"));
      if (actions && request->onAction) {
        for (const char* key : {kDefaultAction, kOpenFileAction, kOpenFolderAction}) {
          g_variant_builder_add(&buttons, "s", key);
          g_variant_builder_add(&buttons, "s",
                                key == kOpenFolderAction ? notice.openFolderLabel.c_str()
                                                         : notice.openFileLabel.c_str());
        }
      }
      GVariantBuilder hints;
      g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
      const std::string body = markup ? EscapeNoticeMarkup(notice.body) : notice.body;
      g_dbus_connection_call(
          bus, kService, kPath, kInterface, "Notify",
          g_variant_new("(susssasa{sv}i)", notice.appName.c_str(), 0u, "", notice.summary.c_str(),
                        body.c_str(), &buttons, &hints, -1),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kAnswerMs, nullptr,
          &NotificationService::OnNotified, request);
    }
  }

  static void OnNotified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    NotificationService& self = Get();
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
      LogLine("The desktop showed no notification: " + TakeMessage(error));
      self.known = Capabilities::Unknown;
      request->notShown();
      return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (!self.actions || !request->onAction) return;
    if (self.shown.size() >= kKeptNotices) self.shown.erase(self.shown.begin());
    self.shown[id] = std::move(request->onAction);
  }

  static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* signal, GVariant* parameters, gpointer data) {
    auto* self = static_cast<NotificationService*>(data);
    if (g_strcmp0(signal, "NotificationClosed") == 0) {
      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
      guint32 id = 0, reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      self->shown.erase(id);
      return;
    }
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    auto found = self->shown.find(id);
    if (found == self->shown.end()) return;  // another program's, or forgotten
    // Copied: the callback may show another notice, which changes the map.
    const std::function<void(FileNoticeAction)> act = found->second;
    if (g_strcmp0(key, kOpenFolderAction) == 0) {
      act(FileNoticeAction::OpenFolder);
    } else if (g_strcmp0(key, kOpenFileAction) == 0 || g_strcmp0(key, kDefaultAction) == 0) {
      act(FileNoticeAction::OpenFile);
    }
  }

  GDBusConnection* bus = nullptr;
  Capabilities known = Capabilities::Unknown;
  bool actions = false;
  bool markup = false;
  std::deque<Request> waiting;  // until the capabilities are known
  // Notification id (ids grow, so the smallest is the oldest) to its buttons.
  std::map<guint32, std::function<void(FileNoticeAction)>> shown;
};

}  // namespace

void ShowFileNotice(const FileNotice& notice, StatusItem*,
                    std::function<void(FileNoticeAction)> onAction,
                    std::function<void()> notShown) {
  NotificationService::Get().Show({notice, std::move(onAction), std::move(notShown)});
}

}  // namespace platform
