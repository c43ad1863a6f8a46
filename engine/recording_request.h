// Everything one take is recorded with, handed to the engine at its start.
// The session above fills it from the preferences; the engine reads no
// preference itself, so it can be driven by any caller (a benchmark, a test).
#pragma once

#include "engine/audio_clock.h"
#include "engine/recording_settings.h"
#include "engine/recording_source.h"

#include <wx/string.h>

struct RecordingRequest {
  // What is recorded: the mode, the rectangle (a region, the monitor, or the
  // window's frame at the start) and the followed window.
  RecordingSource source;
  // The frame size, frame rate and bit rates as the user stored them; the
  // engine reads them as ParseRecordingSettings does.
  RecordingPrefs output;
  // The movie's extension: it picks the container and its default codecs.
  wxString extension = "avi";
  // What the take hears; SoundSource::None when the sound is off.
  SoundChoice sound;
  bool drawCursor = true;
  // The folder the movie goes to, created with its parents when missing.
  wxString movieFolder;
  // The date-time stamp of the start, in the movie's name ("Movie <stamp>.<ext>").
  wxString stamp;
  // The take ends by itself once the movie is this long, in seconds (0: never).
  double lengthLimit = 0;
};
