// Size-class pools: fixed-size blocks carved from chunks, one lock per pool.
#pragma once
#include <cstdint>

class SizeClassPool {
public:
    // The general pool for a request size ("Block8" ... "Block768"); null above 768.
    static SizeClassPool* FindForSize(int bytes);
    // A typed pool by its table name ("FunctionBase", "WeakPointerSlot", ...); null if unknown.
    // Callers cache the result in a function-local static.
    static SizeClassPool* FindByName(const char* name);
    static void ReleaseEmptyChunks();

    void* Alloc(int size, const char* label);
    bool Free(void* p);
    int TotalBytes() const;
    int UsedBytes() const;
    int GetElementSize() const;
};
