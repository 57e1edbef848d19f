// OS events over a mutex and a monotonic condition variable.
#include "platform/Event.h"

#include <new>

#include "platform/PosixWait.h"

namespace platform {

struct Event::Impl {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond;
    bool manualReset = true;
    bool signalled = false;
};

Event::Event(bool manualReset, bool initiallySignalled) {
    mpImpl = new (std::nothrow) Impl;
    if (!mpImpl)
        return;
    if (!posix::InitMonotonicCond(&mpImpl->cond)) {
        delete mpImpl;
        mpImpl = nullptr;
        return;
    }
    mpImpl->manualReset = manualReset;
    mpImpl->signalled = initiallySignalled;
}

Event::~Event() {
    Close();
}

bool Event::Close() {
    if (!mpImpl)
        return false;
    pthread_cond_destroy(&mpImpl->cond);
    pthread_mutex_destroy(&mpImpl->mutex);
    delete mpImpl;
    mpImpl = nullptr;
    return true;
}

bool Event::Set() {
    if (!mpImpl)
        return false;
    pthread_mutex_lock(&mpImpl->mutex);
    mpImpl->signalled = true;
    if (mpImpl->manualReset)
        pthread_cond_broadcast(&mpImpl->cond);
    else
        pthread_cond_signal(&mpImpl->cond);
    pthread_mutex_unlock(&mpImpl->mutex);
    return true;
}

bool Event::Reset() {
    if (!mpImpl)
        return false;
    pthread_mutex_lock(&mpImpl->mutex);
    mpImpl->signalled = false;
    pthread_mutex_unlock(&mpImpl->mutex);
    return true;
}

WaitResult Event::Wait(uint32_t ms) {
    if (!mpImpl)
        return WaitResult::Failed;
    Impl* const impl = mpImpl;
    pthread_mutex_lock(&impl->mutex);
    const WaitResult r = posix::WaitUntil(&impl->cond, &impl->mutex, ms, [impl] { return impl->signalled; });
    if (r == WaitResult::Signalled && !impl->manualReset)
        impl->signalled = false;
    pthread_mutex_unlock(&impl->mutex);
    return r;
}

} // namespace platform
