#include "engine/recording_figures.h"

wxString FrameFiguresText(int64_t frames, int repeated, int dropped) {
  wxString text = wxString::Format("%lld frames", static_cast<long long>(frames));
  if (repeated > 0 || dropped > 0)
    text += wxString::Format(", %d repeated, %d dropped", repeated, dropped);
  return text;
}

bool FallsBehind(const RecordingFigures& figures) {
  const int64_t ticks = figures.frames + figures.dropped;
  const int64_t short_ = int64_t(figures.repeated) + figures.dropped;
  return ticks >= kFallingBehindLeastFrames && short_ > kFallingBehindShare * double(ticks);
}

wxString FallingBehindText(const RecordingFigures& figures) {
  return wxString::Format(
      "The computer cannot keep up: %d of %lld frames so far repeat the picture before them or "
      "were dropped. A smaller frame size, a lower frame rate or a faster profile helps.",
      figures.repeated + figures.dropped,
      static_cast<long long>(figures.frames + figures.dropped));
}
