// Test helper: running one meta operation of a description on an object, as the engine runs it.
#pragma once
#include <cstdint>

#include "object/MetaOperation.h"

namespace cvtest {

// The operation's result for the object (no member description), its user data `ud`.
inline int RunOp(MetaClassDescription* d, int32_t id, void* obj, void* ud) {
    return RunMetaOperation(obj, d, nullptr, id, ud);
}

} // namespace cvtest
