#pragma once

#include <wx/thread.h>

// An event over a counting semaphore. Set calls accumulate until a Wait (or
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
    wxSemaphore semaphore;
    bool manualReset;
};
