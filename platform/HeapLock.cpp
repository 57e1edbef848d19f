// The sleeping half of HeapLock, over the Linux futex.
#include "platform/HeapLock.h"

#include "platform/Clock.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

int* FutexWord(std::atomic<int>& state) {
    static_assert(sizeof(std::atomic<int>) == sizeof(int), "the futex needs a plain 32-bit word");
    return reinterpret_cast<int*>(&state);
}

} // namespace

void HeapLock::LockContended() {
    for (int i = 0; i < kSpinCount; ++i) {
        if (mState.load(std::memory_order_relaxed) == 0 && TryLock())
            return;
        CpuPause();
    }
    // Mark the lock as wanted by a sleeper, then sleep while it stays held.
    while (mState.exchange(2, std::memory_order_acquire) != 0)
        syscall(SYS_futex, FutexWord(mState), FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
}

void HeapLock::Wake() {
    syscall(SYS_futex, FutexWord(mState), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace platform
