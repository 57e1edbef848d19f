// OS counting semaphores over a mutex and a monotonic condition variable.
#include "platform/Semaphore.h"

#include <new>

#include "platform/PosixWait.h"

namespace platform {

struct Semaphore::Impl {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond;
    uint32_t count = 0;
    uint32_t maximum = 0;
};

Semaphore::Semaphore(uint32_t initialCount, uint32_t maximumCount) {
    mpImpl = new (std::nothrow) Impl;
    if (!mpImpl)
        return;
    if (!posix::InitMonotonicCond(&mpImpl->cond)) {
        delete mpImpl;
        mpImpl = nullptr;
        return;
    }
    mpImpl->maximum = maximumCount;
    mpImpl->count = initialCount < maximumCount ? initialCount : maximumCount;
}

Semaphore::~Semaphore() {
    Close();
}

bool Semaphore::Close() {
    if (!mpImpl)
        return false;
    pthread_cond_destroy(&mpImpl->cond);
    pthread_mutex_destroy(&mpImpl->mutex);
    delete mpImpl;
    mpImpl = nullptr;
    return true;
}

bool Semaphore::Release(uint32_t count) {
    if (!mpImpl || count == 0)
        return false;
    pthread_mutex_lock(&mpImpl->mutex);
    const bool ok = count <= mpImpl->maximum - mpImpl->count;
    if (ok) {
        mpImpl->count += count;
        if (count == 1)
            pthread_cond_signal(&mpImpl->cond);
        else
            pthread_cond_broadcast(&mpImpl->cond);
    }
    pthread_mutex_unlock(&mpImpl->mutex);
    return ok;
}

WaitResult Semaphore::Wait(uint32_t ms) {
    if (!mpImpl)
        return WaitResult::Failed;
    Impl* const impl = mpImpl;
    pthread_mutex_lock(&impl->mutex);
    const WaitResult r = posix::WaitUntil(&impl->cond, &impl->mutex, ms, [impl] { return impl->count > 0; });
    if (r == WaitResult::Signalled)
        --impl->count;
    pthread_mutex_unlock(&impl->mutex);
    return r;
}

uint32_t Semaphore::GetCount() const {
    if (!mpImpl)
        return 0;
    pthread_mutex_lock(&mpImpl->mutex);
    const uint32_t count = mpImpl->count;
    pthread_mutex_unlock(&mpImpl->mutex);
    return count;
}

} // namespace platform
