// One WASAPI capture, read on a thread of its own (its own multithreaded
// apartment: every COM object lives there, made before Connect returns):
// a microphone, or the loopback of an output, which also plays a silent
// stream to that output so that its blocks keep coming when nothing plays.
// A capture of the default device follows it when the user picks another
// one (IMMNotificationClient), and when its device goes away it goes on
// with the new default; the time the change took is silence in the sound.
#pragma once

#include "platform/win32/capture_reader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
namespace win32 {

class CaptureSession {
 public:
  using Block = CaptureReader::Block;

  struct Options {
    bool loopback = false;  // what an output plays, else an input
    std::string deviceId;   // empty: the default device, followed when it changes
    int sampleRate = 44100;
    int channels = 2;
    int framesPerRead = 1764;
  };

  explicit CaptureSession(Options options);
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // Starts the reading thread and waits until it reached the device: "" or
  // why it could not.
  std::string Connect();
  // Starts delivering blocks (on the reading thread); once only.
  void Start(Block block);
  // No block runs once this returns.
  void Stop();
  bool Lost() const { return lost; }
  std::string Failure() const;
  // How long the sound has been exact zeros until now, in milliseconds.
  int64_t ZeroMilliseconds() const;
  // The device's friendly name, once connected.
  std::string DeviceName() const;

 private:
  struct Device;
  void Run();
  std::string Open(Device& device);
  bool WaitForStart();
  bool Stopping();
  void Read(Device& device);

  const Options options;
  std::promise<std::string> connected;
  std::thread reader;
  mutable std::mutex lock;
  std::condition_variable wake;
  bool started = false, stopping = false;  // under lock
  Block block;
  std::atomic<bool> lost{false};
  std::atomic<bool> defaultChanged{false};
  std::atomic<int64_t> zeroFrames{0};
  bool silenceLogged = false;  // the reading thread's
  std::string failure;  // under lock
  std::string name;     // under lock
};

}  // namespace win32
}  // namespace platform
