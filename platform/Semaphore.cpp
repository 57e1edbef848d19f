// OS counting semaphores over a mutex and a monotonic condition variable.
#include "platform/Semaphore.h"

#include "platform/PosixWait.h"

namespace platform {

// Keeps a count between 0 and a fixed maximum. Release adds to it under the monitor's mutex and
// wakes waiters; Wait sleeps on the condition until the count is above 0 and takes one before
// unlocking.
struct Semaphore::Impl : posix::Monitor {
    uint32_t count = 0;
    uint32_t maximum = 0;
};

Semaphore::Semaphore(uint32_t initialCount, uint32_t maximumCount) {
    mpImpl = posix::NewMonitor<Impl>();
    if (!mpImpl)
        return;
    mpImpl->maximum = maximumCount;
    mpImpl->count = initialCount < maximumCount ? initialCount : maximumCount;
}

Semaphore::~Semaphore() {
    Close();
}

bool Semaphore::Close() {
    if (!mpImpl)
        return false;
    posix::DeleteMonitor(mpImpl);
    return true;
}

bool Semaphore::Release(uint32_t count) {
    if (!mpImpl || count == 0)
        return false;
    const posix::MutexLock lock(&mpImpl->mutex);
    // Subtracting cannot wrap, since the count never exceeds the maximum, while adding first could
    // overflow. With maximum 5 and count 3, a release of 3 fails (3 > 2).
    if (count > mpImpl->maximum - mpImpl->count)
        return false;
    mpImpl->count += count;
    if (count == 1)
        pthread_cond_signal(&mpImpl->cond);
    else
        pthread_cond_broadcast(&mpImpl->cond);
    return true;
}

WaitResult Semaphore::Wait(uint32_t ms) {
    if (!mpImpl)
        return WaitResult::Failed;
    Impl* const impl = mpImpl;
    const posix::MutexLock lock(&impl->mutex);
    const WaitResult r = posix::WaitUntil(&impl->cond, &impl->mutex, ms, [impl] { return impl->count > 0; });
    // Still under the mutex, so no other waiter can take the same count.
    if (r == WaitResult::Signalled)
        --impl->count;
    return r;
}

uint32_t Semaphore::GetCount() const {
    if (!mpImpl)
        return 0;
    const posix::MutexLock lock(&mpImpl->mutex);
    return mpImpl->count;
}

} // namespace platform
