// The one thread that talks to the sound system: PortAudio's initialisation,
// its streams' opening, starting and closing, the platform's own microphone
// (the audio client on Windows), and the desktop sound's stream.
// A sound server that stops answering (a stopped PulseAudio) holds up only
// this thread: callers wait for it at most as long as they choose, and what
// they gave up on finishes here later, or never, without them. Jobs run one
// after the other, in the order they were handed over, so the sound library
// is never used from two threads at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sound_thread {

// How long a caller waits for the sound system before it goes on without it.
inline constexpr std::chrono::milliseconds kAnswerBound{5000};

// Any thread: runs `job` on the sound thread after the jobs before it.
void Post(std::function<void()> job);

// Any thread: false while the sound thread has been held up by one job for
// longer than kAnswerBound (the sound system does not answer); new work
// would only queue behind it.
bool Answers();

// Any thread: runs `work` on the sound thread and waits for its result at
// most `bound`. Nothing when it did not come in time; `abandoned` then gets
// the result on the sound thread once it comes (to close what was opened).
template <class Result>
std::optional<Result> RunWithin(std::function<Result()> work, std::chrono::milliseconds bound,
                                std::function<void(Result&)> abandoned = {}) {
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    std::optional<Result> result;  // under lock
    bool givenUp = false;          // under lock
  };
  auto shared = std::make_shared<Shared>();
  Post([shared, work = std::move(work), abandoned = std::move(abandoned)]() mutable {
    Result result = work();
    std::unique_lock<std::mutex> hold(shared->lock);
    if (shared->givenUp) {
      hold.unlock();
      if (abandoned) abandoned(result);
      return;
    }
    shared->result = std::move(result);
    shared->done.notify_all();
  });
  std::unique_lock<std::mutex> hold(shared->lock);
  if (!shared->done.wait_for(hold, bound, [&] { return shared->result.has_value(); })) {
    shared->givenUp = true;
    return std::nullopt;
  }
  return std::move(shared->result);
}

}  // namespace sound_thread
