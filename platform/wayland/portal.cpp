/*
 * Makes blocking requests to the desktop portal over the session bus. A portal method replies at
 * once with a request object, and the real answer follows as a Response signal on that object.
 * CallAndWait predicts the object's path from the caller's token, subscribes, calls, and then runs
 * a private main context until the answer, the timeout or a cancellation. The prediction holds
 * only if the caller also put the token into the parameters as the request's handle token.
 */
#include "platform/wayland/portal.h"

#include <atomic>

namespace platform::portal {
namespace {

const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";

// Filled by the callbacks and read by CallAndWait's loop. Both run on the calling thread through
// the private context, so no locking is needed.
struct Waiting {
  bool done = false;
  bool timedOut = false;
  uint32_t code = 2;
  GVariant* results = nullptr;
};

void OnResponse(GDBusConnection*, const char*, const char*, const char*, const char*,
                GVariant* parameters, gpointer data) {
  auto* waiting = static_cast<Waiting*>(data);
  // A second answer would overwrite `results` and lose the reference held there.
  if (waiting->done) return;
  guint32 code = 2;
  GVariant* results = nullptr;
  // The "@" hands out the dictionary as a variant with a reference of its own, which CallAndWait
  // later passes to the Response.
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  waiting->code = code;
  waiting->results = results;
  waiting->done = true;
}

gboolean OnTimeout(gpointer data) {
  static_cast<Waiting*>(data)->timedOut = true;
  return G_SOURCE_REMOVE;
}

// Has nothing to do itself: being dispatched ends the blocking iteration, and the loop then asks
// the cancellable.
gboolean OnCancelled(GCancellable*, gpointer) { return G_SOURCE_REMOVE; }

// No answer is awaited: the request is given up either way.
void CloseRequest(GDBusConnection* bus, const std::string& handle) {
  g_dbus_connection_call(bus, kPortalName, handle.c_str(), "org.freedesktop.portal.Request",
                         "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr,
                         nullptr);
}

// The signal subscriptions deliver to the thread-default context at the time
// they are made: a private one keeps the caller's main loop from running.
class PrivateContext {
 public:
  // Push and pop must happen on the same thread and nest properly, so this belongs on the stack.
  PrivateContext() : context(g_main_context_new()) { g_main_context_push_thread_default(context); }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
  GMainContext* get() const { return context; }

 private:
  GMainContext* context;
};

}  // namespace

// For the unique name ":1.42" and the token "lv3" the path ends in "/request/1_42/lv3".
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// The connection is shared and kept, so callers do not release it. A failure is not remembered:
// the next call tries again.
GDBusConnection* SessionBus(std::string* error) {
  static GDBusConnection* bus = nullptr;
  if (bus) return bus;
  GError* failure = nullptr;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
  if (!bus && error) *error = failure ? failure->message : "no session bus";
  if (failure) g_error_free(failure);
  return bus;
}

// One counter serves all prefixes, and being atomic it gives threads different numbers.
std::string NewToken(const char* prefix) {
  static std::atomic<unsigned> counter{0};
  return std::string(prefix) + std::to_string(++counter);
}

Response CallAndWait(GDBusConnection* bus, const char* interface, const char* method,
                     GVariant* parameters, const std::string& token, int timeoutMs,
                     GCancellable* cancel) {
  Response response;
  PrivateContext context;
  Waiting waiting;
  // Subscribed before the call, so that a quick answer is not missed.
  std::string path = RequestPath(bus, token);
  guint subscription = g_dbus_connection_signal_subscribe(
      bus, nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &waiting, nullptr);
  GError* failure = nullptr;
  // An answer arriving during this call waits in the private context until the iterations below
  // dispatch it.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, interface, method, parameters, G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, timeoutMs, cancel, &failure);
  if (!reply) {
    response.cancelled = cancel && g_cancellable_is_cancelled(cancel);
    response.error = failure ? failure->message : "the desktop portal did not answer";
    if (failure) g_error_free(failure);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    return response;
  }
  const char* answeredPath = nullptr;
  g_variant_get(reply, "(&o)", &answeredPath);
  // "&o" only borrows the string from `reply`, so it is copied before the reply is released.
  const std::string handle = answeredPath;
  if (path != handle) {
    // An older portal chose its own path: listen there instead.
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, "org.freedesktop.portal.Request", "Response", handle.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &waiting, nullptr);
  }
  g_variant_unref(reply);

  // The time starts anew after the method's reply, so a limit of 30 s can add up to nearly 60 s in
  // all.
  GSource* timer = g_timeout_source_new(timeoutMs);
  g_source_set_callback(timer, OnTimeout, &waiting, nullptr);
  g_source_attach(timer, context.get());
  // A cancellation wakes the wait up.
  GSource* cancelled = cancel ? g_cancellable_source_new(cancel) : nullptr;
  if (cancelled) {
    g_source_set_callback(cancelled, G_SOURCE_FUNC(OnCancelled), nullptr, nullptr);
    g_source_attach(cancelled, context.get());
  }
  auto isCancelled = [cancel] { return cancel && g_cancellable_is_cancelled(cancel); };
  while (!waiting.done && !waiting.timedOut && !isCancelled())
    g_main_context_iteration(context.get(), TRUE);
  if (cancelled) {
    g_source_destroy(cancelled);
    g_source_unref(cancelled);
  }
  // The timer may have fired and removed itself; our own reference makes destroying it again
  // harmless.
  g_source_destroy(timer);
  g_source_unref(timer);
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  // A signal already queued for the subscription is dropped with the context.
  while (g_main_context_iteration(context.get(), FALSE)) {
  }

  // An answer wins even when the timeout or a cancellation came in the same round.
  if (!waiting.done) {
    // The desktop's question, if it shows one, goes away with the request.
    CloseRequest(bus, handle);
    response.cancelled = isCancelled();
    response.timedOut = !response.cancelled;
    response.error = response.cancelled ? std::string("the ") + method + " request was cancelled"
                                        : std::string("the desktop did not answer the ") + method +
                                              " request in time";
    return response;
  }
  // Says only that a response came. Callers still have to check `code`: 0 is success, 1 a
  // cancellation by the user.
  response.answered = true;
  response.code = waiting.code;
  response.results.reset(waiting.results);
  if (waiting.code == 1) response.error = "cancelled";
  if (waiting.code > 1)
    response.error = std::string("the desktop refused the ") + method + " request";
  return response;
}

// Gives 0 for a failed call and for a value of another type as well, so a caller cannot tell these
// from a real 0.
uint32_t PropertyU32(GDBusConnection* bus, const char* interface, const char* name,
                     GCancellable* cancel) {
  GError* failure = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      cancel, &failure);
  if (!reply) {
    if (failure) g_error_free(failure);
    return 0;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  uint32_t result =
      g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
  g_variant_unref(value);
  g_variant_unref(reply);
  return result;
}

}  // namespace platform::portal
