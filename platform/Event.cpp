// OS events over a mutex and a monotonic condition variable.
#include "platform/Event.h"

#include "platform/PosixWait.h"

namespace platform {

// Keeps a flag guarded by the monitor's mutex: Set raises it and wakes waiters, Reset lowers it,
// and Wait sleeps until it is up or the time runs out. Without a monitor, Wait answers Failed and
// the other calls answer false.
struct Event::Impl : posix::Monitor {
    bool manualReset = true;
    bool signalled = false;
};

Event::Event(bool manualReset, bool initiallySignalled) {
    mpImpl = posix::NewMonitor<Impl>();
    if (!mpImpl)
        return;
    mpImpl->manualReset = manualReset;
    mpImpl->signalled = initiallySignalled;
}

Event::~Event() {
    Close();
}

bool Event::Close() {
    if (!mpImpl)
        return false;
    posix::DeleteMonitor(mpImpl);
    return true;
}

bool Event::Set() {
    if (!mpImpl)
        return false;
    const posix::MutexLock lock(&mpImpl->mutex);
    mpImpl->signalled = true;
    // A manual-reset flag stays up for all waiters; an auto-reset one serves a single waiter, so
    // waking one is enough.
    if (mpImpl->manualReset)
        pthread_cond_broadcast(&mpImpl->cond);
    else
        pthread_cond_signal(&mpImpl->cond);
    return true;
}

bool Event::Reset() {
    if (!mpImpl)
        return false;
    const posix::MutexLock lock(&mpImpl->mutex);
    mpImpl->signalled = false;
    return true;
}

WaitResult Event::Wait(uint32_t ms) {
    if (!mpImpl)
        return WaitResult::Failed;
    Impl* const impl = mpImpl;
    const posix::MutexLock lock(&impl->mutex);
    const WaitResult r = posix::WaitUntil(&impl->cond, &impl->mutex, ms, [impl] { return impl->signalled; });
    // Cleared under the same lock that saw it set, so no second waiter takes the same signal.
    if (r == WaitResult::Signalled && !impl->manualReset)
        impl->signalled = false;
    return r;
}

} // namespace platform
