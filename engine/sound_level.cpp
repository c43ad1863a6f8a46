/*
 * Reduces each block of samples to its peak, from which Add keeps the loudest value per
 * half-second window and the position of the first sound above silence. Readers load the results
 * from atomics. These are relaxed, so a reader may see one value updated before another.
 */
#include "engine/sound_level.h"

#include <cmath>
#include <cstdlib>

int PeakOf(const int16_t* samples, int count) {
  int peak = 0;
  for (int i = 0; i < count; ++i) {
    const int magnitude = std::abs(int(samples[i]));
    if (magnitude > peak) peak = magnitude;
  }
  return peak;
}

double PeakDecibels(int peak) {
  if (peak <= 0) return -96.0;
  return 20.0 * std::log10(peak / 32768.0);
}

void SoundLevelMeter::Reset() {
  windowPeak = windowFrames = 0;
  recentPeak = 0;
  framesHeard = 0;
  firstSoundAt = -1;
}

void SoundLevelMeter::Add(const int16_t* samples, int frameCount, int channels, int sampleRate) {
  if (!samples || frameCount <= 0 || channels <= 0 || sampleRate <= 0) return;
  rate.store(sampleRate, std::memory_order_relaxed);
  const int peak = PeakOf(samples, frameCount * channels);
  const int64_t before = framesHeard.load(std::memory_order_relaxed);
  // The mark is the frame count before this block, so a sound anywhere in it dates from the
  // block's first frame.
  if (peak > kSilentPeak && firstSoundAt.load(std::memory_order_relaxed) < 0)
    firstSoundAt.store(before, std::memory_order_relaxed);
  framesHeard.store(before + frameCount, std::memory_order_relaxed);
  if (peak > windowPeak) windowPeak = peak;
  windowFrames += frameCount;
  // Published every half second: a tooltip read now and then still shows a
  // short sound that came between two reads.
  if (windowFrames >= sampleRate / 2) {
    recentPeak.store(windowPeak, std::memory_order_relaxed);
    windowPeak = windowFrames = 0;
  }
}

// At 44100 Hz, 3 seconds need 132300 frames: with fewer heard the answer is false, and a first
// sound at frame 132300 or later still counts as silence.
bool SoundLevelMeter::SilentFromStart(double seconds) const {
  const int64_t needed = static_cast<int64_t>(seconds * rate.load(std::memory_order_relaxed));
  if (framesHeard.load(std::memory_order_relaxed) < needed) return false;
  const int64_t sound = firstSoundAt.load(std::memory_order_relaxed);
  return sound < 0 || sound >= needed;
}
