// The count that a value which scripts can hold keeps of the script objects standing for it, so that the
// value's end can end its object too (a script that kept the object finds it empty instead of reaching
// freed memory).
#pragma once
#include <cstdint>

// Run time only: a copy is a value no script holds, and an assignment keeps the target's own count.
struct ScriptLockCount {
    int32_t mCount = 0;
    ScriptLockCount() = default;
    ScriptLockCount(const ScriptLockCount&) {}
    ScriptLockCount& operator=(const ScriptLockCount&) { return *this; }
};

// For a value's destructor: deletes the script object that stands for the value, when it counts one.
void ScriptDeleteObjectOfValue(const void* value, const ScriptLockCount& locks);
