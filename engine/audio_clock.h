// The clock of a recording and what it hears: one sound stream delivers one
// buffer per video frame, and each buffer is one tick. That stream is the
// microphone (the default input or a chosen one: PortAudio's stream, or on
// Windows the platform's audio client) when it is recorded, else
// the desktop's sound. With both, the microphone paces the movie and the
// desktop's sound is resampled to it and mixed in. When nothing is
// recorded, or the pacing stream stops delivering (the sound server died), a
// steady timer with the same period takes over so that the video goes on.
//
// The streams are opened, started and closed on the sound thread
// (engine/sound_thread.h), never on the caller's: a sound server that stops
// answering cannot freeze the user-interface thread. An open waits for it at
// most sound_thread::kAnswerBound and then goes on without sound; a close
// does not wait at all.
#pragma once

#include "engine/sound_mix.h"
#include "platform/desktop_sound.h"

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

struct SoundDevices;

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
  // reason in `why` when only a part can, which is then left out. Waits for
  // the sound system at most sound_thread::kAnswerBound: past it, false,
  // and NoAnswer() says why.
  bool OpenAudioInput(int framesPerBuffer, const SoundChoice& choice, std::string* why);
  // The default input alone.
  bool OpenAudioInput(int framesPerBuffer, std::string* why) {
    return OpenAudioInput(framesPerBuffer, SoundChoice{}, why);
  }
  // Starts the ticks: from the pacing stream when one is open, else from
  // the timer. False when the stream could not be started (the timer ticks).
  bool StartAudioInput(Tick tick);
  // Stops every tick; no tick runs once this returns. The streams are closed
  // afterwards on the sound thread, however long the sound system takes.
  void CloseAudioInput();

  // The names of the audio inputs there are, for a choice of microphone;
  // none when the sound system does not answer within a moment.
  static std::vector<std::string> InputDeviceNames();

  bool HasInput() const;
  bool HasMicrophone() const;
  bool HasDesktopSound() const;
  // Any thread while the input is open: what the user should be told of a
  // microphone that gives nothing but silence (Windows' privacy switch);
  // empty otherwise.
  std::string MicrophoneSilenceNotice() const;
  // The last OpenAudioInput gave up waiting for the sound system.
  bool NoAnswer() const { return noAnswer; }
  bool SwitchedToTimer() const { return onTimer; }
  // True once the desktop's stream broke; its reason, for the user.
  bool DesktopSoundLost() const;
  std::string DesktopSoundFailure() const;
  // With both streams: how the desktop's is kept in step (nullptr otherwise).
  const DriftResampler* Resampler() const;
  // Buffers the input reported as lost (overflow) plus periods the timer had to fill.
  int64_t LostBuffers() const { return lostBuffers; }
  int64_t Ticks() const { return ticks; }

  // A buffer of the pacing stream, through the open devices' gate.
  void OnInputBuffer(const void* input, unsigned long frameCount, unsigned long statusFlags);

 private:
  void RunWatchdog();
  void TickSilence();
  // One tick of the movie's sound: `microphone` (or silence), with the
  // desktop's sound mixed in when both are recorded.
  void Deliver(const int16_t* microphone, int frameCount);

  // The open streams, from the open to the close; shared with the sound
  // thread, which closes them and frees them.
  std::shared_ptr<SoundDevices> devices;
  bool noAnswer = false;
  int framesPerBuffer = 1764;
  Tick tick;
  std::vector<int16_t> silence;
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
