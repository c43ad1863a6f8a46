// The running program owns a well-known name on the session bus and takes
// commands through a method of an object it exports there; a later start
// that finds the name taken calls that method and ends.
#include "platform/single_instance.h"

#include "platform/log.h"

#include <gio/gio.h>

#include <vector>

namespace platform {
namespace {

const char kObjectPath[] = "/org/example/lumivex/ScreenRecorder";
const char kInterface[] = "org.example.lumivex.ScreenRecorder";
const char kIntrospection[] =
    "<node><interface name='org.example.lumivex.ScreenRecorder'>"
    "<method name='Command'><arg type='s' name='command' direction='in'/></method>"
    "</interface></node>";
// org.freedesktop.DBus.RequestName's flag and answer.
const guint32 kDoNotQueue = 4;
const guint32 kPrimaryOwner = 1;
const guint32 kAlreadyOwner = 4;

std::string Message(GError* error, const char* fallback) {
  std::string text = error ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

class DBusInstance : public SingleInstance {
 public:
  DBusInstance(GDBusConnection* bus) : bus(bus) {}
  ~DBusInstance() override {
    if (registration) g_dbus_connection_unregister_object(bus, registration);
    g_object_unref(bus);
  }

  // The object is exported before the name is asked for, so that a command
  // sent the moment the name is ours finds it.
  bool Export(std::string* error) {
    GError* failure = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &failure);
    if (!node) {
      *error = Message(failure, "bad interface description");
      return false;
    }
    static const GDBusInterfaceVTable vtable = {OnMethodCall, nullptr, nullptr, {}};
    registration = g_dbus_connection_register_object(bus, kObjectPath, node->interfaces[0], &vtable,
                                                     this, nullptr, &failure);
    g_dbus_node_info_unref(node);
    if (!registration) *error = Message(failure, "the object cannot be exported");
    return registration != 0;
  }

  void SetHandler(std::function<void(const std::string&)> newHandler) override {
    handler = std::move(newHandler);
    std::vector<std::string> waiting;
    waiting.swap(early);
    for (const std::string& command : waiting) handler(command);
  }

 private:
  // Runs on the main context of the thread that exported the object: the
  // user-interface thread's.
  static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<DBusInstance*>(data);
    const gchar* command = "";
    if (g_strcmp0(method, "Command") == 0) g_variant_get(parameters, "(&s)", &command);
    const std::string text = command;
    // Answered before the command runs: the caller must not wait for a
    // modal window the command may open.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (self->handler)
      self->handler(text);
    else
      self->early.push_back(text);
  }

  GDBusConnection* bus;
  guint registration = 0;
  std::function<void(const std::string&)> handler;
  std::vector<std::string> early;
};

bool SendCommand(GDBusConnection* bus, const std::string& name, const std::string& command,
                 std::string* error) {
  GError* failure = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, name.c_str(), kObjectPath, kInterface, "Command", g_variant_new("(s)", command.c_str()),
      nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &failure);
  if (reply) {
    g_variant_unref(reply);
    return true;
  }
  *error = Message(failure, "no answer");
  return false;
}

// The process that holds `name`; 0 when the bus does not say.
guint32 OwnerProcess(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  guint32 pid = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
  }
  return pid;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::Claim(const std::string& name,
                                                      const std::string& command, Outcome* outcome,
                                                      std::string* error) {
  *outcome = Outcome::Alone;
  GError* failure = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
  if (!bus) {
    *error = "no session bus: " + Message(failure, "unknown reason");
    return nullptr;
  }
  auto instance = std::make_unique<DBusInstance>(bus);
  if (!instance->Export(error)) return nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &failure);
  if (!reply) {
    *error = "the session bus did not give the name: " + Message(failure, "no answer");
    return nullptr;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
    *outcome = Outcome::First;
    return instance;
  }
  // Another process holds the name: the command is its to run. Should it
  // not answer (hung, or ending right now), this process runs on its own.
  if (SendCommand(bus, name, command, error)) {
    *outcome = Outcome::Forwarded;
    *error = "process " + std::to_string(OwnerProcess(bus, name));
    return nullptr;
  }
  *error = "the running program did not take the command: " + *error;
  return nullptr;
}

}  // namespace platform
