// Calls to the desktop portal (org.freedesktop.portal.Desktop on the session
// bus). A portal method answers at once with a Request object and later, once
// the desktop (perhaps the user) decided, with that object's Response signal;
// CallAndWait makes such a call and waits for the answer.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace platform::portal {

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// The process's shared session-bus connection (not owned); null with `error`
// set when there is no session bus.
GDBusConnection* SessionBus(std::string* error);

// The object path the portal gives the Request of a call made with `token`
// (it is named after the caller's unique bus name): known before the call,
// so that the answer can be listened for before it comes.
std::string RequestPath(GDBusConnection* bus, const std::string& token);

// A token unique in this process, for handle_token and session_handle_token.
std::string NewToken(const char* prefix);

struct Response {
  bool answered = false;   // false: the call failed, timed out or was cancelled
  bool timedOut = false;   // no answer within the time allowed
  bool cancelled = false;  // `cancel` was triggered first
  uint32_t code = 2;       // 0 done, 1 cancelled by the user, 2 refused or failed
  VariantPtr results;      // a{sv}, when answered
  std::string error;
};

// Calls `method` of `interface` with `parameters` (a floating tuple, taken;
// its options must carry handle_token = `token`) and waits up to `timeoutMs`
// for the Response, or until `cancel` (may be null) is triggered: the request
// is then closed, so that the desktop takes its question away. Only a
// private main context runs meanwhile, so a question the user takes long to
// answer is asked from a thread other than the user-interface thread.
Response CallAndWait(GDBusConnection* bus, const char* interface, const char* method,
                     GVariant* parameters, const std::string& token, int timeoutMs,
                     GCancellable* cancel = nullptr);

// A portal property (such as "version" or "AvailableSourceTypes"); 0 when it
// cannot be read.
uint32_t PropertyU32(GDBusConnection* bus, const char* interface, const char* name,
                     GCancellable* cancel = nullptr);

}  // namespace platform::portal
