// Replays a call log: makes every call of the log again, in order, with the same arguments, on the
// systems a factory makes and the objects those calls make. Replayed on a recording backend with the
// same profile, options and failure script, a log reproduces itself record for record; replayed on
// another backend, it shows where that backend answers differently.
//
// The log comes from a recording backend of this process and is trusted as such (sizes of lock data
// match the objects the same calls make). A replay always passes out-parameters: a recorded call that
// failed only because its caller passed none replays with a different result. Scheduled losses are
// no calls: schedule them on the replaying backend as the session did.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/graphics/recording/CallLog.h"

namespace platform {

class GraphicsSystem;

struct ReplayReport {
    size_t mReplayed = 0;
    // Calls whose result (or count) differed from the recorded one.
    size_t mResultMismatches = 0;
    // Records that could not be replayed: their object was never made or is of another kind, or the
    // record is short of arguments.
    size_t mSkipped = 0;
};

// window: the native window every window number of the log stands for; null gives each number a
// stand-in handle of its own (enough for a backend that never draws into a window).
ReplayReport ReplayCallLog(const CallLog& log, const std::function<GraphicsSystem*(uint32_t)>& createSystem,
                           void* window = nullptr);

} // namespace platform
