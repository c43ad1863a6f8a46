/*
 * Records through PulseAudio's simple API, whose reads block, so the reading has a thread to
 * itself. Open connects and hands back the object; Start launches the thread, which passes one
 * buffer after another to the block until Stop raises a flag and joins it, or until a read fails.
 * While it runs, the thread reports through an atomic flag and a failure text kept under a mutex.
 * The flags are never cleared, so an object that has stopped or failed stays that way.
 */
#include "platform/desktop_sound.h"

#include "platform/log.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct SimpleStreamFree {
  void operator()(pa_simple* stream) const { pa_simple_free(stream); }
};
using SimpleStream = std::unique_ptr<pa_simple, SimpleStreamFree>;

// The pulse server's name for the monitor of whatever output is the default
// one now, also under PipeWire.
constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";

class PulseDesktopSound : public DesktopSound {
 public:
  PulseDesktopSound(SimpleStream opened, int channelCount, int frames)
      : stream(std::move(opened)),
        channels(channelCount),
        framesPerRead(frames),
        buffer(static_cast<size_t>(frames) * channelCount) {}
  // Joins the reader while the stream, buffer and block it uses still exist; the members go only
  // after this body.
  ~PulseDesktopSound() override { Stop(); }

  void Start(Block onBlock) override {
    // Set before the thread exists, because Read calls it without a lock.
    block = std::move(onBlock);
    reader = std::thread(&PulseDesktopSound::Read, this);
  }

  void Stop() override {
    // A read under way may still deliver its block; the join ensures that none follows. The block
    // itself must not call this, as the reader would wait for itself.
    stopping = true;
    // A read returns within one fragment (one read's length).
    if (reader.joinable()) reader.join();
  }

  bool Lost() const override { return lost; }
  std::string Failure() const override {
    std::lock_guard<std::mutex> hold(failureLock);
    return failure;
  }

 private:
  void Read() {
    const size_t bytes = buffer.size() * sizeof(int16_t);
    while (!stopping) {
      int error = 0;
      if (pa_simple_read(stream.get(), buffer.data(), bytes, &error) < 0) {
        {
          // Released before Failure() below locks it again, as the mutex is not recursive.
          std::lock_guard<std::mutex> hold(failureLock);
          failure = pa_strerror(error);
        }
        LogLine("The desktop sound stopped: " + Failure());
        // Set last, so that whoever sees Lost() return true finds the reason in place.
        lost = true;
        return;
      }
      block(buffer.data(), framesPerRead);
    }
  }

  SimpleStream stream;
  const int channels;
  const int framesPerRead;
  std::vector<int16_t> buffer;
  Block block;
  std::atomic<bool> stopping{false};
  std::atomic<bool> lost{false};
  mutable std::mutex failureLock;
  std::string failure;
  std::thread reader;
};

}  // namespace

std::unique_ptr<DesktopSound> DesktopSound::Open(int sampleRate, int channels, int framesPerRead,
                                                 std::string* why) {
  pa_sample_spec sampleFormat{};
  sampleFormat.format = PA_SAMPLE_S16LE;
  sampleFormat.rate = static_cast<uint32_t>(sampleRate);
  sampleFormat.channels = static_cast<uint8_t>(channels);
  // One fragment per read: the server hands over each read's worth at once,
  // so that the stream's delay stays one read long.
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  // In bytes, the same count Read asks for: 480 frames of 2 channels make 480 * 2 * 2 = 1920.
  attributes.fragsize = static_cast<uint32_t>(framesPerRead * channels * sizeof(int16_t));
  attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
  int error = 0;
  SimpleStream stream(pa_simple_new(nullptr, "Lumivex Screen Recorder", PA_STREAM_RECORD,
                                    kDefaultMonitor, "Desktop sound", &sampleFormat, nullptr,
                                    &attributes, &error));
  if (!stream) {
    if (why) *why = std::string("the desktop sound cannot be reached: ") + pa_strerror(error);
    LogLine("The desktop sound cannot be reached: " + std::string(pa_strerror(error)));
    return nullptr;
  }
  return std::make_unique<PulseDesktopSound>(std::move(stream), channels, framesPerRead);
}

}  // namespace platform
