// A portal conversation runs on a thread of its own and hands its result to
// the main context's thread; a task destroyed first hands over nothing and
// has its cancellable triggered, so that its thread ends at once.
#include "platform/wayland/portal_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using platform::portal::Task;

// Runs the default main context until `done` or about `limit`.
bool IterateUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(2)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < until)
    g_main_context_iteration(nullptr, FALSE), std::this_thread::yield();
  return done();
}

TEST(PortalTask, HandsTheResultOverOnTheMainContextsThread) {
  std::thread::id workedOn, doneOn;
  int result = 0;
  std::unique_ptr<Task> task = Task::Run<int>(
      [&workedOn](GCancellable*) {
        workedOn = std::this_thread::get_id();
        return 42;
      },
      [&](int value) {
        doneOn = std::this_thread::get_id();
        result = value;
      });
  ASSERT_TRUE(IterateUntil([&] { return result != 0; }));
  EXPECT_EQ(result, 42);
  EXPECT_EQ(doneOn, std::this_thread::get_id());
  EXPECT_NE(workedOn, std::this_thread::get_id());
}

TEST(PortalTask, DestroyedTaskCancelsItsWorkAndHandsOverNothing) {
  bool handed = false;
  std::atomic<bool> sawCancel{false};
  auto started = std::chrono::steady_clock::now();
  {
    std::unique_ptr<Task> task = Task::Run<int>(
        [&sawCancel](GCancellable* cancel) {
          // Stands for a question the user does not answer.
          while (!g_cancellable_is_cancelled(cancel))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          sawCancel = true;
          return 1;
        },
        [&handed](int) { handed = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(sawCancel);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  IterateUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(handed);
}

TEST(PortalTask, ResultQueuedBeforeTheTaskIsDestroyedIsDropped) {
  bool handed = false;
  std::atomic<bool> worked{false};
  {
    std::unique_ptr<Task> task = Task::Run<int>(
        [&worked](GCancellable*) {
          worked = true;
          return 1;
        },
        [&handed](int) { handed = true; });
    while (!worked) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // queued, not yet run
  }
  IterateUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(handed);
}

}  // namespace
