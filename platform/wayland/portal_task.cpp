#include "platform/wayland/portal_task.h"

namespace platform::portal {

void RunOnMainContext(std::function<void()> call) {
  // Always queued (g_main_context_invoke may run it at once on a thread that
  // happens to acquire the context).
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(call)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

Task::Task() : dropped(std::make_shared<std::atomic<bool>>(false)), cancel(g_cancellable_new()) {}

Task::~Task() {
  *dropped = true;
  g_cancellable_cancel(cancel);
  if (worker.joinable()) worker.join();
  g_object_unref(cancel);
}

}  // namespace platform::portal
