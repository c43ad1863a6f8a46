#include "engine/audio_clock.h"

#include "engine/sound_thread.h"
#include "platform/log.h"
#include "platform/microphone.h"

#include <algorithm>

#include <portaudio.h>

#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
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

// The streams of one open and where their buffers go: to the clock while it
// is attached, nowhere before and after. Opened, started, closed and freed
// on the sound thread only; the clock holds it from its open to its close.
struct SoundDevices {
  // Declared before the stream: the library outlives it.
  std::unique_ptr<PortAudioLibrary> library;
  PaStream* stream = nullptr;
  // Where the platform reaches the inputs itself (Windows), instead of the stream.
  std::unique_ptr<platform::Microphone> microphone;
  std::unique_ptr<platform::DesktopSound> desktop;
  std::unique_ptr<DriftResampler> resampler;  // both streams only

  std::mutex gateLock;
  AudioClock* clock = nullptr;  // under gateLock

  SoundDevices() = default;
  SoundDevices(const SoundDevices&) = delete;
  SoundDevices& operator=(const SoundDevices&) = delete;
  // Sound thread.
  ~SoundDevices() {
    if (stream) {
      const PaError err = Pa_CloseStream(stream);
      if (err != paNoError)
        platform::LogLine(std::string("The audio input did not close: ") + Pa_GetErrorText(err));
    }
    stream = nullptr;
    library.reset();
    // Stopping waits for the reading thread, which may be delivering a tick.
    if (microphone) microphone->Stop();
    microphone.reset();
    if (desktop) desktop->Stop();
  }

  // Any thread: once it returns with null, no buffer is being delivered and
  // none will be.
  void Attach(AudioClock* to) {
    std::lock_guard<std::mutex> hold(gateLock);
    clock = to;
  }
  // The streams' threads, under gateLock.
  void Deliver(const void* input, unsigned long frames, unsigned long flags) {
    std::lock_guard<std::mutex> hold(gateLock);
    if (clock) clock->OnInputBuffer(input, frames, flags);
  }
  // Sound thread: false when the microphone's stream does not start.
  bool Start() {
    if (desktop) {
      if (resampler) {
        DriftResampler* queue = resampler.get();
        desktop->Start(
            [queue](const int16_t* samples, int frames) { queue->Push(samples, frames); });
      } else {
        desktop->Start([this](const int16_t* samples, int frames) {
          Deliver(samples, static_cast<unsigned long>(frames), 0);
        });
      }
    }
    if (microphone) {
      microphone->Start([this](const int16_t* samples, int frames) {
        Deliver(samples, static_cast<unsigned long>(frames), 0);
      });
    }
    if (!stream) return true;
    const PaError err = Pa_StartStream(stream);
    if (err == paNoError) return true;
    platform::LogLine(std::string("The audio input could not be started: ") + Pa_GetErrorText(err));
    return false;
  }
};

namespace {

int InputCallback(const void* input, void*, unsigned long frameCount,
                  const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags statusFlags, void* user) {
  if (user) static_cast<SoundDevices*>(user)->Deliver(input, frameCount, statusFlags);
  return paContinue;
}

// With both streams, the desktop's comes in short reads, so that the queue
// before the mix, and with it the desktop sound's delay, stays short.
constexpr int kDesktopReadFrames = AudioClock::kSampleRate / 100;
// The microphone list waits less than a take's open: it is drawn in a dialog
// that is opening, and without it the default input is still offered.
constexpr std::chrono::milliseconds kListBound{3000};
const char kNoAnswer[] = "the sound system does not answer";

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

// Sound thread: the microphone's stream into `devices`; its library stays
// only with an open stream.
bool OpenMicrophone(SoundDevices& devices, int framesPerBuffer, const std::string& name,
                    std::string* why) {
  if (platform::Microphone::Available()) {
    devices.microphone = platform::Microphone::Open(name, AudioClock::kSampleRate,
                                                    AudioClock::kChannels, framesPerBuffer, why);
    return devices.microphone != nullptr;
  }
  // Listing the devices makes ALSA and JACK talk; that goes to the log.
  platform::RouteSoundLibraryMessages();
  auto library = std::make_unique<PortAudioLibrary>();
  if (library->Error() != paNoError) {
    if (why)
      *why = std::string("the audio library could not start: ") + Pa_GetErrorText(library->Error());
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
  input.channelCount = AudioClock::kChannels;
  input.sampleFormat = paInt16;
  input.suggestedLatency = info ? info->defaultLowInputLatency : 0.05;
  PaStream* opened = nullptr;
  PaError err = Pa_OpenStream(&opened, &input, nullptr, AudioClock::kSampleRate,
                              static_cast<unsigned long>(framesPerBuffer), paClipOff, InputCallback,
                              &devices);
  if (err != paNoError) {
    if (why) *why = std::string("the audio input could not be opened: ") + Pa_GetErrorText(err);
    return false;
  }
  devices.library = std::move(library);
  devices.stream = opened;
  return true;
}

bool OpenDesktop(SoundDevices& devices, int framesPerRead, std::string* why) {
  devices.desktop = platform::DesktopSound::Open(AudioClock::kSampleRate, AudioClock::kChannels,
                                                 framesPerRead, why);
  return devices.desktop != nullptr;
}

// What an open on the sound thread gives back.
struct OpenedSound {
  std::shared_ptr<SoundDevices> devices;  // null when nothing is open
  bool ok = false;
  std::string why;
};

// Sound thread: what `choice` asks for (never SoundSource::None).
OpenedSound OpenDevices(int frames, const SoundChoice& choice) {
  OpenedSound opened;
  auto devices = std::make_shared<SoundDevices>();
  switch (choice.source) {
    case SoundSource::None:
    case SoundSource::Microphone:
      opened.ok = OpenMicrophone(*devices, frames, choice.microphone, &opened.why);
      break;
    case SoundSource::Desktop:
      // The monitor's own reads pace the movie: one read per video frame.
      opened.ok = OpenDesktop(*devices, frames, &opened.why);
      break;
    case SoundSource::MicrophoneAndDesktop: {
      std::string microphoneWhy, desktopWhy;
      const bool microphone = OpenMicrophone(*devices, frames, choice.microphone, &microphoneWhy);
      const bool desktopOpen =
          OpenDesktop(*devices, microphone ? kDesktopReadFrames : frames, &desktopWhy);
      if (microphone && desktopOpen) {
        // The delay of the desktop's sound: a tick and a few reads of margin.
        devices->resampler = std::make_unique<DriftResampler>(
            AudioClock::kSampleRate, AudioClock::kChannels, frames + 6 * kDesktopReadFrames,
            2 * AudioClock::kSampleRate);
      }
      if (!microphone) AddReason(&opened.why, microphoneWhy);
      if (!desktopOpen) AddReason(&opened.why, desktopWhy);
      opened.ok = microphone || desktopOpen;
      break;
    }
  }
  if (devices->stream || devices->microphone || devices->desktop)
    opened.devices = std::move(devices);
  return opened;
}

// Hands the devices to the sound thread, which closes and frees them there.
void CloseOnSoundThread(std::shared_ptr<SoundDevices> devices) {
  if (!devices) return;
  sound_thread::Post([devices = std::move(devices)]() mutable { devices.reset(); });
}

}  // namespace

AudioClock::AudioClock() = default;
AudioClock::~AudioClock() { CloseAudioInput(); }

std::vector<std::string> AudioClock::InputDeviceNames() {
  using Names = std::vector<std::string>;
  if (!sound_thread::Answers()) {
    platform::LogLine(std::string("The audio inputs are not listed: ") + kNoAnswer + ".");
    return {};
  }
  std::optional<Names> names = sound_thread::RunWithin<Names>(
      [] {
        Names found;
        if (platform::Microphone::Available()) {
          for (const platform::SoundInput& input : platform::Microphone::Inputs())
            found.push_back(input.name);
          return found;
        }
        platform::RouteSoundLibraryMessages();
        PortAudioLibrary library;
        if (library.Error() != paNoError) {
          platform::LogLine(std::string("The audio inputs cannot be listed: ") +
                            Pa_GetErrorText(library.Error()));
          return found;
        }
        const PaDeviceIndex count = Pa_GetDeviceCount();
        for (PaDeviceIndex i = 0; i < count; ++i) {
          const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
          if (info && info->maxInputChannels > 0 && info->name) found.emplace_back(info->name);
        }
        return found;
      },
      kListBound);
  if (!names) {
    platform::LogLine(std::string("The audio inputs are not listed: ") + kNoAnswer + ".");
    return {};
  }
  return std::move(*names);
}

bool AudioClock::OpenAudioInput(int frames, const SoundChoice& choice, std::string* why) {
  CloseAudioInput();  // what an earlier open left
  framesPerBuffer = frames;
  silence.assign(static_cast<size_t>(frames) * kChannels, 0);
  microphoneLevel = choice.microphoneLevel;
  desktopLevel = choice.desktopLevel;
  noAnswer = false;
  if (choice.source == SoundSource::None) return true;
  // A sound thread still held up by an earlier request will not get to this
  // one in time: the take goes on without sound at once.
  std::optional<OpenedSound> opened;
  if (sound_thread::Answers()) {
    opened = sound_thread::RunWithin<OpenedSound>(
        [frames, choice] { return OpenDevices(frames, choice); }, sound_thread::kAnswerBound,
        [](OpenedSound& late) { late.devices.reset(); });
  }
  if (!opened) {
    noAnswer = true;
    platform::LogLine(std::string("No sound is recorded: ") + kNoAnswer + ".");
    if (why) *why = kNoAnswer;
    return false;
  }
  devices = std::move(opened->devices);
  if (why) *why = opened->why;
  if (devices && devices->resampler) {
    desktopBuffer.assign(static_cast<size_t>(frames) * kChannels, 0.0f);
    mixed.assign(static_cast<size_t>(frames) * kChannels, 0);
  }
  return opened->ok;
}

bool AudioClock::HasInput() const { return HasMicrophone() || HasDesktopSound(); }
bool AudioClock::HasMicrophone() const {
  return devices && (devices->stream || devices->microphone);
}
bool AudioClock::HasDesktopSound() const { return devices && devices->desktop; }
bool AudioClock::DesktopSoundLost() const {
  return devices && devices->desktop && devices->desktop->Lost();
}
std::string AudioClock::MicrophoneSilenceNotice() const {
  return devices && devices->microphone ? devices->microphone->SilenceNotice() : std::string();
}
std::string AudioClock::DesktopSoundFailure() const {
  return devices && devices->desktop ? devices->desktop->Failure() : std::string();
}
const DriftResampler* AudioClock::Resampler() const {
  return devices ? devices->resampler.get() : nullptr;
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
  if (devices) {
    devices->Attach(this);
    // The devices stay until a close, which the sound thread takes after this.
    SoundDevices* streams = devices.get();
    std::optional<bool> ran = sound_thread::RunWithin<bool>([streams] { return streams->Start(); },
                                                            sound_thread::kAnswerBound);
    if (!ran) platform::LogLine(std::string("The audio input was not started: ") + kNoAnswer + ".");
    if (!ran || !*ran) {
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
  DriftResampler* resampler = devices ? devices->resampler.get() : nullptr;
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
  if (!devices) return;
  // No tick runs once the streams deliver nowhere; closing them may wait
  // for the sound system, and that waits on the sound thread alone.
  devices->Attach(nullptr);
  CloseOnSoundThread(std::move(devices));
  devices.reset();
}
