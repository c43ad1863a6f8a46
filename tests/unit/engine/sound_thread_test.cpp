// A sound system that does not answer holds up the sound thread alone: the
// caller waits a bounded time and goes on, and what it gave up on is closed
// there once the sound system answers after all.
#include "engine/sound_thread.h"
#include "engine/audio_clock.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits until the sound thread has run everything handed to it so far.
void WaitForSoundThread() {
  ASSERT_TRUE(sound_thread::RunWithin<bool>([] { return true; }, milliseconds(20000)))
      << "the sound thread stayed held up";
}

TEST(SoundThread, AJobThatDoesNotAnswerIsGivenUpAndItsResultHandedOverLater) {
  std::mutex lock;
  std::condition_variable release;
  bool released = false;
  std::atomic<int> abandonedWith{0};
  const auto start = Clock::now();
  std::optional<int> result = sound_thread::RunWithin<int>(
      [&] {
        std::unique_lock<std::mutex> hold(lock);
        release.wait(hold, [&] { return released; });
        return 42;
      },
      milliseconds(200), [&](int& late) { abandonedWith = late; });
  EXPECT_FALSE(result);
  EXPECT_LT(SecondsSince(start), 2.0);
  {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
  }
  release.notify_all();
  WaitForSoundThread();
  EXPECT_EQ(abandonedWith, 42) << "what was given up was not handed over to be closed";
  EXPECT_EQ(sound_thread::RunWithin<int>([] { return 7; }, milliseconds(2000)), 7);
}

// A sound server that takes connections and never answers them, as a
// stopped (SIGSTOP) PulseAudio does.
class DeafSoundServer {
 public:
  explicit DeafSoundServer(const std::string& path) {
    listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ok = listener >= 0 &&
         bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
         listen(listener, 16) == 0;
  }
  // The connections waiting on it break: the client's calls return.
  ~DeafSoundServer() {
    if (listener >= 0) close(listener);
  }
  bool ok = false;

 private:
  int listener = -1;
};

TEST(AudioClock, ASoundServerThatDoesNotAnswerCostsABoundedWaitAndNoSound) {
  testsupport::TempDir dir("lv-deaf-sound");
  const std::string socketPath = dir.str() + "/native";
  testsupport::ScopedEnv env;
  env.Set("PULSE_SERVER", "unix:" + socketPath);
  {
    DeafSoundServer server(socketPath);
    ASSERT_TRUE(server.ok);
    AudioClock clock;
    std::string why;
    auto start = Clock::now();
    EXPECT_FALSE(clock.OpenAudioInput(1764, &why));
    const double waited = SecondsSince(start);
    EXPECT_TRUE(clock.NoAnswer()) << why;
    EXPECT_GE(waited, 4.0) << "gave up before the sound system had its time";
    EXPECT_LT(waited, 8.0) << "waited for the sound system without bound";

    // The take goes on without sound, on the timer, and closes at once.
    std::atomic<int> ticks{0};
    clock.StartAudioInput([&](const int16_t*, int) { ++ticks; });
    std::this_thread::sleep_for(milliseconds(400));
    start = Clock::now();
    clock.CloseAudioInput();
    EXPECT_LT(SecondsSince(start), 1.0);
    EXPECT_GT(ticks, 3);

    // While the sound thread is still held up, the next take does not wait.
    start = Clock::now();
    EXPECT_FALSE(clock.OpenAudioInput(1764, &why));
    EXPECT_TRUE(clock.NoAnswer());
    EXPECT_LT(SecondsSince(start), 1.0);
    start = Clock::now();
    EXPECT_TRUE(AudioClock::InputDeviceNames().empty());
    EXPECT_LT(SecondsSince(start), 1.0);
  }
  // The server gone, the request that was given up ends and is cleaned up;
  // the sound thread serves again.
  WaitForSoundThread();
  AudioClock clock;
  std::string why;
  EXPECT_FALSE(clock.OpenAudioInput(1764, &why));
  EXPECT_FALSE(clock.NoAnswer()) << "a sound server that is gone answers at once: " << why;
}

}  // namespace
