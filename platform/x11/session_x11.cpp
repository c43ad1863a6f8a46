#include "platform/session.h"

#include "platform/wayland/session_wayland.h"

#include <X11/Xlib.h>
#include <glib-unix.h>

#include <unistd.h>
#include <csignal>
#include <mutex>

namespace platform {
namespace {

std::function<void()>& TerminationCallback() {
  static std::function<void()> callback;
  return callback;
}

std::function<void()>& DisplayLostCallback() {
  static std::function<void()> callback;
  return callback;
}

gboolean OnSignal(gpointer) {
  if (TerminationCallback()) TerminationCallback()();
  return G_SOURCE_CONTINUE;
}

// Xlib ends the process when this returns, and no Xlib call may be made on
// the lost connection: finish what must be kept, then leave at once.
int OnIoError(Display*) {
  static std::mutex once;
  once.lock();  // never released: later callers wait for the end
  if (DisplayLostCallback()) DisplayLostCallback()();
  _exit(1);
}

}  // namespace

void OnTerminationRequest(std::function<void()> onRequest) {
  TerminationCallback() = std::move(onRequest);
  // GLib turns the signals into main-loop events, so that the callback runs
  // on the user-interface thread and not inside a signal handler.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, OnSignal, nullptr);
}

void OnDisplayLost(std::function<void()> onLost) {
  if (IsWaylandSession()) return OnWaylandDisplayLost(std::move(onLost));
  DisplayLostCallback() = std::move(onLost);
  XSetIOErrorHandler(OnIoError);
}

}  // namespace platform

namespace platform {
void ExitImmediately(int status) { _exit(status); }
}  // namespace platform
