// OS events: manual-reset (stays signalled until reset) or auto-reset (one waiter takes the signal).
#pragma once
#include <cstdint>

#include "platform/Handle.h"
#include "platform/Wait.h"

namespace platform {

class Event final : public Handle {
public:
    Event(bool manualReset, bool initiallySignalled);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool IsValid() const override { return mpImpl != nullptr; }
    bool Close() override;
    bool Set();
    bool Reset();
    // Signalled when the event was or became set within ms (an auto-reset event is then cleared).
    WaitResult Wait(uint32_t ms);

private:
    struct Impl;
    Impl* mpImpl = nullptr;
};

} // namespace platform
