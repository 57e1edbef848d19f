// The engine's event: manual-reset, created not signalled; set by one thread, awaited by others.
#pragma once
#include <cstdint>

#include "foundation/Win32Handle.h"
#include "platform/Event.h"

class Win32Event : public Win32Handle {
public:
    // Manual reset unless asked otherwise: once set it stays set until Reset.
    explicit Win32Event(bool manualReset = true) : Win32Handle(&mEvent), mEvent(manualReset, false) {}
    Win32Event(const Win32Event&) = delete;
    Win32Event& operator=(const Win32Event&) = delete;

    void Set() { mEvent.Set(); }
    void Reset() { mEvent.Reset(); }
    // Waits without time-out; false only when the event could not be created or was closed.
    bool Wait() { return mEvent.Wait(platform::kWaitInfinite) == platform::WaitResult::Signalled; }
    // True when the event was set within milliseconds.
    bool Wait(uint32_t milliseconds) { return mEvent.Wait(milliseconds) == platform::WaitResult::Signalled; }
    // A wait with time-out 0.
    bool IsSignalled() { return Wait(0u); }

private:
    platform::Event mEvent;
};
