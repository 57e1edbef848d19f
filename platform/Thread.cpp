// OS threads over pthreads: a finished flag under a mutex gives waits with time-outs; joins are guarded.
#include "platform/Thread.h"

#include <pthread.h>

#include <atomic>

#include "platform/PosixWait.h"

namespace platform {

uint64_t GetCurrentThreadId() {
    static std::atomic<uint64_t> sNext{1};
    thread_local const uint64_t sId = sNext.fetch_add(1, std::memory_order_relaxed);
    return sId;
}

// cond is broadcast once the thread has finished.
struct Thread::Impl : posix::Monitor {
    pthread_t handle{};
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
    {
        const posix::MutexLock lock(&impl->mutex);
        entry = impl->entry;
        arg = impl->arg;
    }

    const uint32_t code = entry(arg);

    const posix::MutexLock lock(&impl->mutex);
    impl->exitCode = code;
    impl->finished = true;
    pthread_cond_broadcast(&impl->cond);
    return nullptr;
}

} // namespace

Thread::Thread() : mpImpl(posix::NewMonitor<Impl>()) {}

Thread::~Thread() {
    if (!mpImpl)
        return;
    if (mpImpl->started)
        Wait(kWaitInfinite);
    posix::DeleteMonitor(mpImpl);
}

bool Thread::Start(Entry entry, void* arg) {
    if (!mpImpl || !entry)
        return false;
    const posix::MutexLock lock(&mpImpl->mutex);
    if (mpImpl->started)
        return false;
    mpImpl->entry = entry;
    mpImpl->arg = arg;
    // The new thread reads entry and arg under the mutex, after this scope unlocks it.
    mpImpl->started = pthread_create(&mpImpl->handle, nullptr, Trampoline, mpImpl) == 0;
    return mpImpl->started;
}

bool Thread::IsStarted() const {
    if (!mpImpl)
        return false;
    const posix::MutexLock lock(&mpImpl->mutex);
    return mpImpl->started;
}

bool Thread::HasFinished() const {
    if (!mpImpl)
        return false;
    const posix::MutexLock lock(&mpImpl->mutex);
    return mpImpl->finished;
}

uint32_t Thread::GetExitCode() const {
    if (!mpImpl)
        return 0;
    const posix::MutexLock lock(&mpImpl->mutex);
    return mpImpl->exitCode;
}

WaitResult Thread::Wait(uint32_t ms) {
    if (!mpImpl)
        return WaitResult::Failed;
    Impl* const impl = mpImpl;
    const posix::MutexLock lock(&impl->mutex);
    if (!impl->started)
        return WaitResult::Failed;
    const WaitResult r = posix::WaitUntil(&impl->cond, &impl->mutex, ms, [impl] { return impl->finished; });
    // Join once, under the mutex so that two waiters never join the same thread. The thread has
    // already left its last use of the mutex, so the join ends at once.
    if (r == WaitResult::Signalled && !impl->joined) {
        pthread_join(impl->handle, nullptr);
        impl->joined = true;
    }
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
