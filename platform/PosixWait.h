// Internal to platform/: condition variables on the monotonic clock and deadlines from time-outs.
#pragma once
#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <cstdint>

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
