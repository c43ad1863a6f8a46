// What the microphone and the desktop's sound share on Windows: shared-mode
// WASAPI capture streams (of an input, or the loopback of an output), the
// endpoints' ids and friendly names, and a watch on the default devices.
// COM must be initialised on the calling thread.
#pragma once

#include "platform/win32/capture_reader.h"
#include "platform/win32/handles.h"

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {
namespace win32 {

struct CaptureStream {
  ComPtr<IAudioClient> client;
  ComPtr<IAudioCaptureClient> capture;
  StreamFormat format;
  // How the stream's format came about, for the log: the recording's own
  // (the engine converts), or the device's mix format (converted here).
  std::string formatNote;
};

// An initialised, not yet started shared-mode capture of
// `device` (`loopback`: what that output plays), asked for 16-bit PCM at
// `sampleRate` with `channels`, which the audio engine converts to; where
// that is refused (AUDCLNT_E_UNSUPPORTED_FORMAT, or a system that cannot
// convert), in the device's mix format (32-bit float). False, with the
// reason in `why`, when neither can be had.
bool OpenCaptureStream(IMMDevice* device, bool loopback, int sampleRate, int channels,
                       CaptureStream& stream, std::string& why);

// The endpoint's id, and its friendly name ("Microphone (Realtek High
// Definition Audio)"); empty when it has none.
std::string EndpointId(IMMDevice* device);
std::string EndpointName(IMMDevice* device);

// `what`: the reason, for the user: the audio client's codes as sentences;
// access denied names the privacy switch (a microphone the user's settings
// keep from desktop programs).
std::string AudioFailure(const char* what, HRESULT result);

// The privacy setting a refused or silent microphone is about, as Windows
// names it.
extern const char kMicrophonePrivacySwitch[];

// What the user is told of a microphone that gives nothing but exact zeros.
std::string SilentMicrophoneNotice(const std::string& name);
// How long exact zeros last before the privacy switch is suspected.
constexpr int64_t kSilentMicrophoneMs = 3000;

// Sets `changed` whenever the default device of `flow` (eRender: what
// plays; eCapture: the default input) changes. Registered while it lives.
class DefaultDeviceWatch {
 public:
  DefaultDeviceWatch(IMMDeviceEnumerator* devices, EDataFlow flow, std::atomic<bool>& changed);
  ~DefaultDeviceWatch();
  DefaultDeviceWatch(const DefaultDeviceWatch&) = delete;
  DefaultDeviceWatch& operator=(const DefaultDeviceWatch&) = delete;

 private:
  class Client;
  IMMDeviceEnumerator* devices;
  Client* client = nullptr;
};

}  // namespace win32
}  // namespace platform
