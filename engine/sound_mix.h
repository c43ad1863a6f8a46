// What a recording hears and how two sound streams become one: the stored
// choice of source, the mix of the microphone with the desktop's sound, and
// the drift corrector that keeps the desktop stream in step with the
// microphone, whose buffers pace the movie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

enum class SoundSource { Microphone, Desktop, MicrophoneAndDesktop, None };

// The "AudioSource" preference: "Microphone", "Desktop", "Microphone and
// desktop" or "None"; anything else (missing, misspelt) is the microphone.
SoundSource ParseSoundSource(const std::string& stored);
// The stored text of `source`, as ParseSoundSource reads it back.
const char* StoredSoundSource(SoundSource source);

// Sums two streams of interleaved samples, each at its own gain, through a
// soft limiter: below kMixKnee of full scale a sample passes unchanged, above
// it the curve bends smoothly towards full scale without reaching it, so
// that two loud sources never clip. `desktop` is in [-1, 1].
inline constexpr float kMixKnee = 0.75f;
void MixSoftLimited(const int16_t* microphone, float microphoneGain, const float* desktop,
                    float desktopGain, int16_t* out, size_t samples);

// A queue between a stream that comes at its own pace (the desktop's sound)
// and a clock that takes a fixed number of frames per tick. Its reader
// resamples by linear interpolation with a ratio that follows the queue's
// fill level (a PI controller on its smoothed level), so that a source a
// little fast or slow neither piles up nor runs dry, and the phase runs on
// across blocks so that block edges leave no trace.
class DriftResampler {
 public:
  // `targetFrames`: the fill level the reader keeps (the stream's delay);
  // `capacityFrames`: more than this and the oldest frames are dropped.
  DriftResampler(int sampleRate, int channels, int targetFrames, int capacityFrames);

  // Any thread: appends interleaved 16-bit frames.
  void Push(const int16_t* samples, int frames);
  // The clock's thread: exactly `frames` frames into `out` (interleaved,
  // [-1, 1]); silence until the queue first holds its target, and after it
  // ran dry until it does again.
  void Pull(float* out, int frames);

  // Input frames read per output frame, as last set (1 + the correction).
  double Ratio() const;
  // Input frames read so far, with the fraction between two of them.
  double ConsumedFrames() const;
  // What the queue holds now, in seconds: the stream's delay behind the clock.
  double QueuedSeconds() const;
  int64_t Underruns() const;
  int64_t Overflows() const;

  // Largest correction, in either direction: 1%, well beyond the drift of
  // two sound cards' crystals, small enough not to be heard.
  static constexpr double kMaxCorrection = 0.01;

 private:
  float Sample(size_t frame, int channel) const;
  void Correct(int frames);
  void Drop(size_t frames);

  const int rate;
  const int channels;
  const size_t target;
  const size_t capacity;

  mutable std::mutex lock;
  std::vector<float> ring;  // capacity frames
  size_t head = 0;          // oldest frame
  size_t count = 0;         // frames queued
  double phase = 0;         // between frame head and head + 1
  bool primed = false;
  double smoothedError = 0;  // seconds
  double integral = 0;       // second-seconds
  double step = 1;
  double consumed = 0;
  int64_t underruns = 0;
  int64_t overflows = 0;
};
