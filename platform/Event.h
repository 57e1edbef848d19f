// OS events: manual-reset (stays signalled until reset) or auto-reset (one waiter takes the signal).
#pragma once
#include <cstdint>

#include "platform/Wait.h"

namespace platform {

class Event {
public:
    Event(bool manualReset, bool initiallySignalled);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool IsValid() const { return mpImpl != nullptr; }
    bool Set();
    bool Reset();
    // Signalled when the event was or became set within ms (an auto-reset event is then cleared).
    WaitResult Wait(uint32_t ms);

private:
    struct Impl;
    Impl* mpImpl = nullptr;
};

} // namespace platform
