// The desktop's sound on Windows: WASAPI's loopback capture of the default
// output (capture_session.cpp), converted to the recording's format by the
// audio engine, or here from the output's own mix format where the engine
// refuses 16-bit. It follows the default output when the user picks
// another one, and the output's gaps are silence of their length.
#include "platform/desktop_sound.h"

#include "platform/log.h"
#include "platform/win32/capture_session.h"

namespace platform {
namespace {

class WasapiDesktopSound : public DesktopSound {
 public:
  explicit WasapiDesktopSound(win32::CaptureSession::Options options) : session(std::move(options)) {}

  std::string Connect() { return session.Connect(); }
  void Start(Block onBlock) override { session.Start(std::move(onBlock)); }
  void Stop() override { session.Stop(); }
  bool Lost() const override { return session.Lost(); }
  std::string Failure() const override { return session.Failure(); }

 private:
  win32::CaptureSession session;
};

}  // namespace

std::unique_ptr<DesktopSound> DesktopSound::Open(int sampleRate, int channels, int framesPerRead,
                                                 std::string* why) {
  win32::CaptureSession::Options options;
  options.loopback = true;
  options.sampleRate = sampleRate;
  options.channels = channels;
  options.framesPerRead = framesPerRead;
  auto sound = std::make_unique<WasapiDesktopSound>(options);
  const std::string problem = sound->Connect();
  if (problem.empty()) return sound;
  if (why) *why = "the desktop sound cannot be reached: " + problem;
  LogLine("The desktop sound cannot be reached: " + problem);
  return nullptr;
}

}  // namespace platform
