/*
 * Opens shared-mode capture from a microphone or, through loopback, from what an output plays,
 * reads a device's id and name, and watches for a new default device. OpenCaptureStream asks for
 * 16-bit samples in the recording's format first and falls back to the device's mix format;
 * stream.format says which one the samples arrive in. The stream is left initialized but not
 * started. The watch works apart from that: a callback on a system thread sets an atomic flag that
 * its owner passed in.
 */
#include "platform/win32/wasapi_stream.h"

#include "platform/win32/text.h"

#include <mmreg.h>
#include <propsys.h>

namespace platform {
namespace win32 {

namespace {

// The audio engine's buffer: 200 ms, read every 10 ms.
constexpr REFERENCE_TIME kBufferDuration = 2000000;

// PKEY_Device_FriendlyName, spelt out here rather than taken from a GUID
// library.
const PROPERTYKEY kFriendlyName = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// What a mix format holds: 32-bit float, or 16-bit integers; false for any
// other (24-bit or 32-bit integers), which nothing here reads.
bool ReadableMix(const WAVEFORMATEX* mix, StreamFormat& format) {
  WORD tag = mix->wFormatTag;
  // An extensible format keeps its real tag in the first field of SubFormat, 3 for float and 1 for
  // PCM. The 22 bytes are what that structure adds to WAVEFORMATEX, so a smaller cbSize means
  // SubFormat is not there to read.
  if (tag == WAVE_FORMAT_EXTENSIBLE && mix->cbSize >= 22)
    tag = static_cast<WORD>(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mix)->SubFormat.Data1);
  format.sampleRate = static_cast<int>(mix->nSamplesPerSec);
  format.channels = mix->nChannels;
  if (tag == WAVE_FORMAT_IEEE_FLOAT && mix->wBitsPerSample == 32) {
    format.floatSamples = true;
    return true;
  }
  if (tag == WAVE_FORMAT_PCM && mix->wBitsPerSample == 16) {
    format.floatSamples = false;
    return true;
  }
  return false;
}

HRESULT Activate(IMMDevice* device, ComPtr<IAudioClient>& client) {
  return device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.OutVoid());
}

}  // namespace

const char kMicrophonePrivacySwitch[] =
    "Settings > Privacy & security > Microphone > \"Let desktop apps access your microphone\"";

std::string SilentMicrophoneNotice(const std::string& name) {
  // Without a name the sentence closes up to "The microphone gives nothing but silence", with no
  // empty quotes.
  return "The microphone " + (name.empty() ? std::string() : "\"" + name + "\" ") +
         "gives nothing but silence: Windows may be keeping it from this program (" +
         kMicrophonePrivacySwitch + "), or it is muted";
}

std::string AudioFailure(const char* what, HRESULT result) {
  if (result == E_ACCESSDENIED)
    return std::string(what) + ": Windows does not let this program use it (" +
           kMicrophonePrivacySwitch + ")";
  return std::string(what) + ": " + ErrorText(static_cast<DWORD>(result));
}

// On false, why holds a sentence for the user, and stream may be partly filled: its client can be
// set although it cannot be used.
bool OpenCaptureStream(IMMDevice* device, bool loopback, int sampleRate, int channels,
                       CaptureStream& stream, std::string& why) {
  const char* what = loopback ? "the sound output cannot be recorded" : "the microphone cannot be opened";
  const DWORD kind = loopback ? AUDCLNT_STREAMFLAGS_LOOPBACK : 0;
  HRESULT r = Activate(device, stream.client);
  if (FAILED(r)) {
    why = AudioFailure(what, r);
    return false;
  }
  WAVEFORMATEX wanted{};
  wanted.wFormatTag = WAVE_FORMAT_PCM;
  wanted.nChannels = static_cast<WORD>(channels);
  wanted.nSamplesPerSec = static_cast<DWORD>(sampleRate);
  wanted.wBitsPerSample = 16;
  // Bytes for one sample of every channel. Stereo gives 4, and at 48000 Hz the next line gives
  // 192000 bytes a second; Windows expects these fields to agree with each other.
  wanted.nBlockAlign = static_cast<WORD>(channels * 2);
  wanted.nAvgBytesPerSec = wanted.nSamplesPerSec * wanted.nBlockAlign;
  // The engine converts its mix to the recording's format where it can.
  r = stream.client->Initialize(
      AUDCLNT_SHAREMODE_SHARED,
      kind | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY,
      kBufferDuration, 0, &wanted, nullptr);
  if (SUCCEEDED(r)) {
    // Windows delivers what was asked for, so the format is the caller's own, with integer
    // samples.
    stream.format = StreamFormat{sampleRate, channels, false};
    stream.formatNote = "16-bit at " + std::to_string(sampleRate) + " Hz, converted by Windows";
  } else if (r == AUDCLNT_E_UNSUPPORTED_FORMAT || r == E_INVALIDARG) {
    // The device's own mix (32-bit float at its rate), converted here. A
    // client whose Initialize failed is not asked again: a fresh one is.
    stream.client.Reset();
    r = Activate(device, stream.client);
    WAVEFORMATEX* mix = nullptr;
    if (SUCCEEDED(r)) r = stream.client->GetMixFormat(&mix);
    if (FAILED(r)) {
      why = AudioFailure(what, r);
      return false;
    }
    const bool readable = ReadableMix(mix, stream.format);
    // The mix goes back unchanged, without the conversion flags, since the engine already runs in
    // this format. The result stays in r for the checks after both attempts.
    if (readable)
      r = stream.client->Initialize(AUDCLNT_SHAREMODE_SHARED, kind, kBufferDuration, 0, mix, nullptr);
    // Freed before the check so that both ways out release it; ReadableMix has already copied what
    // is needed.
    CoTaskMemFree(mix);
    if (!readable) {
      why = std::string(what) + ": its sound format is neither 16-bit nor float";
      return false;
    }
    stream.formatNote = std::string(stream.format.floatSamples ? "float" : "16-bit") + " at " +
                        std::to_string(stream.format.sampleRate) + " Hz with " +
                        std::to_string(stream.format.channels) +
                        " channels, the device's own (16-bit was refused), converted here";
  }
  // Reached after either attempt, so a loopback refusal gets this sentence whichever format was
  // asked for.
  if (loopback && r == AUDCLNT_E_WRONG_ENDPOINT_TYPE) {
    why = std::string(what) + ": this system's audio cannot record what an output plays (it has "
                              "no loopback capture)";
    return false;
  }
  if (FAILED(r)) {
    why = AudioFailure(what, r);
    return false;
  }
  // The capture service exists only on an initialized client, so this has to come after a
  // successful Initialize.
  r = stream.client->GetService(__uuidof(IAudioCaptureClient), stream.capture.OutVoid());
  if (FAILED(r)) {
    why = AudioFailure(what, r);
    return false;
  }
  return true;
}

std::string EndpointId(IMMDevice* device) {
  LPWSTR id = nullptr;
  std::string text;
  if (SUCCEEDED(device->GetId(&id)) && id) text = Utf8(id);
  // Utf8 has made its own copy by now. An id that could not be read leaves the text empty.
  CoTaskMemFree(id);
  return text;
}

std::string EndpointName(IMMDevice* device) {
  ComPtr<IPropertyStore> properties;
  if (FAILED(device->OpenPropertyStore(STGM_READ, properties.Out()))) return std::string();
  PROPVARIANT value;
  PropVariantInit(&value);
  std::string name;
  // The type is checked before pwszVal is read, because the value is a union and another type
  // would keep something else there. A device without a readable name gives an empty string.
  if (SUCCEEDED(properties->GetValue(kFriendlyName, &value)) && value.vt == VT_LPWSTR &&
      value.pwszVal)
    name = Utf8(value.pwszVal);
  PropVariantClear(&value);
  return name;
}

// The COM object that Windows calls about device changes. It deletes itself when its count reaches
// 0, so it is created with new and let go through Release. The flag is held by reference and must
// outlive the registration.
class DefaultDeviceWatch::Client final : public IMMNotificationClient {
 public:
  Client(EDataFlow flow, std::atomic<bool>& changed) : flow(flow), changed(changed) {}
  virtual ~Client() = default;

  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because no member may be read after the delete.
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
      *out = static_cast<IMMNotificationClient*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The system's own thread: only the flag is set here.
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow changedFlow, ERole role,
                                                   LPCWSTR) override {
    // Windows reports a new default once for each role, so one change can bring several calls;
    // only the console role of the watched direction counts. The flag is only set here, so
    // clearing it is up to its owner.
    if (changedFlow == flow && role == eConsole) changed = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override {
    return S_OK;
  }

 private:
  // Starts at 1 for the creator, DefaultDeviceWatch, which gives that reference back with Release.
  std::atomic<ULONG> references{1};
  const EDataFlow flow;
  std::atomic<bool>& changed;
};

DefaultDeviceWatch::DefaultDeviceWatch(IMMDeviceEnumerator* devices, EDataFlow flow,
                                       std::atomic<bool>& changed)
    : devices(devices), client(new Client(flow, changed)) {
  if (!devices || FAILED(devices->RegisterEndpointNotificationCallback(client))) {
    // Without a registration this drops the only reference and deletes the client; the null
    // pointer then tells the destructor that there is nothing to undo.
    client->Release();
    client = nullptr;
  }
}

DefaultDeviceWatch::~DefaultDeviceWatch() {
  if (!client) return;
  // Unregistering comes before Release, since until then the system may still call the client.
  devices->UnregisterEndpointNotificationCallback(client);
  client->Release();
}

}  // namespace win32
}  // namespace platform
