// Scripted failures of a recording backend: "the 3rd creation fails", "the next two creations run out
// of memory", "GetAdapterDisplayMode fails once". A failing call does nothing but answer the scripted
// result (and is logged with it).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics/GraphicsCodes.h"
#include "platform/graphics/recording/CallLog.h"

namespace platform {

class FailureScript {
public:
    // Calls that match `call` (every creation call when anyCreation is set) pass `skip` times, then
    // the next `count` of them fail with `result`. Rules count independently from when they are added.
    void Fail(GraphicsCall call, uint32_t skip, uint32_t count, GraphicsResult result);
    void FailCreation(uint32_t skip, uint32_t count, GraphicsResult result);
    void Clear() { mRules.clear(); }
    bool IsEmpty() const { return mRules.empty(); }

    // Called by the backend for every call: true with the result when a rule makes it fail. Every
    // matching rule counts the call; the first rule due decides.
    bool Take(GraphicsCall call, GraphicsResult& result);

private:
    struct Rule {
        GraphicsCall mCall;
        bool mbAnyCreation;
        uint32_t mSkip;
        uint32_t mCount;
        GraphicsResult mResult;
    };
    std::vector<Rule> mRules;
};

} // namespace platform
