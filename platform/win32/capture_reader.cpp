/*
 * Drains a capture client packet by packet and queues the converted samples until they fill whole
 * blocks. ReadAvailable runs the loop: Append maps channels, resamples and rounds into `pending`,
 * then Deliver hands out what is complete and keeps the rest for the next packet. Silence for lost
 * frames or a device change joins the same queue, so it stays in its place in time. Nothing here
 * locks, so calls on one reader must not overlap.
 */
#include "platform/win32/capture_reader.h"

#include <audioclient.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace win32 {

CaptureReader::CaptureReader(const StreamFormat& stream, int sampleRate, int channels,
                             int framesPerBlock)
    : stream(stream),
      sampleRate(sampleRate),
      channels(std::max(1, channels)),
      framesPerBlock(std::max(1, framesPerBlock)),
      step(static_cast<double>(std::max(1, stream.sampleRate)) / std::max(1, sampleRate)) {
  // `this->` picks the members, which are at least 1; the plain names are the unchecked
  // parameters.
  pending.reserve(static_cast<size_t>(this->framesPerBlock) * this->channels * 2);
}

HRESULT CaptureReader::ReadAvailable(PacketSource& source, const Block& block) {
  UINT32 packet = 0;
  HRESULT result = source.NextPacketSize(&packet);
  while (SUCCEEDED(result) && packet > 0) {
    BYTE* data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    UINT64 position = 0;
    result = source.GetBuffer(&data, &frames, &flags, &position);
    // AUDCLNT_S_BUFFER_EMPTY is a success code, so it needs its own test; the return below turns
    // it into S_OK.
    if (FAILED(result) || result == AUDCLNT_S_BUFFER_EMPTY) break;
    // Frames the device lost: silence in their place, as long as they lasted.
    if (havePosition && (flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) && position > nextPosition) {
      // At 48000 Hz up to 96000 lost frames are filled; a larger jump adds nothing, and counting
      // goes on from the new position.
      const UINT64 gap = position - nextPosition;
      if (gap <= static_cast<UINT64>(stream.sampleRate) * kLongestFilledGapMs / 1000)
        AppendSilence(static_cast<int64_t>(gap));
    }
    // Copies the samples into `pending` before ReleaseBuffer, after which `data` may no longer be
    // read.
    Append(data, frames, (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0 || !data);
    nextPosition = position + frames;
    havePosition = true;
    result = source.ReleaseBuffer(frames);
    if (FAILED(result)) break;
    Deliver(block);
    result = source.NextPacketSize(&packet);
  }
  return FAILED(result) ? result : S_OK;
}

void CaptureReader::Append(const BYTE* data, UINT32 frames, bool silent) {
  const int from = std::max(1, stream.channels);
  std::vector<float> current(static_cast<size_t>(channels), 0.0f);
  for (UINT32 f = 0; f < frames; ++f) {
    // The stream's frame in the recording's channels: a mono input on
    // every channel, a wider one by its first channels (front left, right).
    for (int c = 0; c < channels; ++c) {
      // For a stereo recording, a mono stream gives channel 0 twice, and a six-channel one gives
      // channels 0 and 1.
      const int source = std::min(c, from - 1);
      float value = 0.0f;
      if (!silent) {
        const size_t at = static_cast<size_t>(f) * from + source;
        if (stream.floatSamples) {
          std::memcpy(&value, data + at * 4, 4);
        } else {
          int16_t sample;
          std::memcpy(&sample, data + at * 2, 2);
          value = sample / 32768.0f;
        }
      }
      current[static_cast<size_t>(c)] = value;
    }
    auto emit = [this](const std::vector<float>& frame) {
      bool zero = true;
      for (float value : frame) {
        // The zero test looks at the rounded sample, so float noise too small for 16 bits still
        // counts as silence; one non-zero channel ends the run.
        const long sample = std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
        pending.push_back(static_cast<int16_t>(sample));
        zero = zero && sample == 0;
      }
      zeroRun = zero ? zeroRun + 1 : 0;
    };
    if (stream.sampleRate == sampleRate) {
      emit(current);
      continue;
    }
    // Linear interpolation between the last two stream frames.
    if (previous.empty()) {
      previous = current;
      continue;
    }
    std::vector<float> between(static_cast<size_t>(channels));
    // From 44100 to 48000 Hz the step is 0.91875: the first pair yields frames at 0 and 0.91875,
    // and the phase, now 1.8375, enters the next pair as 0.8375. When the stream is the faster
    // one, some pairs yield no frame.
    while (phase <= 1.0) {
      for (int c = 0; c < channels; ++c)
        between[static_cast<size_t>(c)] =
            previous[static_cast<size_t>(c)] +
            static_cast<float>(phase) *
                (current[static_cast<size_t>(c)] - previous[static_cast<size_t>(c)]);
      emit(between);
      phase += step;
    }
    phase -= 1.0;
    previous = current;
  }
}

void CaptureReader::AppendSilence(int64_t streamFrames) {
  // Converts to the recording's frames: 480 lost at 48000 Hz become 441 at 44100 Hz.
  PadSilence(streamFrames * sampleRate / std::max(1, stream.sampleRate));
}

void CaptureReader::PadSilence(int64_t frames) {
  if (frames <= 0) return;
  // Only queued here; it goes out with the next Deliver, after a packet has been read.
  pending.insert(pending.end(), static_cast<size_t>(frames) * channels, 0);
  padded += frames;
}

void CaptureReader::ChangeStream(const StreamFormat& format) {
  stream = format;
  step = static_cast<double>(std::max(1, stream.sampleRate)) / std::max(1, sampleRate);
  // Starts interpolation afresh, so that no frame is blended from two devices and the new device's
  // positions are not taken for a gap.
  phase = 0.0;
  previous.clear();
  havePosition = false;
}

void CaptureReader::Deliver(const Block& block) {
  const size_t samplesPerBlock = static_cast<size_t>(framesPerBlock) * channels;
  size_t used = 0;
  // Samples are used up even when `block` is empty, so `pending` does not grow without a receiver.
  for (; pending.size() - used >= samplesPerBlock; used += samplesPerBlock)
    if (block) block(pending.data() + used, framesPerBlock);
  pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(used));
}

}  // namespace win32
}  // namespace platform
