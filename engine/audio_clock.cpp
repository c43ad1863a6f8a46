#include "engine/audio_clock.h"

#include "platform/log.h"

#include <algorithm>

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

constexpr int64_t kBacklogWindowNs = 5'000'000'000;
constexpr int64_t kBacklogSlackPeriods = 4;

}  // namespace

bool IsLateBacklog(int64_t ticks, int64_t startNs, int64_t nowNs, int64_t periodNs) {
  if (periodNs <= 0 || nowNs - startNs > kBacklogWindowNs) return false;
  return ticks > (nowNs - startNs) / periodNs + kBacklogSlackPeriods;
}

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

namespace {
// With both streams, the desktop's comes in short reads, so that the queue
// before the mix, and with it the desktop sound's delay, stays short.
constexpr int kDesktopReadFrames = AudioClock::kSampleRate / 100;

// The input device named `name`, or paNoDevice.
PaDeviceIndex FindInput(const std::string& name) {
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info && info->maxInputChannels > 0 && info->name && name == info->name) return i;
  }
  return paNoDevice;
}

void AddReason(std::string* why, const std::string& reason) {
  if (!why) return;
  if (!why->empty()) *why += "; ";
  *why += reason;
}
}  // namespace

std::vector<std::string> AudioClock::InputDeviceNames() {
  if (platform::Microphone::Available()) {
    std::vector<std::string> names;
    for (const platform::SoundInput& input : platform::Microphone::Inputs())
      names.push_back(input.name);
    return names;
  }
  platform::RouteSoundLibraryMessages();
  PortAudioLibrary library;
  std::vector<std::string> names;
  if (library.Error() != paNoError) {
    platform::LogLine(std::string("The audio inputs cannot be listed: ") +
                      Pa_GetErrorText(library.Error()));
    return names;
  }
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info && info->maxInputChannels > 0 && info->name) names.emplace_back(info->name);
  }
  return names;
}

bool AudioClock::OpenMicrophone(const std::string& name, std::string* why) {
  if (platform::Microphone::Available()) {
    microphone = platform::Microphone::Open(name, kSampleRate, kChannels, framesPerBuffer, why);
    return microphone != nullptr;
  }
  // Listing the devices makes ALSA and JACK talk; that goes to the log.
  platform::RouteSoundLibraryMessages();
  library = std::make_unique<PortAudioLibrary>();
  if (library->Error() != paNoError) {
    if (why)
      *why = std::string("the audio library could not start: ") + Pa_GetErrorText(library->Error());
    library.reset();
    return false;
  }
  PaDeviceIndex device = name.empty() ? paNoDevice : FindInput(name);
  if (!name.empty() && device == paNoDevice) {
    // Unplugged since it was chosen: the default input stands in.
    platform::LogLine("The microphone \"" + name + "\" is not there; the default input is used.");
  }
  if (device == paNoDevice) device = Pa_GetDefaultInputDevice();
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
  PaError err =
      Pa_OpenStream(&opened, &input, nullptr, kSampleRate,
                    static_cast<unsigned long>(framesPerBuffer), paClipOff, InputCallback, this);
  if (err != paNoError) {
    if (why) *why = std::string("the audio input could not be opened: ") + Pa_GetErrorText(err);
    return false;
  }
  stream = opened;
  return true;
}

bool AudioClock::OpenDesktop(int framesPerRead, std::string* why) {
  desktop = platform::DesktopSound::Open(kSampleRate, kChannels, framesPerRead, why);
  return desktop != nullptr;
}

bool AudioClock::OpenAudioInput(int frames, const SoundChoice& choice, std::string* why) {
  framesPerBuffer = frames;
  silence.assign(static_cast<size_t>(frames) * kChannels, 0);
  microphoneLevel = choice.microphoneLevel;
  desktopLevel = choice.desktopLevel;
  switch (choice.source) {
    case SoundSource::None:
      return true;
    case SoundSource::Microphone:
      return OpenMicrophone(choice.microphone, why);
    case SoundSource::Desktop:
      // The monitor's own reads pace the movie: one read per video frame.
      return OpenDesktop(frames, why);
    case SoundSource::MicrophoneAndDesktop:
      break;
  }
  std::string microphoneWhy, desktopWhy;
  const bool microphone = OpenMicrophone(choice.microphone, &microphoneWhy);
  if (!microphone) library.reset();
  const bool desktopOpen = OpenDesktop(microphone ? kDesktopReadFrames : frames, &desktopWhy);
  if (microphone && desktopOpen) {
    // The delay of the desktop's sound: a tick and a few reads of margin.
    resampler = std::make_unique<DriftResampler>(kSampleRate, kChannels,
                                                 frames + 6 * kDesktopReadFrames, 2 * kSampleRate);
    desktopBuffer.assign(static_cast<size_t>(frames) * kChannels, 0.0f);
    mixed.assign(static_cast<size_t>(frames) * kChannels, 0);
  }
  if (!microphone) AddReason(why, microphoneWhy);
  if (!desktopOpen) AddReason(why, desktopWhy);
  return microphone || desktopOpen;
}

bool AudioClock::StartAudioInput(Tick onTick) {
  tick = std::move(onTick);
  stopping = false;
  onTimer = !HasInput();
  lastInputNs = NowNs();
  startNs = lastInputNs;
  deviceBuffers = 0;
  standInTicks = 0;
  bool started = true;
  if (desktop) {
    if (resampler) {
      desktop->Start(
          [this](const int16_t* samples, int frames) { resampler->Push(samples, frames); });
    } else {
      desktop->Start([this](const int16_t* samples, int frames) {
        OnInputBuffer(samples, static_cast<unsigned long>(frames), 0);
      });
    }
  }
  if (microphone) {
    microphone->Start([this](const int16_t* samples, int frames) {
      OnInputBuffer(samples, static_cast<unsigned long>(frames), 0);
    });
  }
  if (stream) {
    PaError err = Pa_StartStream(static_cast<PaStream*>(stream));
    if (err != paNoError) {
      platform::LogLine(std::string("The audio input could not be started: ") +
                        Pa_GetErrorText(err));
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
  const int64_t now = NowNs();
  if (deviceBuffers == 0) {
    // Ends the watchdog's stand-in ticks (waits for one it is making).
    std::lock_guard<std::mutex> first(firstBufferLock);
    deviceBuffers = 1;
    if (standInTicks > 0)
      platform::LogLine("The sound began " + std::to_string((now - startNs) / 1000000) +
                        " ms after the start; the take is silent until then");
  } else {
    ++deviceBuffers;
    const int64_t periodNs = int64_t(1000000000) * framesPerBuffer / kSampleRate;
    if (standInTicks > 0 && IsLateBacklog(ticks + 1, startNs, now, periodNs)) {
      lastInputNs = now;
      return;  // that time was stood in for already
    }
  }
  lastInputNs = now;
  if (statusFlags & paInputOverflow) ++lostBuffers;
  ++ticks;
  if (input) {
    Deliver(static_cast<const int16_t*>(input), static_cast<int>(frameCount));
  } else {
    Deliver(silence.data(), framesPerBuffer);
  }
}

void AudioClock::Deliver(const int16_t* microphone, int frameCount) {
  if (!resampler) {
    tick(microphone, frameCount);
    return;
  }
  const size_t samples = static_cast<size_t>(frameCount) * kChannels;
  if (desktopBuffer.size() < samples) desktopBuffer.resize(samples);
  if (mixed.size() < samples) mixed.resize(samples);
  resampler->Pull(desktopBuffer.data(), frameCount);
  MixSoftLimited(microphone, microphoneLevel, desktopBuffer.data(), desktopLevel, mixed.data(),
                 samples);
  tick(mixed.data(), frameCount);
}

void AudioClock::TickSilence() {
  ++ticks;
  // A lost microphone leaves the desktop's sound in the mix.
  Deliver(silence.data(), framesPerBuffer);
}

// Ticks on its own when there is no input; otherwise watches the input and
// takes over once no buffer came for a while.
void AudioClock::RunWatchdog() {
  const auto period = std::chrono::nanoseconds(int64_t(1000000000) * framesPerBuffer / kSampleRate);
  // A sound server may take up to two seconds to deliver its first buffer.
  const auto firstBufferGrace = std::chrono::milliseconds(2500);
  const auto silenceLimit = std::max<Clock::duration>(period * 5, std::chrono::milliseconds(250));
  auto next = Clock::now() + period;
  std::unique_lock<std::mutex> hold(watchdogLock);
  while (!stopping) {
    watchdogWake.wait_until(hold, next, [this] { return stopping; });
    if (stopping) break;
    if (!onTimer) {
      int64_t last = lastInputNs;
      bool anyInput = deviceBuffers > 0;
      auto quiet = std::chrono::nanoseconds(NowNs() - last);
      if (!anyInput && quiet < firstBufferGrace) {
        // Until the stream's first buffer the beat goes on without it: a
        // late device costs the take the sound of its first moments, not
        // their pictures.
        if (std::chrono::nanoseconds(NowNs() - startNs) < period * 2) {
          next = Clock::now() + period;
          continue;
        }
        hold.unlock();
        {
          std::lock_guard<std::mutex> first(firstBufferLock);
          if (deviceBuffers == 0) {
            TickSilence();
            ++standInTicks;
            ++lostBuffers;
          }
        }
        hold.lock();
        next += period;
        continue;
      }
      if (anyInput && quiet < silenceLimit) {
        next = Clock::now() + period;
        continue;
      }
      // The input went silent: fill the gap it left, then keep the beat.
      onTimer = true;
      int64_t from = anyInput ? last : startNs;
      int64_t missing = std::max<int64_t>(
          0, (NowNs() - from) / period.count() - (anyInput ? 0 : standInTicks.load()));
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
    PaError err = Pa_CloseStream(static_cast<PaStream*>(stream));
    if (err != paNoError)
      platform::LogLine(std::string("The audio input did not close: ") + Pa_GetErrorText(err));
    stream = nullptr;
  }
  library.reset();
  // Stopping waits for the reading thread, which may be delivering a tick.
  if (microphone) microphone->Stop();
  microphone.reset();
  if (desktop) desktop->Stop();
  desktop.reset();
  resampler.reset();
}
