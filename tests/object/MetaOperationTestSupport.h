// Test helpers: running one meta operation of a description on an object, as the engine runs it, and the
// ids of its operations.
#pragma once
#include <cstdint>
#include <vector>

#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"

namespace cvtest {

// The operation's result for the object (no member description), its user data `ud`.
inline int RunOp(MetaClassDescription* d, int32_t id, void* obj, void* ud) {
    return RunMetaOperation(obj, d, nullptr, id, ud);
}

// The ids of the description's operations in list order, the first 16 at most (a list that loops back on
// itself still ends).
inline std::vector<int32_t> OperationIds(const MetaClassDescription* d) {
    std::vector<int32_t> ids;
    for (const MetaOperation* o = d->mpFirstOperation; o && ids.size() < 16; o = o->mpNext)
        ids.push_back(o->id);
    return ids;
}

} // namespace cvtest
