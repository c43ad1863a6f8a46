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
  int64_t bytes = -1;  // the movie file's size so far; -1: not known
  bool sound = false;  // the take records sound
  int soundPeak = 0;   // its loudest sample of the last moment (engine/sound_level.h)
  int width = 0;       // the movie's frame size; 0 when not known
  int height = 0;
};

// "1500 frames", and when any were repeated or dropped ", 12 repeated, 3 dropped".
wxString FrameFiguresText(int64_t frames, int repeated, int dropped);

// A file's size as people read it: "812 bytes", "245 kB", "3.4 MB", "12 MB",
// "1.2 GB" (powers of 1000, as the desktop's file managers count).
wxString FileSizeText(int64_t bytes);

// The tray's sound line for a peak: a bar of ten cells over the 60 dB below
// full scale and the peak in decibels ("-23 dB"), or "silent".
wxString SoundLevelText(int peak);
