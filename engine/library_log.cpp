#include "engine/library_log.h"

#include "platform/log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>

namespace {

// Lines that an animation's segments (one a second) repeat every time and
// that tell a reader of the log nothing: who says them (the context's name:
// the palette filter as engine/palette_filters.cpp names it, the WebP
// encoder) and how their text begins.
struct RoutineLine {
  const char* source;
  const char* formatStart;
};
constexpr RoutineLine kRoutineLines[] = {
    {"palette", "%d%s colors generated out of %d colors"},
    {"libwebp_anim", "Using libwebp for RGB-to-YUV conversion"},
};

bool IsRoutine(void* context, int level, const char* format) {
  if (level <= AV_LOG_ERROR || !context || !format) return false;
  const AVClass* type = *static_cast<const AVClass* const*>(context);
  const char* source = type && type->item_name ? type->item_name(context) : nullptr;
  if (!source) return false;
  for (const RoutineLine& line : kRoutineLines) {
    if (std::strcmp(source, line.source) == 0 &&
        std::strncmp(format, line.formatStart, std::strlen(line.formatStart)) == 0)
      return true;
  }
  return false;
}

// FFmpeg calls this from any thread (its encoders' own threads too), often
// with a line in several pieces: each thread gathers its pieces until the
// line break, so that lines of different threads never mix.
void FfmpegMessage(void* context, int level, const char* format, va_list args) {
  if (level > av_log_get_level() || IsRoutine(context, level, format)) return;
  thread_local std::string pending;
  thread_local int printPrefix = 1;
  char text[1024];
  va_list copy;
  va_copy(copy, args);
  av_log_format_line2(context, level, format, copy, text, sizeof text, &printPrefix);
  va_end(copy);
  pending += text;
  size_t end = pending.rfind('\n');
  if (end == std::string::npos) {
    if (pending.size() < 4096) return;
    end = pending.size() - 1;  // a line that never ends is logged in parts
  }
  platform::LogLine(std::string_view(pending).substr(0, end + 1));
  pending.erase(0, end + 1);
}

}  // namespace

void RouteFfmpegMessages() { av_log_set_callback(FfmpegMessage); }

bool StartProgramLog() {
  bool open = platform::OpenLog();
  RouteFfmpegMessages();
  platform::RouteSoundLibraryMessages();
  return open;
}
