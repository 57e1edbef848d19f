// The engine's wrapper of one OS wait object (an event or a semaphore) that its owner may close.
#pragma once

#include "platform/Handle.h"

class Win32Handle {
public:
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;

    // Closes the wrapped object; later waits, sets and releases on it fail quietly. False when it was
    // closed before (or never created). Owners close their events from their destructors, once no
    // other thread can be waiting.
    bool Close() { return mpHandle->Close(); }
    bool IsOpen() const { return mpHandle->IsValid(); }

protected:
    // handle: the wrapper's own member object; only its address is taken here.
    explicit Win32Handle(platform::Handle* handle) : mpHandle(handle) {}
    ~Win32Handle() = default;

private:
    platform::Handle* mpHandle;
};
