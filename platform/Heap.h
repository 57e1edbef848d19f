// The platform's private heap: raw blocks from the C run-time, measured and released under one lock.
#pragma once
#include <cstddef>

#include "platform/HeapLock.h"

namespace platform {

// The caller holds the heap's lock around every call that does not say otherwise, so a sequence
// of calls (allocate, measure, account) happens as one step.
class Heap {
public:
    // A new heap. It is never destroyed: blocks still alive at exit stay with the process.
    static Heap* Create();

    void Lock() { mLock.Lock(); }
    void Unlock() { mLock.Unlock(); }

    void* AllocNoLock(size_t bytes);
    // Null on failure, and then the old block stays valid.
    void* ReallocNoLock(void* p, size_t bytes);
    void FreeNoLock(void* p);
    // The usable size the platform gave the block (at least what was asked).
    size_t SizeNoLock(const void* p) const;

    // Under AddressSanitizer, marks bytes inside a live raw block as off limits (or usable again), so
    // that overruns into alignment padding are caught; does nothing otherwise.
    static void PoisonNoLock(const void* p, size_t bytes);
    static void UnpoisonNoLock(const void* p, size_t bytes);
    // Whether poisoning is in force in this build, and whether a byte is poisoned now.
    static bool PoisoningActive();
    static bool IsPoisoned(const void* p);

private:
    Heap() = default;
    HeapLock mLock;
};

} // namespace platform
