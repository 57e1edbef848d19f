// OS clocks over clock_gettime (monotonic) and the processor's time-stamp counter.
#include "platform/Clock.h"

#include <errno.h>
#include <sched.h>
#include <time.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace platform {

namespace {
uint64_t MonotonicNanoseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}
} // namespace

uint32_t GetMilliseconds() {
    // Truncation to 32 bits is the wrap every user of this clock expects.
    return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000ull);
}

uint64_t GetHighResCounter() {
    return MonotonicNanoseconds();
}

uint64_t GetHighResFrequency() {
    return 1000000000ull;
}

uint64_t ReadCycleCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return MonotonicNanoseconds();
#endif
}

void SleepMilliseconds(uint32_t ms) {
    timespec t;
    t.tv_sec = static_cast<time_t>(ms / 1000u);
    t.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void YieldThread() {
    sched_yield();
}

} // namespace platform
