// The engine's counting semaphore: maximum count 0xFFFF, initial count chosen by the owner.
#pragma once
#include <cstdint>

#include "foundation/Win32Handle.h"
#include "platform/Semaphore.h"

class Win32Semaphore : public Win32Handle {
public:
    static constexpr uint32_t kMaximumCount = 0xFFFF;

    explicit Win32Semaphore(uint32_t initialCount)
        : Win32Handle(&mSemaphore), mSemaphore(initialCount, kMaximumCount) {}
    Win32Semaphore(const Win32Semaphore&) = delete;
    Win32Semaphore& operator=(const Win32Semaphore&) = delete;

    // Takes one count, waiting as long as it takes; false only when the semaphore could not be created
    // or was closed.
    bool Wait() { return mSemaphore.Wait(platform::kWaitInfinite) == platform::WaitResult::Signalled; }
    // Takes one count when one arrives within milliseconds.
    bool Wait(uint32_t milliseconds) {
        return mSemaphore.Wait(milliseconds) == platform::WaitResult::Signalled;
    }
    // Takes one count only when one is there now.
    bool TryWait() { return Wait(0u); }
    // Adds count; false (nothing added) when count is 0 or would pass the maximum.
    bool Release(uint32_t count) { return mSemaphore.Release(count); }

private:
    platform::Semaphore mSemaphore;
};
