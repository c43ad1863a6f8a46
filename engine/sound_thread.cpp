#include "engine/sound_thread.h"

#include <deque>
#include <thread>

namespace sound_thread {
namespace {

using Clock = std::chrono::steady_clock;

class Worker {
 public:
  Worker() : thread(&Worker::Run, this) { thread.detach(); }

  void Post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> hold(lock);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }

  bool Answers() {
    std::lock_guard<std::mutex> hold(lock);
    return !busySince || Clock::now() - *busySince < kAnswerBound;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [this] { return !jobs.empty(); });
      std::function<void()> job = std::move(jobs.front());
      jobs.pop_front();
      busySince = Clock::now();
      hold.unlock();
      job();
      job = nullptr;  // what the job held goes here, on this thread
      hold.lock();
      busySince.reset();
    }
  }

  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;      // under lock
  std::optional<Clock::time_point> busySince;  // under lock: the running job's start
  std::thread thread;
};

// Never destroyed: a job stuck in the sound library must not hold up the
// end of the process, nor find its thread's state gone.
Worker& TheWorker() {
  static Worker* worker = new Worker;
  return *worker;
}

}  // namespace

void Post(std::function<void()> job) { TheWorker().Post(std::move(job)); }

bool Answers() { return TheWorker().Answers(); }

}  // namespace sound_thread
