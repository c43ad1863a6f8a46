// What a recording records. The engine is handed it at the start (in the
// RecordingRequest) and keeps its own copy: only the grabber moves the
// rectangle, with a followed window, and publishes where it found it.
#pragma once

#include "platform/screen.h"

enum CaptureMode {
  CaptureScreen = 0,
  CaptureRegion = 1,
  CaptureWindow = 2,
  RecordScreen = 3,
  RecordRegion = 4,
  RecordWindow = 5,
  StartupPass = 6,
  // A region dragged or a window clicked, handed over for a scrolling
  // capture (the overlay only; never recorded).
  CaptureScrolling = 7,
  // A dragged region whose text (or codes) goes to the clipboard.
  CaptureText = 8,
};

struct RecordingSource {
  int captureMode = CaptureScreen;
  platform::Rect rect;            // screen pixels
  platform::WindowId window = 0;  // followed window (RecordWindow), 0 for none
};
