// The receiving end of a screen cast: a PipeWire video stream on a thread of
// its own that keeps the newest picture in the program's B,G,R,X layout.
#pragma once

#include "platform/screen.h"

#include <chrono>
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
  // Any thread: waits until a picture newer than picture `after` arrived or
  // the stream ended, at most until `until`. The newest picture's number
  // (pictures are numbered from 1 as they arrive, a seeded one too; 0: none).
  uint64_t WaitForNewer(uint64_t after, std::chrono::steady_clock::time_point until) const;
  // Any thread: makes `picture` (B,G,R,X rows) the newest one unless one
  // arrived already; false then. For a first picture the desktop does not
  // send while the screen stands still.
  bool SeedPicture(const Picture& picture);
  // Any thread: size of the newest picture (0 before the first).
  int Width() const;
  int Height() const;
  // Any thread: the stream ended (the desktop stopped it, PipeWire went
  // away). The newest picture stays readable.
  bool Ended() const;
  // Any thread: copies `area` of the newest picture into `target`, as
  // cast::CopyArea does; that picture's number. Holds the picture's lock
  // only for the copy.
  uint64_t CopyArea(const Rect& area, uint8_t* target, int targetStride) const;

  struct State;

 private:
  explicit PipeWireStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state;
};

}  // namespace platform::cast
