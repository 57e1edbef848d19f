// Internal to platform/: condition variables on the monotonic clock and deadlines from time-outs.
#pragma once
#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <cstdint>
#include <new>

#include "platform/Wait.h"

namespace platform::posix {

// A condition variable that measures time-outs on the monotonic clock (immune to clock changes).
inline bool InitMonotonicCond(pthread_cond_t* cond) {
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0)
        return false;
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    const bool ok = pthread_cond_init(cond, &attr) == 0;
    pthread_condattr_destroy(&attr);
    return ok;
}

// A mutex and a monotonic condition variable: the base of every waitable object's state.
struct Monitor {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond;
};

// Allocates the state T (derived from Monitor) with its condition ready; nullptr when either fails.
template <class T> T* NewMonitor() {
    T* const state = new (std::nothrow) T;
    if (state && !InitMonotonicCond(&state->cond)) {
        delete state;
        return nullptr;
    }
    return state;
}

// Releases state from NewMonitor and clears the pointer; no one may hold or wait on it.
template <class T> void DeleteMonitor(T*& state) {
    pthread_cond_destroy(&state->cond);
    pthread_mutex_destroy(&state->mutex);
    delete state;
    state = nullptr;
}

// Holds a mutex for the scope.
class MutexLock {
public:
    explicit MutexLock(pthread_mutex_t* mutex) : mpMutex(mutex) { pthread_mutex_lock(mpMutex); }
    ~MutexLock() { pthread_mutex_unlock(mpMutex); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    pthread_mutex_t* const mpMutex;
};

inline timespec DeadlineAfter(uint32_t ms) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += static_cast<time_t>(ms / 1000u);
    t.tv_nsec += static_cast<long>(ms % 1000u) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// Waits on cond (mutex held) until ready() holds or the deadline passes; kWaitInfinite never expires.
template <class Ready>
WaitResult WaitUntil(pthread_cond_t* cond, pthread_mutex_t* mutex, uint32_t ms, Ready ready) {
    if (ms == kWaitInfinite) {
        while (!ready())
            if (pthread_cond_wait(cond, mutex) != 0)
                return WaitResult::Failed;
        return WaitResult::Signalled;
    }
    const timespec deadline = DeadlineAfter(ms);
    while (!ready()) {
        const int rc = pthread_cond_timedwait(cond, mutex, &deadline);
        if (rc == ETIMEDOUT)
            return ready() ? WaitResult::Signalled : WaitResult::TimedOut;
        if (rc != 0)
            return WaitResult::Failed;
    }
    return WaitResult::Signalled;
}

} // namespace platform::posix
