#include "platform/wayland/hotkeys_portal.h"

#include "platform/linux/key_names.h"
#include "platform/log.h"
#include "platform/wayland/portal.h"

#include <gio/gio.h>
#include <wx/defs.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {
namespace {

const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kGlobalShortcuts[] = "org.freedesktop.portal.GlobalShortcuts";
const char kShortcutPrefix[] = "lumivex-";
// Creating a session asks the user nothing; a portal that takes longer is
// stuck, and the program's start must not wait on it.
const int kCreateTimeoutMs = 5000;

// Each shortcut's name with the portal and what the desktop shows the user
// beside it, in the order of the main frame's identifiers. A desktop keeps
// the key the user chose by the name: those bound before Capture Scrolling
// was added keep their numbered names, so that a kept key still does what
// it did; later ones are named for what they do.
struct ShortcutName {
  const char* name;
  const char* description;
};
const ShortcutName kShortcutNames[] = {
    {"lumivex-0", "Capture Screen"},
    {"lumivex-1", "Capture Region"},
    {"lumivex-2", "Capture Window"},
    {"lumivex-capture-scrolling", "Capture Scrolling"},
    {"lumivex-capture-text", "Capture Text"},
    {"lumivex-capture-last-region", "Capture Last Region"},
    {"lumivex-3", "Record Screen"},
    {"lumivex-4", "Record Region"},
    {"lumivex-5", "Record Window"},
    {"lumivex-record-last-region", "Record Last Region"},
    {"lumivex-6", "Stop Record"},
    {"lumivex-7", "Pause Record"},
};
const int kNamedShortcuts = static_cast<int>(sizeof kShortcutNames / sizeof kShortcutNames[0]);

std::string Description(int id) {
  if (id >= 0 && id < kNamedShortcuts) return kShortcutNames[id].description;
  return "Lumivex Screen Recorder hot key " + std::to_string(id);
}

std::string ShortcutNameOf(int id) {
  if (id >= 0 && id < kNamedShortcuts) return kShortcutNames[id].name;
  return std::string(kShortcutPrefix) + "key-" + std::to_string(id);
}

// The identifier a shortcut's name stands for, or -1.
int IdentifierOf(const std::string& name) {
  for (int id = 0; id < kNamedShortcuts; ++id)
    if (name == kShortcutNames[id].name) return id;
  const std::string unnamed = std::string(kShortcutPrefix) + "key-";
  if (name.rfind(unnamed, 0) != 0) return -1;
  const std::string number = name.substr(unnamed.size());
  char* end = nullptr;
  const long id = std::strtol(number.c_str(), &end, 10);
  if (number.empty() || *end != '\0' || id < kNamedShortcuts || id > 1000) return -1;
  return static_cast<int>(id);
}

// The session handle is a text in the portal's documentation and an object
// path in some portals: either will do.
std::string SessionHandle(GVariant* results) {
  if (!results) return {};
  GVariant* value = g_variant_lookup_value(results, "session_handle", nullptr);
  if (!value) return {};
  std::string handle;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
      g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH))
    handle = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return g_variant_is_object_path(handle.c_str()) ? handle : std::string();
}

struct Shortcut {
  int modifiers = 0;
  long virtualKey = 0;
  std::string trigger;
  bool operator==(const Shortcut& o) const {
    return modifiers == o.modifiers && virtualKey == o.virtualKey;
  }
};

class PortalGlobalHotKeys final : public GlobalHotKeys {
 public:
  PortalGlobalHotKeys(GDBusConnection* bus, std::string session, Callback onPress)
      : bus_(bus),
        session_(std::move(session)),
        onPress_(std::move(onPress)),
        cancellable_(g_cancellable_new()) {
    // Made outside CallAndWait's private context, so that the presses come
    // through the program's own main loop.
    activated_ = g_dbus_connection_signal_subscribe(
        bus_, nullptr, kGlobalShortcuts, "Activated", kPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalGlobalHotKeys::OnActivated, this, nullptr);
  }

  ~PortalGlobalHotKeys() override {
    if (idleBind_ != 0) g_source_remove(idleBind_);
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (bindResponse_ != 0) g_dbus_connection_signal_unsubscribe(bus_, bindResponse_);
    g_dbus_connection_signal_unsubscribe(bus_, activated_);
    // Closing the session releases every shortcut; nobody waits for it.
    g_dbus_connection_call(bus_, kPortalName, session_.c_str(), "org.freedesktop.portal.Session",
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
  }

  // The desktop decides the real keys, and says nothing of other
  // programs': only what this program asks twice is refused here.
  HotKeyRegistration Register(int id, int modifiers, long virtualKey) override {
    Unregister(id);
    Shortcut shortcut{modifiers, virtualKey, PortalShortcutTrigger(modifiers, virtualKey)};
    if (shortcut.trigger.empty()) return HotKeyRegistration::Refused;
    // Two identifiers with one combination would leave the choice to the
    // desktop; as with key grabs, the first registration keeps it.
    for (const auto& [otherId, held] : shortcuts_) {
      if (held == shortcut) return HotKeyRegistration::HeldByThisProgram;
    }
    shortcuts_[id] = std::move(shortcut);
    ScheduleBind();
    return HotKeyRegistration::Registered;
  }

  void Unregister(int id) override {
    if (shortcuts_.erase(id) != 0) ScheduleBind();
  }

  void UnregisterAll() override {
    if (shortcuts_.empty()) return;
    shortcuts_.clear();
    ScheduleBind();
  }

 private:
  // Binding may show the user a dialog: the seven registrations of a start or
  // of a saved Hot Keys page go to the desktop as one set, once the burst of
  // changes is over.
  void ScheduleBind() {
    if (idleBind_ == 0) idleBind_ = g_idle_add(&PortalGlobalHotKeys::OnIdleBind, this);
  }

  static gboolean OnIdleBind(gpointer self) {
    auto* keys = static_cast<PortalGlobalHotKeys*>(self);
    keys->idleBind_ = 0;
    keys->Bind();
    return G_SOURCE_REMOVE;
  }

  void Bind() {
    // Re-registering what the desktop already has would only ask the user again.
    if (shortcuts_ == bound_) return;
    // Some desktops fail a bind made while the dialog of the previous one is
    // still open: the newer set waits for that answer.
    if (bindResponse_ != 0) {
      bindAgain_ = true;
      return;
    }
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    for (const auto& [id, shortcut] : shortcuts_) {
      GVariantBuilder properties;
      g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&properties, "{sv}", "description",
                            g_variant_new_string(Description(id).c_str()));
      g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                            g_variant_new_string(shortcut.trigger.c_str()));
      const std::string name = ShortcutNameOf(id);
      g_variant_builder_add(&list, "(sa{sv})", name.c_str(), &properties);
    }
    const std::string token = portal::NewToken("lumivex_keys");
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));

    auto* call = new BindCall{this, portal::RequestPath(bus_, token)};
    bindResponse_ = SubscribeResponse(call->requestPath);
    bound_ = shortcuts_;
    g_dbus_connection_call(
        bus_, kPortalName, kPortalPath, kGlobalShortcuts, "BindShortcuts",
        g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &list, "", &options),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
        &PortalGlobalHotKeys::OnBindReply, call);
  }

  struct BindCall {
    PortalGlobalHotKeys* keys;
    std::string requestPath;  // where the answer was expected
  };

  guint SubscribeResponse(const std::string& path) {
    return g_dbus_connection_signal_subscribe(
        bus_, nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalGlobalHotKeys::OnBindResponse, this, nullptr);
  }

  // Runs after the destructor too, with the call cancelled: `keys` is only
  // touched when the call was not.
  static void OnBindReply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BindCall> call(static_cast<BindCall*>(data));
    GError* failure = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
    if (!reply) {
      if (!g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        LogLine(std::string("hot keys: BindShortcuts: ") + failure->message);
        call->keys->BindEnded(false);
      }
      g_error_free(failure);
      return;
    }
    PortalGlobalHotKeys* keys = call->keys;
    const char* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    // An older portal chose its own path: listen there instead (unless the
    // answer already came, and with it the end of this bind).
    if (keys->bindResponse_ != 0 && call->requestPath != handle) {
      g_dbus_connection_signal_unsubscribe(keys->bus_, keys->bindResponse_);
      keys->bindResponse_ = keys->SubscribeResponse(handle);
    }
    g_variant_unref(reply);
  }

  static void OnBindResponse(GDBusConnection*, const char*, const char*, const char*, const char*,
                             GVariant* parameters, gpointer self) {
    guint32 code = 2;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
      g_variant_get_child(parameters, 0, "u", &code);
    // The user may have chosen other keys, or none; the desktop shows them.
    if (code == 1) LogLine("hot keys: the user cancelled the desktop's shortcut dialog");
    if (code > 1) LogLine("hot keys: the desktop refused the shortcuts");
    static_cast<PortalGlobalHotKeys*>(self)->BindEnded(code <= 1);
  }

  // `answered`: the desktop took the set, or the user dismissed it; a failed
  // bind is sent again with the next change, even to the same set.
  void BindEnded(bool answered) {
    if (bindResponse_ != 0) g_dbus_connection_signal_unsubscribe(bus_, bindResponse_);
    bindResponse_ = 0;
    if (!answered) bound_.reset();
    if (bindAgain_) {
      bindAgain_ = false;
      ScheduleBind();
    }
  }

  static void OnActivated(GDBusConnection*, const char*, const char*, const char*, const char*,
                          GVariant* parameters, gpointer self) {
    static_cast<PortalGlobalHotKeys*>(self)->Activated(parameters);
  }

  void Activated(GVariant* parameters) {
    if (g_variant_n_children(parameters) < 2) return;
    GVariant* session = g_variant_get_child_value(parameters, 0);
    GVariant* name = g_variant_get_child_value(parameters, 1);
    const bool ours = (g_variant_is_of_type(session, G_VARIANT_TYPE_OBJECT_PATH) ||
                       g_variant_is_of_type(session, G_VARIANT_TYPE_STRING)) &&
                      session_ == g_variant_get_string(session, nullptr) &&
                      g_variant_is_of_type(name, G_VARIANT_TYPE_STRING);
    const std::string shortcut = ours ? g_variant_get_string(name, nullptr) : "";
    g_variant_unref(session);
    g_variant_unref(name);
    const int id = IdentifierOf(shortcut);
    if (id < 0) return;
    // A shortcut released since (the desktop may still hold it until the
    // next bind) does nothing.
    const auto it = shortcuts_.find(id);
    if (it == shortcuts_.end()) return;
    // The desktop tells no modifier states: a press of the shortcut is one of
    // the registered combination.
    const int modifiers = it->second.modifiers;
    onPress_(HotKeyPress{it->first, (modifiers & wxMOD_CONTROL) != 0,
                         (modifiers & wxMOD_SHIFT) != 0, (modifiers & wxMOD_ALT) != 0});
  }

  GDBusConnection* bus_;
  std::string session_;
  Callback onPress_;
  GCancellable* cancellable_;
  guint activated_ = 0;
  guint idleBind_ = 0;
  guint bindResponse_ = 0;  // a bind waits for the desktop's answer
  bool bindAgain_ = false;
  std::map<int, Shortcut> shortcuts_;
  // The set last sent to the desktop; nothing after a failed bind.
  std::optional<std::map<int, Shortcut>> bound_{std::map<int, Shortcut>()};
};

}  // namespace

std::string PortalShortcutTrigger(int modifiers, long virtualKey) {
  const char* key = KeySymNameForVirtualKey(virtualKey);
  if (key == nullptr) return {};
  std::string trigger;
  if (modifiers & wxMOD_CONTROL) trigger += "CTRL+";
  if (modifiers & wxMOD_ALT) trigger += "ALT+";
  if (modifiers & wxMOD_SHIFT) trigger += "SHIFT+";
  return trigger + key;
}

bool PortalHotKeysAvailable() {
  std::string problem;
  GDBusConnection* bus = portal::SessionBus(&problem);
  return bus != nullptr && portal::PropertyU32(bus, kGlobalShortcuts, "version") != 0;
}

std::unique_ptr<GlobalHotKeys> OpenPortalHotKeys(GlobalHotKeys::Callback onPress) {
  std::string problem;
  GDBusConnection* bus = portal::SessionBus(&problem);
  if (!bus) {
    LogLine("hot keys: no session bus: " + problem);
    return nullptr;
  }
  if (portal::PropertyU32(bus, kGlobalShortcuts, "version") == 0) return nullptr;
  const std::string token = portal::NewToken("lumivex_keys");
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  const std::string sessionToken = portal::NewToken("lumivex_keys_session");
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(sessionToken.c_str()));
  portal::Response created =
      portal::CallAndWait(bus, kGlobalShortcuts, "CreateSession",
                          g_variant_new("(a{sv})", &options), token, kCreateTimeoutMs);
  if (!created.answered || created.code != 0) {
    LogLine("hot keys: CreateSession: " + created.error);
    return nullptr;
  }
  std::string session = SessionHandle(created.results.get());
  if (session.empty()) {
    LogLine("hot keys: CreateSession gave no session handle");
    return nullptr;
  }
  return std::make_unique<PortalGlobalHotKeys>(bus, std::move(session), std::move(onPress));
}

}  // namespace platform
