/*
 * Turns a take's frame counts, file size and sound peak into short texts for the user. The three
 * functions are independent, keep nothing between calls and work from their arguments.
 */
#include "engine/recording_figures.h"

#include "engine/sound_level.h"

#include <algorithm>
#include <cmath>

wxString FrameFiguresText(int64_t frames, int repeated, int dropped) {
  wxString text = wxString::Format("%lld frames", static_cast<long long>(frames));
  if (repeated > 0 || dropped > 0)
    text += wxString::Format(", %d repeated, %d dropped", repeated, dropped);
  return text;
}

wxString FileSizeText(int64_t bytes) {
  if (bytes < 1000)
    return wxString::Format("%lld bytes", static_cast<long long>(std::max<int64_t>(bytes, 0)));
  static const char* const units[] = {"kB", "MB", "GB", "TB"};
  double value = bytes / 1000.0;
  // The division above already made the value kB, so unit 0 fits it. The loop stops at the last
  // entry: 5000 TB stays "5000 TB".
  int unit = 0;
  // Rounded first, so that 999.96 kB reads "1.0 MB", not "1000 kB".
  while (unit < 3 && std::round(value * 10) / 10 >= 1000) {
    value /= 1000;
    ++unit;
  }
  // One decimal below ten, where it tells something; none above.
  if (value < 9.95) return wxString::Format("%.1f %s", value, units[unit]);
  return wxString::Format("%.0f %s", value, units[unit]);
}

wxString SoundLevelText(int peak) {
  if (peak <= kSilentPeak) return "silent";
  const double db = PeakDecibels(peak);
  // Six decibels per cell: -23 dB gives 37 / 6, rounded to 6 cells. The lower clamp keeps one cell
  // lit for a peak that is quiet but not silent.
  const int cells = std::clamp(static_cast<int>(std::lround((db + 60.0) / 6.0)), 1, 10);
  wxString bar;
  for (int i = 0; i < 10; ++i) bar += i < cells ? wxUniChar(0x25AE) : wxUniChar(0x25AF);
  return wxString::Format("%s %d dB", bar, static_cast<int>(std::lround(db)));
}
