// The one state record of the recording engine, shared by the user-interface
// thread (start, stop), the grabber thread and the clock (audio) thread.
#pragma once

#include "engine/movie_writer.h"
#include "engine/xevent.h"

#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CThreadCapturer;

struct RecorderState {
  bool frameReady = false;           // under engineLock
  // Held by the grabber while it converts a picture into the writer, so that
  // an exit path can close the writer without waiting for the grabber thread.
  std::mutex conversionLock;
  wxCriticalSection engineLock;      // frameReady and the writer's clock-side calls
  CXEvent grabTrigger{false, false};  // wakes the grabber early, to end it
  std::unique_ptr<CThreadCapturer> capturer;
  MovieWriter writer;
};

RecorderState& GetRecorderState();
