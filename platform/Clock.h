// OS clocks: a wrapping millisecond clock, a high-resolution counter, the cycle counter and sleeping.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 like any 32-bit millisecond clock.
uint32_t GetMilliseconds();
// A monotonic counter and its counts per second.
uint64_t GetHighResCounter();
uint64_t GetHighResFrequency();
// The processor's cycle counter where it has one; otherwise the high-resolution counter.
uint64_t ReadCycleCounter();
void SleepMilliseconds(uint32_t ms);
// Gives the rest of the time slice to another thread.
void YieldThread();
// One short pause of a processor spinning on a value another thread is about to change (it keeps the
// spin from starving that other thread of the core, and costs a few to a few tens of nanoseconds).
inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace platform
