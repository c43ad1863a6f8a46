#pragma once

#include <wx/thread.h>

#include <condition_variable>
#include <mutex>

// An event over a count guarded by a mutex (the engine's threads use the
// standard library's primitives throughout); Set returns the toolkit's
// semaphore code for its callers' sake. Set calls accumulate until a Wait (or
// Reset) takes them; a manual-reset event stays signalled after a Wait.
class CXEvent {
 public:
  explicit CXEvent(bool initiallySignalled = false, bool manualReset = false);
  virtual ~CXEvent();

  CXEvent(const CXEvent&) = delete;
  CXEvent& operator=(const CXEvent&) = delete;

  // timeoutMs < 0 waits without limit, 0 only tests. Returns false only when
  // the wait timed out (or the event was not signalled for 0).
  virtual bool Wait(long timeoutMs);
  virtual wxSemaError Set();
  // Empties the count, so that the event is unsignalled.
  void Reset();

 private:
  std::mutex lock;
  std::condition_variable signalled;
  unsigned count;  // under lock
  bool manualReset;
};
