// The global heap: the one source of engine memory, with a header before every block and a budget.
#pragma once
#include <cstdint>

class GlobalHeap {
public:
    static void EnsureCreated();
    static void* Alloc(uint32_t bytes, uint32_t alignment);
    static void* AllocTagged(int32_t tag, uint32_t bytes, uint32_t alignment);
    static void* Realloc(void* p, uint32_t bytes);
    static void Free(void* p);
    static uint32_t GetBudget();
    static int32_t GetUsedBytes();
    static uint32_t GetBlockSize(void* p);
};
