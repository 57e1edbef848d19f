// OS threads over pthreads: a finished flag under a mutex gives waits with time-outs; joins are guarded.
#include "platform/Thread.h"

#include <errno.h>
#include <pthread.h>

#include <atomic>
#include <new>

#include "platform/PosixWait.h"

namespace platform {

uint64_t GetCurrentThreadId() {
    static std::atomic<uint64_t> sNext{1};
    thread_local const uint64_t sId = sNext.fetch_add(1, std::memory_order_relaxed);
    return sId;
}

struct Thread::Impl {
    pthread_t handle{};
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t finishedCond;
    Entry entry = nullptr;
    void* arg = nullptr;
    uint32_t exitCode = 0;
    bool started = false;
    bool finished = false;
    bool joined = false;
};

namespace {

void* Trampoline(void* p) {
    Thread::Entry entry;
    void* arg;
    auto* impl = static_cast<Thread::Impl*>(p);
    pthread_mutex_lock(&impl->mutex);
    entry = impl->entry;
    arg = impl->arg;
    pthread_mutex_unlock(&impl->mutex);

    const uint32_t code = entry(arg);

    pthread_mutex_lock(&impl->mutex);
    impl->exitCode = code;
    impl->finished = true;
    pthread_cond_broadcast(&impl->finishedCond);
    pthread_mutex_unlock(&impl->mutex);
    return nullptr;
}

} // namespace

Thread::Thread() {
    mpImpl = new (std::nothrow) Impl;
    if (mpImpl && !posix::InitMonotonicCond(&mpImpl->finishedCond)) {
        delete mpImpl;
        mpImpl = nullptr;
    }
}

Thread::~Thread() {
    if (!mpImpl)
        return;
    if (mpImpl->started)
        Wait(kWaitInfinite);
    pthread_cond_destroy(&mpImpl->finishedCond);
    pthread_mutex_destroy(&mpImpl->mutex);
    delete mpImpl;
}

bool Thread::Start(Entry entry, void* arg) {
    if (!mpImpl || !entry)
        return false;
    pthread_mutex_lock(&mpImpl->mutex);
    bool ok = false;
    if (!mpImpl->started) {
        mpImpl->entry = entry;
        mpImpl->arg = arg;
        // The new thread reads entry and arg under the mutex, after this unlock.
        ok = pthread_create(&mpImpl->handle, nullptr, Trampoline, mpImpl) == 0;
        mpImpl->started = ok;
    }
    pthread_mutex_unlock(&mpImpl->mutex);
    return ok;
}

bool Thread::IsStarted() const {
    if (!mpImpl)
        return false;
    pthread_mutex_lock(&mpImpl->mutex);
    const bool started = mpImpl->started;
    pthread_mutex_unlock(&mpImpl->mutex);
    return started;
}

bool Thread::HasFinished() const {
    if (!mpImpl)
        return false;
    pthread_mutex_lock(&mpImpl->mutex);
    const bool finished = mpImpl->finished;
    pthread_mutex_unlock(&mpImpl->mutex);
    return finished;
}

uint32_t Thread::GetExitCode() const {
    if (!mpImpl)
        return 0;
    pthread_mutex_lock(&mpImpl->mutex);
    const uint32_t code = mpImpl->exitCode;
    pthread_mutex_unlock(&mpImpl->mutex);
    return code;
}

WaitResult Thread::Wait(uint32_t ms) {
    if (!mpImpl)
        return WaitResult::Failed;
    pthread_mutex_lock(&mpImpl->mutex);
    if (!mpImpl->started) {
        pthread_mutex_unlock(&mpImpl->mutex);
        return WaitResult::Failed;
    }
    Impl* const impl = mpImpl;
    const WaitResult r =
        posix::WaitUntil(&impl->finishedCond, &impl->mutex, ms, [impl] { return impl->finished; });
    // Join once, under the mutex so that two waiters never join the same thread. The thread has
    // already left its last use of the mutex, so the join ends at once.
    if (r == WaitResult::Signalled && !impl->joined) {
        pthread_join(impl->handle, nullptr);
        impl->joined = true;
    }
    pthread_mutex_unlock(&impl->mutex);
    return r;
}

WaitResult Thread::WaitAll(Thread* const* threads, uint32_t count, uint32_t ms) {
    if (count > 0 && !threads)
        return WaitResult::Failed;
    if (ms == kWaitInfinite) {
        for (uint32_t i = 0; i < count; ++i)
            if (threads[i] && threads[i]->IsStarted() &&
                threads[i]->Wait(kWaitInfinite) != WaitResult::Signalled)
                return WaitResult::Failed;
        return WaitResult::Signalled;
    }
    timespec deadline = posix::DeadlineAfter(ms);
    for (uint32_t i = 0; i < count; ++i) {
        if (!threads[i] || !threads[i]->IsStarted())
            continue;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t leftMs = (static_cast<int64_t>(deadline.tv_sec) - now.tv_sec) * 1000 +
                         (static_cast<int64_t>(deadline.tv_nsec) - now.tv_nsec) / 1000000;
        if (leftMs < 0)
            leftMs = 0;
        const WaitResult r = threads[i]->Wait(static_cast<uint32_t>(leftMs));
        if (r != WaitResult::Signalled)
            return r;
    }
    return WaitResult::Signalled;
}

} // namespace platform
