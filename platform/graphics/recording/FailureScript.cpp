// Scripted failures: rules that count matching calls and fail some of them.
#include "platform/graphics/recording/FailureScript.h"

namespace platform {

void FailureScript::Fail(GraphicsCall call, uint32_t skip, uint32_t count, GraphicsResult result) {
    if (count > 0)
        mRules.push_back(Rule{call, false, skip, count, result});
}

void FailureScript::FailCreation(uint32_t skip, uint32_t count, GraphicsResult result) {
    if (count > 0)
        mRules.push_back(Rule{GraphicsCall::CreateSystem, true, skip, count, result});
}

bool FailureScript::Take(GraphicsCall call, GraphicsResult& result) {
    // Every call of the device asks, and almost every run scripts nothing.
    if (mRules.empty()) [[likely]]
        return false;
    bool failed = false;
    for (Rule& rule : mRules) {
        const bool matches = rule.mbAnyCreation ? IsCreationCall(call) : rule.mCall == call;
        if (!matches || rule.mCount == 0)
            continue;
        if (rule.mSkip > 0) {
            --rule.mSkip;
            continue;
        }
        --rule.mCount;
        if (!failed) {
            failed = true;
            result = rule.mResult;
        }
    }
    std::erase_if(mRules, [](const Rule& r) { return r.mCount == 0; });
    return failed;
}

} // namespace platform
