// The String arena: one 2 MB region for string buffers, shared by every thread under one lock.
#pragma once
#include <cstdint>

class StringArena {
public:
    static void* Alloc(uint32_t bytes);
    static void Free(void* p, uint32_t bytes = 0);
    static void Destroy();
};
