// The global heap: the one source of engine memory, with a header before every block and a budget.
#pragma once
#include <cstdint>

// Every block P carries a 24-byte header just below it, lowest address first:
//   P-24: raw pointer from the platform heap (8 bytes)
//   P-16: alignment the block was taken with
//   P-12: raw request size (bytes + alignment + 23, saturated at 0xFFFFFFFF)
//   P-8:  0
//   P-4:  magic 0x8912FEDC
// P = (raw + alignment + 23) & ~(alignment - 1), so P - raw lies in [24, alignment + 23].
//
// No lock is held around the platform heap, which serves every thread itself. The used-byte count is
// kept per thread (each thread adds what it takes and subtracts what it gives back, whoever took it);
// GetUsedBytes adds the shares of the live threads and of the threads that have ended, and is exact
// whenever no other thread is between taking or giving back a block and counting it. Each thread keeps
// a few small raw blocks it gave back (at most 128 KB) for its next requests of the same size; they are
// not live and do not count, and they go back to the platform when the thread ends.
class GlobalHeap {
public:
    static constexpr uint32_t kHeaderSize = 24;
    static constexpr uint32_t kMagic = 0x8912FEDCu;
    // The alignment of general requests (the allocation operator, the library hooks, Realloc of null):
    // whatever the C++ run-time promises for plain allocations on this machine.
    static constexpr uint32_t kDefaultAlignment = 16;

    static void EnsureCreated();
    // Alignment: a power of two; below 4 counts as 4. Null when the heap cannot serve.
    static void* Alloc(uint32_t bytes, uint32_t alignment);
    // Heap tags name the kind of memory for a reader of the code; the heap does not keep them.
    static constexpr int32_t kTagRegion = 1; // large fixed regions: arenas, script and audio heaps, scratch
    static constexpr int32_t kTagData = -1;  // data buffers (also the tag of the heaps laid over regions)
    static constexpr int32_t kTagPool = -2;  // pool chunks, overflow blocks of pools and arenas, tables
    // Exactly Alloc; the tag names the kind of memory for the reader and is not kept.
    static void* AllocTagged(int32_t tag, uint32_t bytes, uint32_t alignment);
    // Keeps the block's alignment and its first min(old, new) bytes; null allocates with the default
    // alignment. Null on failure, and then the old block stays valid.
    static void* Realloc(void* p, uint32_t bytes);
    static void Free(void* p);
    static uint32_t GetBudget();
    // Sum over live blocks of their measures (clamped to 32 bits).
    static int32_t GetUsedBytes();
    // The block's measure: the size its raw block was asked for (bytes + alignment + 23, which is what
    // a platform heap that keeps request sizes reports) plus the header size; 0 for null.
    static uint32_t GetBlockSize(void* p);
    // Alignment stored in the block's header.
    static uint32_t GetBlockAlignment(const void* p);

    // The budget rule: below 1 GB of physical memory 512 MB, otherwise total less 1 GB kept between
    // 512 MB and 1 GB.
    static uint32_t ComputeBudget(uint64_t physicalBytes);
    // Test hooks. Pretend the machine has this much physical memory and recompute the budget
    // (0 = ask the platform again).
    static void SetPhysicalMemoryForTest(uint64_t physicalBytes);
    // Refuse every raw request of at least this many bytes, as an exhausted heap would (0 = off).
    static void SetRefusalThresholdForTest(uint64_t rawBytes);
    // How many requests the threshold has refused so far: a reader of untrusted data that never
    // trips it allocates no more than the threshold at once.
    static uint64_t GetRefusalCountForTest();
    // How many blocks the calling thread has asked for (Alloc, and Realloc), counted from its start: the
    // benchmarks read it around a frame to show what the frame takes from the heap.
    static uint64_t GetThreadRequestCount();
};

// Plain functions over the heap, for code that stores allocation and release functions.
void GlobalHeapFreeCallback(void* p);
// The release behind the engine's global delete operators.
void EngineOperatorDelete(void* p);
void* GlobalHeapAllocWrapper(uint32_t bytes);
void GlobalHeapFreeWrapper(void* p);
