// The receiving end of a screen cast: a PipeWire video stream on a thread of
// its own that keeps the newest picture in the program's B,G,R,X layout.
#pragma once

#include "platform/screen.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::cast {

class PipeWireStream {
 public:
  // Connects through `fd` (a PipeWire connection the portal opened; taken,
  // also on failure) to the video node `node`. Null with `error` set when
  // PipeWire cannot be reached.
  static std::unique_ptr<PipeWireStream> Open(int fd, uint32_t node, std::string* error);
  ~PipeWireStream();
  PipeWireStream(const PipeWireStream&) = delete;
  PipeWireStream& operator=(const PipeWireStream&) = delete;

  // Any thread: waits until a picture arrived or the stream ended, at most
  // `timeoutMs`; true when there is a picture.
  bool WaitForPicture(int timeoutMs);
  // Any thread: size of the newest picture (0 before the first).
  int Width() const;
  int Height() const;
  // Any thread: the stream ended (the desktop stopped it, PipeWire went
  // away). The newest picture stays readable.
  bool Ended() const;
  // Any thread: copies `area` of the newest picture into `target`, as
  // cast::CopyArea does. Holds the picture's lock only for the copy.
  void CopyArea(const Rect& area, uint8_t* target, int targetStride) const;

  struct State;

 private:
  explicit PipeWireStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state;
};

}  // namespace platform::cast
