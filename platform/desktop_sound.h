// What the speakers play, as a recording hears it: a stream of interleaved
// 16-bit frames read on a thread of its own. On Linux, the monitor of the
// sound server's default output (PulseAudio, or PipeWire's pulse server):
// the sound cards' own inputs cannot reach it. On Windows, WASAPI's loopback
// capture of the default output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class DesktopSound {
 public:
  // Runs on the reading thread, once per read of `framesPerRead` frames.
  using Block = std::function<void(const int16_t* samples, int frames)>;

  // Connects to the desktop's sound; nullptr, with the reason in `why`,
  // when there is none to be had (no sound server, no output).
  static std::unique_ptr<DesktopSound> Open(int sampleRate, int channels, int framesPerRead,
                                            std::string* why);

  virtual ~DesktopSound() = default;
  // Starts reading; once only.
  virtual void Start(Block block) = 0;
  // Stops reading: no block runs once this returns.
  virtual void Stop() = 0;
  // Any thread: true once the stream broke (the sound server went away);
  // the reason is then in Failure(), and no block comes any more.
  virtual bool Lost() const = 0;
  virtual std::string Failure() const = 0;
};

}  // namespace platform
