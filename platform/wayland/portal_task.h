// Runs a portal conversation on a thread of its own: the desktop may wait
// for the user for minutes, and the user-interface thread must go on (the
// status item's menu, timers, the compositor's "is it alive" pings). The
// result is handed over on the default main context, which the toolkit's
// main loop runs, unless the task was destroyed first.
#pragma once

#include "platform/desktop_request.h"

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform::portal {

// Runs `call` once on the default main context (the user-interface thread).
void RunOnMainContext(std::function<void()> call);

class Task : public DesktopRequest {
 public:
  // `work` gets a cancellable that is triggered when the task is destroyed;
  // `done` gets its result on the user-interface thread.
  template <class Result>
  static std::unique_ptr<Task> Run(std::function<Result(GCancellable*)> work,
                                   std::function<void(Result)> done) {
    std::unique_ptr<Task> task(new Task);
    std::shared_ptr<std::atomic<bool>> dropped = task->dropped;
    GCancellable* cancel = task->cancel;
    task->worker =
        std::thread([dropped, cancel, work = std::move(work), done = std::move(done)]() mutable {
          auto result = std::make_shared<Result>(work(cancel));
          RunOnMainContext([dropped, result, done = std::move(done)] {
            if (!*dropped) done(std::move(*result));
          });
        });
    return task;
  }

  // Cancels the conversation and waits for its thread, which then ends
  // within moments (the portal calls are cancellable; the rest is short).
  ~Task() override;

 private:
  Task();

  std::shared_ptr<std::atomic<bool>> dropped;
  GCancellable* cancel;
  std::thread worker;
};

}  // namespace platform::portal
