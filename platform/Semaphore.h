// OS counting semaphores with a maximum count.
#pragma once
#include <cstdint>

#include "platform/Handle.h"
#include "platform/Wait.h"

namespace platform {

class Semaphore final : public Handle {
public:
    Semaphore(uint32_t initialCount, uint32_t maximumCount);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    bool IsValid() const override { return mpImpl != nullptr; }
    bool Close() override;
    // Adds count. Fails, changing nothing, when count is 0 or the maximum would be passed.
    bool Release(uint32_t count);
    // Signalled when one count was taken within ms.
    WaitResult Wait(uint32_t ms);
    // The count right now (for diagnostics; it may change at once).
    uint32_t GetCount() const;

private:
    struct Impl;
    Impl* mpImpl = nullptr;
};

} // namespace platform
