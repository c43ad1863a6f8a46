#include "engine/xevent.h"

CXEvent::CXEvent(bool initiallySignalled, bool manualReset)
    : semaphore(initiallySignalled ? 1 : 0, 0), manualReset(manualReset)
{
}

CXEvent::~CXEvent() = default;

bool CXEvent::Wait(long timeoutMs)
{
    wxSemaError result;
    if (timeoutMs < 0)
        result = semaphore.Wait();
    else if (timeoutMs == 0)
        result = semaphore.TryWait();
    else
        result = semaphore.WaitTimeout(static_cast<unsigned long>(timeoutMs));

    if (result == wxSEMA_TIMEOUT || result == wxSEMA_BUSY)
        return false;
    // Only a wait that really took the count gives it back; a failed wait has
    // nothing to return.
    if (manualReset && result == wxSEMA_NO_ERROR)
        semaphore.Post();
    return true;
}

wxSemaError CXEvent::Set()
{
    return semaphore.Post();
}

void CXEvent::Reset()
{
    while (semaphore.TryWait() == wxSEMA_NO_ERROR) {
    }
}
