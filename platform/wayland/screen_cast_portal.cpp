// Placeholder until the PipeWire stream lands: nothing is cast yet.
#include "platform/screen_cast.h"

#include "platform/session.h"

namespace platform {

bool ScreenCast::Needed() { return IsWaylandSession(); }

ScreenCastStart ScreenCast::Start(const ScreenCastRequest&) {
  ScreenCastStart start;
  start.error = "screen casting is not built into this version";
  return start;
}

}  // namespace platform
