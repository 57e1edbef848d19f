// The script heap: a 5 MB fixed range for the script host's small allocations.
#pragma once
#include <cstdint>

class ScriptHeap {
public:
    static constexpr uint32_t kBytes = 0x500000;

    // Takes the block and initialises the heap over it on the first call; later calls do nothing.
    // False when the block cannot be had.
    static bool Create();
    // Releases the block to the global heap; every block inside it becomes invalid.
    static void Destroy();
    static bool IsCreated();

    static void* Alloc(uint32_t bytes);
    static void* Memalign(uint32_t alignment, uint32_t bytes);
    static void* Realloc(void* p, uint32_t bytes);
    static void Free(void* p);
    static bool Contains(const void* p);
    static int GetUsedBytes();
    static uint32_t GetBlockSize(const void* p);
    static float GetFillRatio();
};
