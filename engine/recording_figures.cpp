#include "engine/recording_figures.h"

wxString FrameFiguresText(int64_t frames, int repeated, int dropped) {
  wxString text = wxString::Format("%lld frames", static_cast<long long>(frames));
  if (repeated > 0 || dropped > 0)
    text += wxString::Format(", %d repeated, %d dropped", repeated, dropped);
  return text;
}
