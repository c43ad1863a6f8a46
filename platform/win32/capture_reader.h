// What a WASAPI capture stream (a microphone, or the loopback of an
// output) hands over, made into the recording's sound: interleaved 16-bit
// frames at the recording's rate and channel count, in blocks of a fixed
// length. The stream's own format may be that already (16-bit PCM, which
// the audio engine converts to when it can) or the engine's mix format
// (32-bit float at the device's rate and channel count, where a 16-bit
// stream is refused). A gap the stream reports (a discontinuity: frames the
// device lost) is filled with silence from the device's own position, so
// that the sound keeps its time. Nothing here needs a device: the tests
// drive it with a fake capture client.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace win32 {

// The part of IAudioCaptureClient the reader needs.
class PacketSource {
 public:
  virtual ~PacketSource() = default;
  virtual HRESULT NextPacketSize(UINT32* frames) = 0;
  virtual HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* devicePosition) = 0;
  virtual HRESULT ReleaseBuffer(UINT32 frames) = 0;
};

// The stream's format.
struct StreamFormat {
  int sampleRate = 44100;
  int channels = 2;
  bool floatSamples = false;  // 32-bit float, else 16-bit integers
};

class CaptureReader {
 public:
  using Block = std::function<void(const int16_t* samples, int frames)>;

  // Delivers blocks of `framesPerBlock` frames at `sampleRate` with
  // `channels` channels, from a stream of `stream`'s format.
  CaptureReader(const StreamFormat& stream, int sampleRate, int channels, int framesPerBlock);

  // Takes every packet `source` has now, delivering each block as it
  // fills. The failure (0: none) as the capture client gave it.
  HRESULT ReadAvailable(PacketSource& source, const Block& block);

  // The stream now comes from another device, in `format`: what is pending
  // stays, the device's positions begin afresh.
  void ChangeStream(const StreamFormat& format);
  // `frames` of silence (in the recording's frames) for a time nothing
  // could be read (the change to another device).
  void PadSilence(int64_t frames);

  // Frames of silence put in for the stream's gaps so far.
  int64_t PaddedFrames() const { return padded; }
  // How long (in the recording's frames) the sound has been exact zeros up
  // to now: a microphone that Windows' privacy settings keep from the
  // program delivers such silence, never an error.
  int64_t ZeroFrames() const { return zeroRun; }

 private:
  void Append(const BYTE* data, UINT32 frames, bool silent);
  void AppendSilence(int64_t streamFrames);
  void Deliver(const Block& block);

  StreamFormat stream;
  const int sampleRate, channels, framesPerBlock;
  bool havePosition = false;
  UINT64 nextPosition = 0;  // the device position the next packet should have
  // Resampling, where the stream's rate is not the recording's: the
  // position between the last two stream frames, in stream frames.
  double step;
  double phase = 0.0;
  std::vector<float> previous;  // the last stream frame, per recording channel
  std::vector<int16_t> pending;
  int64_t padded = 0;
  int64_t zeroRun = 0;
};

// The longest gap a discontinuity is filled for; a larger one (a device
// position that jumped) is taken as a new beginning.
constexpr int64_t kLongestFilledGapMs = 2000;

}  // namespace win32
}  // namespace platform
