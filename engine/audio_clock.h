// The clock of a recording: the default audio input delivers one buffer per
// video frame, and each buffer is one tick. When there is no input, or the
// input stops delivering (the sound server died), a steady timer with the
// same period takes over so that the video goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PortAudioLibrary;

class AudioClock {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;

  // Called once per tick on the clock's thread with interleaved stereo
  // 16-bit samples (silence when the steady timer ticks).
  using Tick = std::function<void(const int16_t* samples, int frameCount)>;

  AudioClock();
  ~AudioClock();
  AudioClock(const AudioClock&) = delete;
  AudioClock& operator=(const AudioClock&) = delete;

  // Opens the default input at 44100 Hz stereo with `framesPerBuffer` frames
  // per buffer. Returns false, with the reason, when there is no usable input.
  bool OpenAudioInput(int framesPerBuffer, std::string* why);
  // Starts the ticks: from the input when it is open, else from the timer.
  bool StartAudioInput(Tick tick);
  // Stops every tick; no tick runs once this returns.
  void CloseAudioInput();

  bool HasInput() const { return stream != nullptr; }
  bool SwitchedToTimer() const { return onTimer; }
  // Buffers the input reported as lost (overflow) plus periods the timer had to fill.
  int64_t LostBuffers() const { return lostBuffers; }
  int64_t Ticks() const { return ticks; }

  // The audio library's callback; public only for the C trampoline.
  void OnInputBuffer(const void* input, unsigned long frameCount, unsigned long statusFlags);

 private:
  void RunWatchdog();
  void TickSilence();

  // Declared before the stream: the library outlives it.
  std::unique_ptr<PortAudioLibrary> library;
  void* stream = nullptr;  // PaStream
  int framesPerBuffer = 1764;
  Tick tick;
  std::vector<int16_t> silence;

  std::atomic<bool> onTimer{false};
  std::atomic<int64_t> lastInputNs{0};
  std::atomic<int64_t> lostBuffers{0};
  std::atomic<int64_t> ticks{0};

  std::mutex watchdogLock;
  std::condition_variable watchdogWake;
  bool stopping = false;
  std::thread watchdog;
};
