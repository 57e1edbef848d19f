// Shared words of the blocking primitives: the infinite time-out and the three outcomes of a wait.
#pragma once
#include <cstdint>

namespace platform {

// A time-out in milliseconds that never expires.
constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;

enum class WaitResult : int32_t {
    Signalled = 1, // the object was (or became) signalled
    TimedOut = 0,  // the time-out passed first
    Failed = -1,   // the object does not exist or the wait itself failed
};

} // namespace platform
