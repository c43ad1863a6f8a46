// What a recording records, as the tray object knows it. The engine asks for
// it at every grab (grabber thread) and lets the owner follow a moving window
// at every clock tick (audio thread); the owner guards the values so that
// each call sees one consistent rectangle.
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
};

struct RecordingSource {
  int captureMode = CaptureScreen;
  platform::Rect rect;            // screen pixels
  platform::WindowId window = 0;  // followed window (RecordWindow), 0 for none
};

class RecordingSourceProvider {
 public:
  virtual ~RecordingSourceProvider() = default;
  // Any thread; returns one consistent copy.
  virtual RecordingSource CurrentSource() = 0;
  // Audio thread, once per clock tick: lets the owner move the rectangle
  // with a followed window. Must not wait for the user-interface thread.
  virtual void FollowSourceWindow() = 0;
};
