#include "engine/audio_clock.h"

#include "platform/log.h"

#include <portaudio.h>

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

int InputCallback(const void* input, void*, unsigned long frameCount,
                  const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags statusFlags, void* user) {
  if (user) static_cast<AudioClock*>(user)->OnInputBuffer(input, frameCount, statusFlags);
  return paContinue;
}

}  // namespace

// PortAudio counts its initialisations: each guard that started the library
// ends it once, and streams must be closed before.
class PortAudioLibrary {
 public:
  PortAudioLibrary() : error(Pa_Initialize()) {}
  ~PortAudioLibrary() {
    if (error == paNoError) Pa_Terminate();
  }
  PortAudioLibrary(const PortAudioLibrary&) = delete;
  PortAudioLibrary& operator=(const PortAudioLibrary&) = delete;

  PaError Error() const { return error; }

 private:
  PaError error;
};

AudioClock::AudioClock() = default;
AudioClock::~AudioClock() { CloseAudioInput(); }

bool AudioClock::OpenAudioInput(int frames, std::string* why) {
  framesPerBuffer = frames;
  silence.assign(static_cast<size_t>(frames) * kChannels, 0);
  // Listing the devices makes ALSA and JACK talk; that goes to the log.
  platform::RouteSoundLibraryMessages();
  library = std::make_unique<PortAudioLibrary>();
  if (library->Error() != paNoError) {
    if (why)
      *why = std::string("the audio library could not start: ") + Pa_GetErrorText(library->Error());
    library.reset();
    return false;
  }
  PaDeviceIndex device = Pa_GetDefaultInputDevice();
  if (device == paNoDevice) {
    if (why) *why = "there is no audio input device";
    return false;
  }
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  PaStreamParameters input{};
  input.device = device;
  input.channelCount = kChannels;
  input.sampleFormat = paInt16;
  input.suggestedLatency = info ? info->defaultLowInputLatency : 0.05;
  PaStream* opened = nullptr;
  PaError err = Pa_OpenStream(&opened, &input, nullptr, kSampleRate,
                              static_cast<unsigned long>(frames), paClipOff, InputCallback, this);
  if (err != paNoError) {
    if (why) *why = std::string("the audio input could not be opened: ") + Pa_GetErrorText(err);
    return false;
  }
  stream = opened;
  return true;
}

bool AudioClock::StartAudioInput(Tick onTick) {
  tick = std::move(onTick);
  stopping = false;
  onTimer = (stream == nullptr);
  lastInputNs = NowNs();
  bool started = true;
  if (stream) {
    PaError err = Pa_StartStream(static_cast<PaStream*>(stream));
    if (err != paNoError) {
      onTimer = true;
      started = false;
    }
  }
  watchdog = std::thread(&AudioClock::RunWatchdog, this);
  return started;
}

void AudioClock::OnInputBuffer(const void* input, unsigned long frameCount,
                               unsigned long statusFlags) {
  if (onTimer) return;  // the timer has taken over for good
  lastInputNs = NowNs();
  if (statusFlags & paInputOverflow) ++lostBuffers;
  ++ticks;
  if (input) {
    tick(static_cast<const int16_t*>(input), static_cast<int>(frameCount));
  } else {
    tick(silence.data(), framesPerBuffer);
  }
}

void AudioClock::TickSilence() {
  ++ticks;
  tick(silence.data(), framesPerBuffer);
}

// Ticks on its own when there is no input; otherwise watches the input and
// takes over once no buffer came for a while.
void AudioClock::RunWatchdog() {
  const auto period = std::chrono::nanoseconds(int64_t(1000000000) * framesPerBuffer / kSampleRate);
  // A sound server may take up to two seconds to deliver its first buffer.
  const auto firstBufferGrace = std::chrono::milliseconds(2500);
  const auto silenceLimit = std::max<Clock::duration>(period * 5, std::chrono::milliseconds(250));
  const int64_t startNs = NowNs();
  auto next = Clock::now() + period;
  std::unique_lock<std::mutex> hold(watchdogLock);
  while (!stopping) {
    watchdogWake.wait_until(hold, next, [this] { return stopping; });
    if (stopping) break;
    if (!onTimer) {
      int64_t last = lastInputNs;
      bool anyInput = ticks > 0;
      auto quiet = std::chrono::nanoseconds(NowNs() - last);
      auto allowed = anyInput ? silenceLimit : firstBufferGrace;
      if (quiet < allowed) {
        next = Clock::now() + period;
        continue;
      }
      // The input went silent: fill the gap it left, then keep the beat.
      onTimer = true;
      int64_t from = anyInput ? last : startNs;
      int64_t missing = (NowNs() - from) / period.count();
      lostBuffers += missing;
      hold.unlock();
      for (int64_t i = 0; i < missing; ++i) TickSilence();
      hold.lock();
      next = Clock::now() + period;
      continue;
    }
    hold.unlock();
    TickSilence();
    hold.lock();
    next += period;
    // After a long stall, do not try to catch up with a burst.
    if (next < Clock::now() - period * 4) next = Clock::now() + period;
  }
}

void AudioClock::CloseAudioInput() {
  {
    std::lock_guard<std::mutex> hold(watchdogLock);
    stopping = true;
  }
  watchdogWake.notify_all();
  if (watchdog.joinable()) watchdog.join();
  if (stream) {
    // Closing waits for a running callback to return.
    Pa_CloseStream(static_cast<PaStream*>(stream));
    stream = nullptr;
  }
  library.reset();
}
