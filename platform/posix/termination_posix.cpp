// Requests to end the process come as signals: the session's end (SIGHUP),
// `kill` (SIGTERM) and Ctrl+C in a terminal (SIGINT).
#include "platform/session.h"

#include <glib-unix.h>

#include <unistd.h>
#include <csignal>

namespace platform {
namespace {

std::function<void()>& TerminationCallback() {
  static std::function<void()> callback;
  return callback;
}

gboolean OnSignal(gpointer) {
  if (TerminationCallback()) TerminationCallback()();
  return G_SOURCE_CONTINUE;
}

}  // namespace

void OnTerminationRequest(std::function<void()> onRequest) {
  TerminationCallback() = std::move(onRequest);
  // GLib turns the signals into main-loop events, so that the callback runs
  // on the user-interface thread and not inside a signal handler.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, OnSignal, nullptr);
}

void ExitImmediately(int status) { _exit(status); }

}  // namespace platform
