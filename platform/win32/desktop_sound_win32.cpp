// The desktop's sound on Windows: WASAPI's loopback capture of the default
// output, converted by the audio engine to the recording's format. The
// loopback delivers nothing while nothing plays, so a silent stream is
// played to the same output meanwhile: the blocks then come at the sound
// card's pace, silence included, as a microphone's would.
//
// Every COM object lives on the reading thread (its own multithreaded
// apartment), which makes them before Open returns and reads once started.
#include "platform/desktop_sound.h"

#include "platform/log.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The audio engine's buffer: 200 ms, read every 10 ms.
constexpr REFERENCE_TIME kBufferDuration = 2000000;
constexpr DWORD kPollMs = 10;

using win32::ComPtr;

std::string Why(const char* what, HRESULT result) {
  return std::string(what) + ": " + win32::ErrorText(static_cast<DWORD>(result));
}

class WasapiDesktopSound : public DesktopSound {
 public:
  WasapiDesktopSound(int rate, int channelCount, int frames)
      : sampleRate(rate), channels(channelCount), framesPerRead(frames) {}

  ~WasapiDesktopSound() override {
    Stop();
    if (reader.joinable()) reader.join();
  }

  // Starts the reading thread and waits for it to reach the output; the
  // reason when it cannot.
  std::string Connect() {
    std::future<std::string> ready = connected.get_future();
    reader = std::thread(&WasapiDesktopSound::Run, this);
    return ready.get();
  }

  void Start(Block onBlock) override {
    std::lock_guard<std::mutex> hold(lock);
    block = std::move(onBlock);
    started = true;
    wake.notify_all();
  }

  void Stop() override {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
      wake.notify_all();
    }
    if (reader.joinable() && reader.get_id() != std::this_thread::get_id()) reader.join();
  }

  bool Lost() const override { return lost; }
  std::string Failure() const override {
    std::lock_guard<std::mutex> hold(lock);
    return failure;
  }

 private:
  void Run() {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::string problem = Setup();
    const bool ok = problem.empty();
    connected.set_value(problem);
    if (ok && WaitForStart()) Read();
    capture.Reset();
    captureClient.Reset();
    render.Reset();
    renderClient.Reset();
    if (SUCCEEDED(com)) CoUninitialize();
  }

  std::string Setup() {
    ComPtr<IMMDeviceEnumerator> devices;
    HRESULT r = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                 __uuidof(IMMDeviceEnumerator), devices.OutVoid());
    if (FAILED(r)) return Why("the sound system cannot be reached", r);
    ComPtr<IMMDevice> output;
    r = devices->GetDefaultAudioEndpoint(eRender, eConsole, output.Out());
    if (FAILED(r)) return Why("there is no sound output", r);
    r = output->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, captureClient.OutVoid());
    if (FAILED(r)) return Why("the sound output cannot be recorded", r);
    WAVEFORMATEX wanted{};
    wanted.wFormatTag = WAVE_FORMAT_PCM;
    wanted.nChannels = static_cast<WORD>(channels);
    wanted.nSamplesPerSec = static_cast<DWORD>(sampleRate);
    wanted.wBitsPerSample = 16;
    wanted.nBlockAlign = static_cast<WORD>(channels * 2);
    wanted.nAvgBytesPerSec = wanted.nSamplesPerSec * wanted.nBlockAlign;
    // The engine converts its mix (32-bit float at the output's rate) to
    // the recording's format.
    r = captureClient->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                  AUDCLNT_STREAMFLAGS_LOOPBACK |
                                      AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                                      AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY,
                                  kBufferDuration, 0, &wanted, nullptr);
    if (FAILED(r)) return Why("the sound output cannot be recorded", r);
    r = captureClient->GetService(__uuidof(IAudioCaptureClient), capture.OutVoid());
    if (FAILED(r)) return Why("the sound output cannot be recorded", r);
    // Without it only silence would be missing from the recording's sound.
    if (!PlaySilence(output.Get()))
      LogLine(
          "The desktop sound: no silent stream to keep it flowing; quiet moments will be "
          "missing from it");
    r = captureClient->Start();
    if (FAILED(r)) return Why("the sound output cannot be recorded", r);
    return std::string();
  }

  bool PlaySilence(IMMDevice* output) {
    if (FAILED(
            output->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, renderClient.OutVoid())))
      return false;
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(renderClient->GetMixFormat(&mix))) return false;
    const HRESULT r =
        renderClient->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kBufferDuration, 0, mix, nullptr);
    CoTaskMemFree(mix);
    if (FAILED(r) || FAILED(renderClient->GetBufferSize(&renderFrames)) ||
        FAILED(renderClient->GetService(__uuidof(IAudioRenderClient), render.OutVoid())))
      return false;
    FeedSilence();
    return SUCCEEDED(renderClient->Start());
  }

  void FeedSilence() {
    if (!render.Get()) return;
    UINT32 queued = 0;
    if (FAILED(renderClient->GetCurrentPadding(&queued)) || queued >= renderFrames) return;
    BYTE* data = nullptr;
    const UINT32 room = renderFrames - queued;
    if (SUCCEEDED(render->GetBuffer(room, &data)))
      render->ReleaseBuffer(room, AUDCLNT_BUFFERFLAGS_SILENT);
  }

  bool WaitForStart() {
    std::unique_lock<std::mutex> hold(lock);
    wake.wait(hold, [this] { return started || stopping; });
    return !stopping;
  }

  bool Stopping() {
    std::lock_guard<std::mutex> hold(lock);
    return stopping;
  }

  void Read() {
    const size_t samplesPerRead = static_cast<size_t>(framesPerRead) * channels;
    std::vector<int16_t> pending;
    pending.reserve(samplesPerRead * 2);
    while (!Stopping()) {
      FeedSilence();
      UINT32 packet = 0;
      HRESULT r = capture->GetNextPacketSize(&packet);
      while (SUCCEEDED(r) && packet > 0) {
        BYTE* data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        r = capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
        if (FAILED(r)) break;
        const size_t samples = static_cast<size_t>(frames) * channels;
        if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
          pending.insert(pending.end(), samples, 0);
        else
          pending.insert(pending.end(), reinterpret_cast<const int16_t*>(data),
                         reinterpret_cast<const int16_t*>(data) + samples);
        capture->ReleaseBuffer(frames);
        size_t used = 0;
        for (; pending.size() - used >= samplesPerRead; used += samplesPerRead)
          block(pending.data() + used, framesPerRead);
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(used));
        r = capture->GetNextPacketSize(&packet);
      }
      if (FAILED(r)) {
        // The output went away or changed (headphones unplugged, another
        // default device chosen).
        {
          std::lock_guard<std::mutex> hold(lock);
          failure = win32::ErrorText(static_cast<DWORD>(r));
        }
        LogLine("The desktop sound stopped: " + Failure());
        lost = true;
        return;
      }
      Sleep(kPollMs);
    }
    captureClient->Stop();
    if (renderClient.Get()) renderClient->Stop();
  }

  const int sampleRate, channels, framesPerRead;
  ComPtr<IAudioClient> captureClient, renderClient;
  ComPtr<IAudioCaptureClient> capture;
  ComPtr<IAudioRenderClient> render;
  UINT32 renderFrames = 0;
  std::promise<std::string> connected;
  std::thread reader;
  mutable std::mutex lock;
  std::condition_variable wake;
  bool started = false, stopping = false;
  Block block;
  std::atomic<bool> lost{false};
  std::string failure;
};

}  // namespace

std::unique_ptr<DesktopSound> DesktopSound::Open(int sampleRate, int channels, int framesPerRead,
                                                 std::string* why) {
  auto sound = std::make_unique<WasapiDesktopSound>(sampleRate, channels, framesPerRead);
  const std::string problem = sound->Connect();
  if (problem.empty()) return sound;
  if (why) *why = "the desktop sound cannot be reached: " + problem;
  LogLine("The desktop sound cannot be reached: " + problem);
  return nullptr;
}

}  // namespace platform
