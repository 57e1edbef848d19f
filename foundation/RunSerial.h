// Numbers that tell apart the objects (or contents) of one kind during a run: each call gives a number no
// earlier call of the same counter gave, never 0, so that 0 can stand for "cannot tell".
#pragma once

#include <atomic>
#include <cstdint>

class RunSerialCounter {
public:
    // Safe from any thread: resources may be read on the loading thread.
    uint32_t Next() {
        uint32_t serial = mNext.fetch_add(1, std::memory_order_relaxed);
        while (serial == 0)
            serial = mNext.fetch_add(1, std::memory_order_relaxed);
        return serial;
    }

private:
    std::atomic<uint32_t> mNext{1};
};
