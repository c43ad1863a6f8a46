/*
 * Threads sleep on a condition variable until a mutex-guarded count, raised by Set and zeroed by
 * Reset, is positive.
 */
#include "engine/xevent.h"

#include <chrono>

CXEvent::CXEvent(bool initiallySignalled, bool manualReset)
    : count(initiallySignalled ? 1 : 0), manualReset(manualReset) {}

CXEvent::~CXEvent() = default;

bool CXEvent::Wait(long timeoutMs) {
  std::unique_lock<std::mutex> hold(lock);
  auto isSet = [this] { return count > 0; };
  if (timeoutMs < 0)
    signalled.wait(hold, isSet);
  else if (!signalled.wait_for(hold, std::chrono::milliseconds(timeoutMs), isSet))
    return false;
  // A manual-reset event keeps its signal for the next waiter.
  if (!manualReset) --count;
  return true;
}

wxSemaError CXEvent::Set() {
  {
    std::lock_guard<std::mutex> hold(lock);
    ++count;
  }
  // Every waiter wakes and rechecks the count under the lock: without manual reset, a Set from 0
  // to 1 lets one through and the rest sleep on.
  signalled.notify_all();
  return wxSEMA_NO_ERROR;
}

void CXEvent::Reset() {
  std::lock_guard<std::mutex> hold(lock);
  count = 0;
}
