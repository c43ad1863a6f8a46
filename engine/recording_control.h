// Starts and stops a recording: reads the output preferences, names the
// movie, opens the writer, and starts and ends the grabber and the clock in
// the order that keeps them from touching freed state.
#pragma once

#include "engine/audio_clock.h"
#include "engine/recording_settings.h"
#include "engine/recording_source.h"

#include <wx/string.h>

struct RecordingStart {
  int status = 0;     // 0: the recording runs; -1: it was refused
  wxString message;   // for the user: why it was refused, or a warning
};

// Reads the recording's raw preference texts.
RecordingPrefs ReadRecordingPrefs();

// "<folder>/Movie <stamp>.<ext>", or with " (2)", " (3)" ... before the
// extension when that file exists already, so no movie is ever overwritten.
wxString BuildMoviePath(const wxString& folder, const wxString& stamp, const wxString& extension);

class RecordingControl {
 public:
  RecordingControl() = default;
  ~RecordingControl();

  // User-interface thread. Precondition: no recording runs.
  RecordingStart StartRecording(RecordingSourceProvider& source);
  // User-interface thread. Returns what went wrong while writing (empty when
  // the movie was written well).
  wxString StopRecording();
  bool IsRunning() const { return running; }

  const AudioClock& Clock() const { return clock; }

 private:
  void OnClockTick(const int16_t* samples, int frameCount);

  AudioClock clock;
  RecordingSourceProvider* source = nullptr;
  bool running = false;
  wxString openProblem;
};
