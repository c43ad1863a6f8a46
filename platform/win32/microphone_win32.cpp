// The microphone on Windows: the endpoints of the multimedia device API,
// their whole friendly names, and shared-mode WASAPI capture of one
// (capture_session.cpp). A microphone that Windows' privacy settings keep
// from desktop programs is refused (access denied) or, on some systems,
// delivers exact zeros: either way the user is told which switch it is.
#include "platform/microphone.h"

#include "platform/log.h"
#include "platform/win32/capture_session.h"
#include "platform/win32/handles.h"
#include "platform/win32/wasapi_stream.h"

namespace platform {
namespace {

class WasapiMicrophone : public Microphone {
 public:
  explicit WasapiMicrophone(win32::CaptureSession::Options options) : session(std::move(options)) {}

  std::string Connect() { return session.Connect(); }
  void Start(Block onBlock) override { session.Start(std::move(onBlock)); }
  void Stop() override { session.Stop(); }
  bool Lost() const override { return session.Lost(); }
  std::string Failure() const override { return session.Failure(); }
  std::string Name() const override { return session.DeviceName(); }

  std::string SilenceNotice() const override {
    if (session.ZeroMilliseconds() < win32::kSilentMicrophoneMs) return std::string();
    return win32::SilentMicrophoneNotice(Name());
  }

 private:
  win32::CaptureSession session;
};

// COM for a call from any thread: the toolkit's own apartment where there
// is one.
class ComScope {
 public:
  ComScope() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result;
};

}  // namespace

bool Microphone::Available() { return true; }

std::vector<SoundInput> Microphone::Inputs() {
  ComScope com;
  std::vector<SoundInput> inputs;
  win32::ComPtr<IMMDeviceEnumerator> devices;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                              __uuidof(IMMDeviceEnumerator), devices.OutVoid())))
    return inputs;
  std::string defaultId;
  win32::ComPtr<IMMDevice> standard;
  if (SUCCEEDED(devices->GetDefaultAudioEndpoint(eCapture, eConsole, standard.Out())))
    defaultId = win32::EndpointId(standard.Get());
  win32::ComPtr<IMMDeviceCollection> all;
  UINT count = 0;
  if (FAILED(devices->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, all.Out())) ||
      FAILED(all->GetCount(&count)))
    return inputs;
  for (UINT i = 0; i < count; ++i) {
    win32::ComPtr<IMMDevice> device;
    if (FAILED(all->Item(i, device.Out()))) continue;
    SoundInput input;
    input.id = win32::EndpointId(device.Get());
    input.name = win32::EndpointName(device.Get());
    if (input.name.empty()) input.name = input.id;
    input.isDefault = !defaultId.empty() && input.id == defaultId;
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::unique_ptr<Microphone> Microphone::Open(const std::string& stored, int sampleRate,
                                             int channels, int framesPerRead, std::string* why) {
  win32::CaptureSession::Options options;
  options.sampleRate = sampleRate;
  options.channels = channels;
  options.framesPerRead = framesPerRead;
  if (!stored.empty()) {
    const std::vector<SoundInput> inputs = Inputs();
    if (const SoundInput* input = FindSoundInput(inputs, stored))
      options.deviceId = input->id;
    else
      // Unplugged since it was chosen: the default input stands in.
      LogLine("The microphone \"" + stored + "\" is not there; the default input is used.");
  }
  auto microphone = std::make_unique<WasapiMicrophone>(options);
  const std::string problem = microphone->Connect();
  if (problem.empty()) return microphone;
  if (why) *why = problem;
  LogLine("The microphone cannot be opened: " + problem);
  return nullptr;
}

}  // namespace platform
