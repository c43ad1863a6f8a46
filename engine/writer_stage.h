// What the stages of the movie writer (the encoders, the muxer) share: the
// error they hand back to MovieWriter, which alone reports it (to the log, to
// stderr and, through LastError, to the user), and where packets go.
#pragma once

#include <string>
#include <utility>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

// FFmpeg's words for one of its AVERROR codes.
std::string ErrorText(int code);
// printf into a string, for the writer's lines (at most 1023 bytes).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct StageError {
  // The writer's diagnostic line, ending in "\n"; empty when all went well.
  std::string message;
  int code = 0;        // the library's AVERROR code; 0 when it has none
  std::string detail;  // what the user is told beside the line, when there is no code

  StageError() = default;
  StageError(std::string message, int code) : message(std::move(message)), code(code) {}
  StageError(std::string message, std::string detail)
      : message(std::move(message)), detail(std::move(detail)) {}
  explicit operator bool() const { return !message.empty(); }
};

// Where encoded packets go (the muxer).
class PacketSink {
 public:
  virtual ~PacketSink() = default;
  // Writer thread: one packet stamped in `timeBase`, for stream `stream`.
  // `message` is the caller's line for a packet the muxer refuses.
  virtual StageError WritePacket(AVPacket* packet, AVRational timeBase, int stream,
                                 const char* message) = 0;
};
