// How loud a take's sound is, for the tray's sound line and the warning
// about a silent microphone: measured on the clock's thread from each tick's
// samples (one pass, nothing allocated) and read by any thread.
#pragma once

#include <atomic>
#include <cstdint>

// The loudest sample of interleaved 16-bit samples, 0 to 32768.
int PeakOf(const int16_t* samples, int count);

// A peak at or below this is silence: about -60 dB of full scale, below the
// noise of any microphone that is connected and not muted.
inline constexpr int kSilentPeak = 32;

// Decibels of full scale of a peak (0 dB at 32768); -96 for silence.
double PeakDecibels(int peak);

class SoundLevelMeter {
 public:
  // Before the clock starts.
  void Reset();
  // Clock thread: one tick's interleaved samples, `frameCount` frames of
  // `channels` samples at `sampleRate`.
  void Add(const int16_t* samples, int frameCount, int channels, int sampleRate);
  // Any thread: the loudest sample of the last half second or so.
  int RecentPeak() const { return recentPeak.load(std::memory_order_relaxed); }
  // Any thread: the take has lasted `seconds` and was silent all along them.
  bool SilentFromStart(double seconds) const;

 private:
  // Clock thread only: the window being measured.
  int windowPeak = 0;
  int windowFrames = 0;
  std::atomic<int> recentPeak{0};
  std::atomic<int64_t> framesHeard{0};
  // Frames heard before the first sound that was not silence; -1: none yet.
  std::atomic<int64_t> firstSoundAt{-1};
  std::atomic<int> rate{44100};
};
