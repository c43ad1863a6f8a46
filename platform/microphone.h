// The sound inputs, where the platform reaches them itself rather than
// through PortAudio: on Windows the audio client in shared mode (whole
// names, WASAPI's latency, the privacy switch's silence noticed). On Linux
// Available() is false and the recording opens its input through PortAudio
// as before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct SoundInput {
  std::string id;    // the system's id of the endpoint
  std::string name;  // its friendly name, whole
  bool isDefault = false;
};

// The input a stored choice names ("AudioDevice": a name as an earlier
// version listed it, or an id): the same id, the same name (also in
// another case of letters), or a name cut short as the old Windows
// multimedia functions cut them (31 characters) that begins the input's
// whole name. Null when none is.
const SoundInput* FindSoundInput(const std::vector<SoundInput>& inputs, const std::string& stored);

class Microphone {
 public:
  // Runs on the reading thread, once per `framesPerRead` frames.
  using Block = std::function<void(const int16_t* samples, int frames)>;

  // Whether the inputs come through here on this platform.
  static bool Available();
  // The inputs there are now, the default one marked.
  static std::vector<SoundInput> Inputs();
  // Opens the input `stored` names (empty, or none there: the default
  // input, followed when the user picks another), reading blocks of
  // `framesPerRead` interleaved 16-bit frames at `sampleRate` with
  // `channels`. Null, with the reason in `why`, when it cannot.
  static std::unique_ptr<Microphone> Open(const std::string& stored, int sampleRate, int channels,
                                          int framesPerRead, std::string* why);

  virtual ~Microphone() = default;
  virtual void Start(Block block) = 0;
  // No block runs once this returns.
  virtual void Stop() = 0;
  // Any thread: true once the input broke; the reason in Failure().
  virtual bool Lost() const = 0;
  virtual std::string Failure() const = 0;
  // Any thread: after several seconds of nothing but exact zeros (what
  // Windows gives a program its privacy settings keep from the microphone,
  // instead of an error), what the user should be told, naming the
  // setting; empty otherwise.
  virtual std::string SilenceNotice() const = 0;
  // The input's name, as the user's settings show it.
  virtual std::string Name() const = 0;
};

}  // namespace platform
