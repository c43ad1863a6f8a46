// The clock of a recording and what it hears: one sound stream delivers one
// buffer per video frame, and each buffer is one tick. That stream is the
// microphone (the default input or a chosen one) when it is recorded, else
// the desktop's sound. With both, the microphone paces the movie and the
// desktop's sound is resampled to it and mixed in. When nothing is
// recorded, or the pacing stream stops delivering (the sound server died), a
// steady timer with the same period takes over so that the video goes on.
#pragma once

#include "engine/sound_mix.h"
#include "platform/desktop_sound.h"
#include "platform/microphone.h"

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

// What a recording hears.
struct SoundChoice {
  SoundSource source = SoundSource::Microphone;
  std::string microphone;  // an input's name as InputDeviceNames gives it; empty: the default
  float microphoneLevel = 1.0f;
  float desktopLevel = 1.0f;
};

// A sound device that begins to deliver late (Wine's WMME takes up to two
// seconds) is stood in for by the clock's own beat until its first buffer.
// Should it then hand over a backlog of that time in a burst, the sound
// would run ahead of the pictures: true for a buffer that puts the ticks
// more than a few periods ahead of the time since the start, in the first
// seconds of the take only (later the device's own clock rules, even where
// it drifts from the system's).
bool IsLateBacklog(int64_t ticks, int64_t startNs, int64_t nowNs, int64_t periodNs);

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

  // Opens what `choice` asks for, at 44100 Hz stereo with `framesPerBuffer`
  // frames per buffer. Returns false, with the reason, when none of it can
  // be recorded (SoundSource::None opens nothing and succeeds); true with a
  // reason in `why` when only a part can, which is then left out.
  bool OpenAudioInput(int framesPerBuffer, const SoundChoice& choice, std::string* why);
  // The default input alone.
  bool OpenAudioInput(int framesPerBuffer, std::string* why) {
    return OpenAudioInput(framesPerBuffer, SoundChoice{}, why);
  }
  // Starts the ticks: from the pacing stream when one is open, else from the timer.
  bool StartAudioInput(Tick tick);
  // Stops every tick; no tick runs once this returns.
  void CloseAudioInput();

  // The names of the audio inputs there are, for a choice of microphone.
  static std::vector<std::string> InputDeviceNames();

  bool HasInput() const { return HasMicrophone() || desktop != nullptr; }
  bool HasMicrophone() const { return stream != nullptr || microphone != nullptr; }
  // What the user should be told of a microphone that gives nothing but
  // silence (Windows' privacy switch); empty otherwise.
  std::string MicrophoneSilenceNotice() const {
    return microphone ? microphone->SilenceNotice() : std::string();
  }
  bool HasDesktopSound() const { return desktop != nullptr; }
  bool SwitchedToTimer() const { return onTimer; }
  // True once the desktop's stream broke; its reason, for the user.
  bool DesktopSoundLost() const { return desktop && desktop->Lost(); }
  std::string DesktopSoundFailure() const { return desktop ? desktop->Failure() : std::string(); }
  // With both streams: how the desktop's is kept in step (nullptr otherwise).
  const DriftResampler* Resampler() const { return resampler.get(); }
  // Buffers the input reported as lost (overflow) plus periods the timer had to fill.
  int64_t LostBuffers() const { return lostBuffers; }
  int64_t Ticks() const { return ticks; }

  // The audio library's callback; public only for the C trampoline.
  void OnInputBuffer(const void* input, unsigned long frameCount, unsigned long statusFlags);

 private:
  void RunWatchdog();
  void TickSilence();
  // One tick of the movie's sound: `microphone` (or silence), with the
  // desktop's sound mixed in when both are recorded.
  void Deliver(const int16_t* microphone, int frameCount);
  bool OpenMicrophone(const std::string& name, std::string* why);
  bool OpenDesktop(int framesPerRead, std::string* why);

  // Declared before the stream: the library outlives it.
  std::unique_ptr<PortAudioLibrary> library;
  void* stream = nullptr;  // PaStream
  // Where the platform reaches the inputs itself (Windows), instead of the stream.
  std::unique_ptr<platform::Microphone> microphone;
  int framesPerBuffer = 1764;
  Tick tick;
  std::vector<int16_t> silence;
  std::unique_ptr<platform::DesktopSound> desktop;
  std::unique_ptr<DriftResampler> resampler;  // both streams only
  float microphoneLevel = 1.0f;
  float desktopLevel = 1.0f;
  std::vector<float> desktopBuffer;  // clock thread
  std::vector<int16_t> mixed;        // clock thread

  std::atomic<bool> onTimer{false};
  std::atomic<int64_t> lastInputNs{0};
  std::atomic<int64_t> lostBuffers{0};
  std::atomic<int64_t> ticks{0};
  std::atomic<int64_t> deviceBuffers{0};  // buffers the pacing stream delivered
  // Ticks the watchdog made while the pacing stream had delivered nothing
  // yet; it makes them under firstBufferLock, which the first buffer takes
  // too, so that the two never tick at once.
  std::atomic<int64_t> standInTicks{0};
  std::mutex firstBufferLock;
  int64_t startNs = 0;  // set by StartAudioInput

  std::mutex watchdogLock;
  std::condition_variable watchdogWake;
  bool stopping = false;
  std::thread watchdog;
};
