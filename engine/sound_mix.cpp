#include "engine/sound_mix.h"

#include <algorithm>
#include <cmath>

namespace {
struct NamedSource {
  SoundSource source;
  const char* stored;
};
constexpr NamedSource kSources[] = {
    {SoundSource::Microphone, "Microphone"},
    {SoundSource::Desktop, "Desktop"},
    {SoundSource::MicrophoneAndDesktop, "Microphone and desktop"},
    {SoundSource::None, "None"},
};

// The controller, in seconds of fill error: the proportional gain sets how
// fast a drift is caught (a 0.5% drift stays within a few ms), the
// integral one (a quarter of its square: critically damped) removes the
// remaining offset, and the smoothing hides the saw-tooth that blocks of
// the source leave in the fill level.
constexpr double kProportional = 0.2;
constexpr double kIntegral = kProportional * kProportional / 4;
constexpr double kSmoothingSeconds = 2.0;

float SoftLimit(float x) {
  const float magnitude = std::fabs(x);
  if (magnitude <= kMixKnee) return x;
  const float room = 1.0f - kMixKnee;
  // u / (1 + u): as steep as the straight part at the knee, and still
  // rising well beyond twice full scale, where tanh would be flat already.
  const float over = (magnitude - kMixKnee) / room;
  const float bent = kMixKnee + room * over / (1.0f + over);
  return std::copysign(bent, x);
}
}  // namespace

SoundSource ParseSoundSource(const std::string& stored) {
  for (const NamedSource& named : kSources)
    if (stored == named.stored) return named.source;
  return SoundSource::Microphone;
}

const char* StoredSoundSource(SoundSource source) {
  for (const NamedSource& named : kSources)
    if (named.source == source) return named.stored;
  return kSources[0].stored;
}

void MixSoftLimited(const int16_t* microphone, float microphoneGain, const float* desktop,
                    float desktopGain, int16_t* out, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    const float sum = microphone[i] / 32768.0f * microphoneGain + desktop[i] * desktopGain;
    out[i] = static_cast<int16_t>(std::lround(SoftLimit(sum) * 32767.0f));
  }
}

DriftResampler::DriftResampler(int sampleRate, int channelCount, int targetFrames,
                               int capacityFrames)
    : rate(sampleRate),
      channels(channelCount),
      target(static_cast<size_t>(std::max(2, targetFrames))),
      capacity(static_cast<size_t>(std::max(capacityFrames, 2 * std::max(2, targetFrames)))),
      ring(capacity * static_cast<size_t>(channelCount)) {}

float DriftResampler::Sample(size_t frame, int channel) const {
  return ring[((head + frame) % capacity) * channels + channel];
}

void DriftResampler::Drop(size_t frames) {
  head = (head + frames) % capacity;
  count -= frames;
}

void DriftResampler::Push(const int16_t* samples, int frames) {
  std::lock_guard<std::mutex> hold(lock);
  for (int f = 0; f < frames; ++f) {
    if (count == capacity) {
      // The reader stopped reading: the oldest sound goes.
      Drop(1);
      phase = 0;
      ++overflows;
    }
    const size_t slot = ((head + count) % capacity) * channels;
    for (int c = 0; c < channels; ++c) ring[slot + c] = samples[f * channels + c] / 32768.0f;
    ++count;
  }
}

void DriftResampler::Correct(int frames) {
  const double dt = static_cast<double>(frames) / rate;
  const double error = (static_cast<double>(count) - phase - static_cast<double>(target)) / rate;
  smoothedError += (error - smoothedError) * std::min(1.0, dt / kSmoothingSeconds);
  // The integral alone may not ask for more than the largest correction.
  const double integralLimit = kMaxCorrection / kIntegral;
  integral = std::clamp(integral + smoothedError * dt, -integralLimit, integralLimit);
  const double correction = kProportional * smoothedError + kIntegral * integral;
  step = 1.0 + std::clamp(correction, -kMaxCorrection, kMaxCorrection);
}

void DriftResampler::Pull(float* out, int frames) {
  std::lock_guard<std::mutex> hold(lock);
  int done = 0;
  if (!primed && count >= target) {
    // Start from the target itself, so that the stream's delay does not
    // depend on where between two ticks the queue filled.
    const size_t excess = count - target;
    Drop(excess);
    consumed += static_cast<double>(excess);
    primed = true;
  }
  if (primed) {
    Correct(frames);
    for (; done < frames; ++done) {
      if (count < 2) {
        // Ran dry: silence until the queue holds its target again.
        ++underruns;
        primed = false;
        phase = 0;
        break;
      }
      for (int c = 0; c < channels; ++c) {
        const float a = Sample(0, c);
        const float b = Sample(1, c);
        out[done * channels + c] = a + (b - a) * static_cast<float>(phase);
      }
      phase += step;
      consumed += step;
      const size_t whole = static_cast<size_t>(phase);
      if (whole > 0) {
        Drop(std::min(whole, count));
        phase -= static_cast<double>(whole);
      }
    }
  }
  std::fill(out + static_cast<size_t>(done) * channels,
            out + static_cast<size_t>(frames) * channels, 0.0f);
}

double DriftResampler::Ratio() const {
  std::lock_guard<std::mutex> hold(lock);
  return step;
}

double DriftResampler::ConsumedFrames() const {
  std::lock_guard<std::mutex> hold(lock);
  return consumed;
}

double DriftResampler::QueuedSeconds() const {
  std::lock_guard<std::mutex> hold(lock);
  return (static_cast<double>(count) - phase) / rate;
}

int64_t DriftResampler::Underruns() const {
  std::lock_guard<std::mutex> hold(lock);
  return underruns;
}

int64_t DriftResampler::Overflows() const {
  std::lock_guard<std::mutex> hold(lock);
  return overflows;
}
