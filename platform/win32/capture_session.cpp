/*
 * Records a microphone or an output's loopback on a thread of its own. Connect starts that thread
 * and waits until Run has opened the device; reading begins after Start has supplied the receiver,
 * and goes on until Stop or a failure that cannot be bridged. Read polls the device through a
 * CaptureReader and, when the default device is followed, opens the new default after a change or
 * an error. The lock guards the receiver, the start and stop flags, the device name and the
 * failure text, which the caller's threads and the reader thread share.
 */
#include "platform/win32/capture_session.h"

#include "platform/log.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "platform/win32/wasapi_stream.h"

#include <chrono>
#include <memory>

namespace platform {
namespace win32 {

namespace {

constexpr DWORD kPollMs = 10;
// REFERENCE_TIME counts in 100 ns units. The length spans many polls of kPollMs, so a late
// FeedSilence does not let the stream run dry.
constexpr REFERENCE_TIME kRenderBuffer = 2000000;  // 200 ms

// Borrows the client without holding a reference; Read makes a new one on each pass because Open
// may have replaced the capture client.
class ClientPackets : public PacketSource {
 public:
  explicit ClientPackets(IAudioCaptureClient* client) : client(client) {}
  HRESULT NextPacketSize(UINT32* frames) override { return client->GetNextPacketSize(frames); }
  HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* position) override {
    return client->GetBuffer(data, frames, flags, position, nullptr);
  }
  HRESULT ReleaseBuffer(UINT32 frames) override { return client->ReleaseBuffer(frames); }

 private:
  IAudioCaptureClient* client;
};

}  // namespace

// Lives in Run and is used on the reader thread alone, so it needs no lock. `watch` is given the
// enumerator's pointer and is declared after it, so it is destroyed first.
struct CaptureSession::Device {
  ComPtr<IMMDeviceEnumerator> devices;
  std::unique_ptr<DefaultDeviceWatch> watch;
  ComPtr<IMMDevice> endpoint;
  CaptureStream stream;
  std::unique_ptr<CaptureReader> reader;
  // The loopback's silent stream to the same output.
  ComPtr<IAudioClient> renderClient;
  ComPtr<IAudioRenderClient> render;
  UINT32 renderFrames = 0;

  // Works on a device that is partly open or not open at all, so Open can start with it and need
  // not clean up on its error returns. `reader` is kept: its pending samples carry over to the
  // next device.
  void Close() {
    if (stream.client) stream.client->Stop();
    if (renderClient) renderClient->Stop();
    render.Reset();
    renderClient.Reset();
    stream.capture.Reset();
    stream.client.Reset();
    endpoint.Reset();
  }

  // A loopback stream delivers no packets while nothing plays on the output; a silent stream of
  // our own keeps them coming. It uses the mix format, which the shared engine accepts without
  // conversion.
  bool PlaySilence() {
    if (FAILED(endpoint->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                  renderClient.OutVoid())))
      return false;
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(renderClient->GetMixFormat(&mix))) return false;
    const HRESULT r =
        renderClient->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kRenderBuffer, 0, mix, nullptr);
    CoTaskMemFree(mix);
    if (FAILED(r) || FAILED(renderClient->GetBufferSize(&renderFrames)) ||
        FAILED(renderClient->GetService(__uuidof(IAudioRenderClient), render.OutVoid())))
      return false;
    // Fills the buffer before Start, so that the stream has something to play from its first
    // moment.
    FeedSilence();
    return SUCCEEDED(renderClient->Start());
  }

  // Tops up what has been played: with 9600 frames in the buffer and 9120 queued, 480 are added.
  // The silent flag spares writing the data. Without `render` (a microphone, or a PlaySilence that
  // gave up early) it does nothing.
  void FeedSilence() {
    if (!render) return;
    UINT32 queued = 0;
    if (FAILED(renderClient->GetCurrentPadding(&queued)) || queued >= renderFrames) return;
    BYTE* data = nullptr;
    const UINT32 room = renderFrames - queued;
    if (SUCCEEDED(render->GetBuffer(room, &data)))
      render->ReleaseBuffer(room, AUDCLNT_BUFFERFLAGS_SILENT);
  }
};

CaptureSession::CaptureSession(Options options) : options(std::move(options)) {}

CaptureSession::~CaptureSession() {
  Stop();
  if (reader.joinable()) reader.join();
}

// Blocks until the device is open or has failed; an empty string means success. Can be called once
// per session, since a promise gives out its future a single time.
std::string CaptureSession::Connect() {
  std::future<std::string> ready = connected.get_future();
  reader = std::thread(&CaptureSession::Run, this);
  return ready.get();
}

void CaptureSession::Start(Block onBlock) {
  std::lock_guard<std::mutex> hold(lock);
  block = std::move(onBlock);
  started = true;
  wake.notify_all();
}

void CaptureSession::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock);
    stopping = true;
    wake.notify_all();
  }
  // A Stop from inside the block callback runs on the reader thread, which cannot join itself;
  // there the flag alone ends the loop.
  if (reader.joinable() && reader.get_id() != std::this_thread::get_id()) reader.join();
}

std::string CaptureSession::Failure() const {
  std::lock_guard<std::mutex> hold(lock);
  return failure;
}

std::string CaptureSession::DeviceName() const {
  std::lock_guard<std::mutex> hold(lock);
  return name;
}

// 144000 zero frames at 48000 Hz make 3000 ms.
int64_t CaptureSession::ZeroMilliseconds() const {
  return zeroFrames * 1000 / std::max(1, options.sampleRate);
}

void CaptureSession::Run() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string problem;
  {
    // The inner scope ends before CoUninitialize, so that the interface pointers are released
    // while COM is still up.
    Device device;
    const HRESULT r = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                       __uuidof(IMMDeviceEnumerator), device.devices.OutVoid());
    if (FAILED(r)) {
      problem = AudioFailure("the sound system cannot be reached", r);
    } else {
      // Set up before Open, so that a change of the default during opening is not missed.
      if (options.deviceId.empty())
        device.watch = std::make_unique<DefaultDeviceWatch>(
            device.devices.Get(), options.loopback ? eRender : eCapture, defaultChanged);
      problem = Open(device);
    }
    const bool ok = problem.empty();
    // Releases Connect. The stream is already running by now, but no packet is read until Start.
    connected.set_value(problem);
    if (ok && WaitForStart()) Read(device);
    device.Close();
    device.watch.reset();
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

// Opens the device from scratch, both at first and when the default is replaced. Returns an empty
// string on success, else the reason as text for the user.
std::string CaptureSession::Open(Device& device) {
  device.Close();
  const EDataFlow flow = options.loopback ? eRender : eCapture;
  HRESULT r = options.deviceId.empty()
                  ? device.devices->GetDefaultAudioEndpoint(flow, eConsole, device.endpoint.Out())
                  : device.devices->GetDevice(Wide(options.deviceId).c_str(), device.endpoint.Out());
  if (FAILED(r))
    return AudioFailure(options.loopback          ? "there is no sound output"
                        : options.deviceId.empty() ? "there is no microphone"
                                                   : "the microphone is not there",
                        r);
  std::string why;
  if (!OpenCaptureStream(device.endpoint.Get(), options.loopback, options.sampleRate,
                         options.channels, device.stream, why))
    return why;
  const std::string deviceName = EndpointName(device.endpoint.Get());
  {
    std::lock_guard<std::mutex> hold(lock);
    name = deviceName;
  }
  LogLine(std::string(options.loopback ? "The desktop sound: " : "The microphone: ") +
          (deviceName.empty() ? std::string("a device without a name") : "\"" + deviceName + "\"") +
          ", " + device.stream.formatNote);
  // Without it only silence would be missing from the desktop's sound.
  if (options.loopback && !device.PlaySilence())
    LogLine("The desktop sound: no silent stream to keep it flowing; quiet moments will be "
            "missing from it");
  // The first opening makes the reader; later ones only tell it the new format, so the recording's
  // block length and pending samples stay.
  if (!device.reader)
    device.reader = std::make_unique<CaptureReader>(device.stream.format, options.sampleRate,
                                                    options.channels, options.framesPerRead);
  else
    device.reader->ChangeStream(device.stream.format);
  r = device.stream.client->Start();
  if (FAILED(r))
    return AudioFailure(options.loopback ? "the sound output cannot be recorded"
                                         : "the microphone cannot be started",
                        r);
  return std::string();
}

bool CaptureSession::WaitForStart() {
  std::unique_lock<std::mutex> hold(lock);
  wake.wait(hold, [this] { return started || stopping; });
  // Stop wins over Start: if both came before the thread woke, nothing is read.
  return !stopping;
}

bool CaptureSession::Stopping() {
  std::lock_guard<std::mutex> hold(lock);
  return stopping;
}

void CaptureSession::Read(Device& device) {
  Block deliver;
  {
    std::lock_guard<std::mutex> hold(lock);
    // Copied once, so that blocks are delivered without the lock held and the callback may call
    // Stop or Failure.
    deliver = block;
  }
  const char* what = options.loopback ? "The desktop sound" : "The microphone";
  while (!Stopping()) {
    device.FeedSilence();
    HRESULT r = S_OK;
    // Taking the flag also clears it, so one change leads to one reopening, and the old device is
    // not read again. With a chosen device the flag is not looked at.
    if (!(options.deviceId.empty() && defaultChanged.exchange(false))) {
      ClientPackets packets(device.stream.capture.Get());
      r = device.reader->ReadAvailable(packets, deliver);
      zeroFrames = device.reader->ZeroFrames();
      // A microphone kept from the program by the privacy switch gives exact
      // zeros, never an error: said once in the log as soon as it is seen.
      if (!options.loopback && !silenceLogged && ZeroMilliseconds() >= kSilentMicrophoneMs) {
        silenceLogged = true;
        LogLine(SilentMicrophoneNotice(DeviceName()));
      }
      if (SUCCEEDED(r)) {
        Sleep(kPollMs);
        continue;
      }
      // A device of the user's choice that went away is not replaced.
      if (!options.deviceId.empty()) {
        std::lock_guard<std::mutex> hold(lock);
        failure = AudioFailure("the device stopped", r);
      }
    }
    if (options.deviceId.empty()) {
      // The default device changed, or went away (unplugged): the new
      // default takes over, and the time it took is silence.
      const auto before = std::chrono::steady_clock::now();
      const std::string problem = Open(device);
      if (problem.empty()) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - before)
                              .count();
        // Reopening that took 250 ms adds 12000 frames at 48000 Hz, so later sound keeps its time.
        device.reader->PadSilence(took * options.sampleRate / 1000);
        LogLine(std::string(what) + " goes on with the default device, \"" + DeviceName() + "\"" +
                (FAILED(r) ? " (the last one stopped: " + ErrorText(static_cast<DWORD>(r)) + ")" : ""));
        continue;
      }
      std::lock_guard<std::mutex> hold(lock);
      failure = problem;
    }
    LogLine(std::string(what) + " stopped: " + Failure());
    // Set after `failure`, so that the reason is already there for whoever sees the loss.
    lost = true;
    return;
  }
}

}  // namespace win32
}  // namespace platform
