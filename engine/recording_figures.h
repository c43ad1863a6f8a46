// How the frames of a take came out, for the tray's title and the stop dialog.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Every tick of the clock writes one frame; a repeated frame shows the
// picture before it again because no new one was ready in time; a dropped
// frame (and its sound) was left out because the encoder fell too far behind.
struct RecordingFigures {
  int64_t frames = 0;
  int repeated = 0;
  int dropped = 0;
  double seconds = 0;  // the movie's length: what was written, not how long it took
  // False after a stop that left no movie: it held nothing of the take (see
  // MovieWriter::MovieKept), so it was removed.
  bool movieKept = true;
};

// "1500 frames", and when any were repeated or dropped ", 12 repeated, 3 dropped".
wxString FrameFiguresText(int64_t frames, int repeated, int dropped);

// Beyond this share of a take's frames repeated or dropped the user is
// warned, once, while the take runs: the computer cannot keep up.
inline constexpr double kFallingBehindShare = 0.03;
// Frames a take must have before the share counts.
inline constexpr int64_t kFallingBehindLeastFrames = 125;
bool FallsBehind(const RecordingFigures& figures);
// The warning: "The computer cannot keep up: ...".
wxString FallingBehindText(const RecordingFigures& figures);
