#include "engine/library_log.h"

#include "platform/log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>
#include <string_view>

namespace {

// A line longer than this is logged in parts.
constexpr size_t kLongestLine = 4096;
// One message piece as FFmpeg formats it.
constexpr size_t kLongestPiece = 1024;

// The pieces of a line a thread has gathered. Plain memory with nothing to
// destroy: a movie finished while the program ends (an exit handler of the
// thread that called exit, after its thread-local objects are gone) still
// has FFmpeg's messages; a string here was freed by then and written to.
struct PendingLine {
  char text[kLongestLine + kLongestPiece];
  size_t length;
};

// FFmpeg calls this from any thread (its encoders' own threads too), often
// with a line in several pieces: each thread gathers its pieces until the
// line break, so that lines of different threads never mix.
void FfmpegMessage(void* context, int level, const char* format, va_list args) {
  if (level > av_log_get_level()) return;
  thread_local PendingLine pending{};
  thread_local int printPrefix = 1;
  char piece[kLongestPiece];
  va_list copy;
  va_copy(copy, args);
  av_log_format_line2(context, level, format, copy, piece, sizeof piece, &printPrefix);
  va_end(copy);
  const size_t pieceLength = strnlen(piece, sizeof piece);
  std::memcpy(pending.text + pending.length, piece, pieceLength);
  pending.length += pieceLength;
  const std::string_view gathered(pending.text, pending.length);
  size_t end = gathered.rfind('\n');
  if (end == std::string_view::npos) {
    if (pending.length < kLongestLine) return;
    end = pending.length - 1;  // a line that never ends is logged in parts
  }
  platform::LogLine(gathered.substr(0, end + 1));
  const size_t rest = pending.length - (end + 1);
  std::memmove(pending.text, pending.text + end + 1, rest);
  pending.length = rest;
}

}  // namespace

void RouteFfmpegMessages() { av_log_set_callback(FfmpegMessage); }

bool StartProgramLog() {
  bool open = platform::OpenLog();
  RouteFfmpegMessages();
  platform::RouteSoundLibraryMessages();
  return open;
}
