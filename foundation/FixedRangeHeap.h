// FixedRangeHeap: a TLSF pool over one fixed range of memory, with byte accounting and a fill ratio.
#pragma once
#include <cstdint>

class TlsfPool;

// Takes no lock: its owner serialises the calls.
class FixedRangeHeap {
public:
    // What each live block adds to the used bytes beyond its usable size.
    static constexpr int kBlockCharge = 16;

    FixedRangeHeap() = default;
    FixedRangeHeap(const FixedRangeHeap&) = delete;
    FixedRangeHeap& operator=(const FixedRangeHeap&) = delete;

    // Lays a pool over [first, last). False (and an empty heap) when the range cannot hold one.
    bool Init(int tag, void* first, void* last);
    // Null when the heap is empty or has no room.
    void* Alloc(uint32_t bytes);
    // A run of up to `count` neighbouring blocks (see TlsfPool::MallocRun); how many blocks it holds.
    // Every block the rest is to be cut into counts from now on.
    int AllocRun(uint32_t firstBytes, uint32_t bytes, int count, void** out);
    void* Memalign(uint32_t alignment, uint32_t bytes);
    // Null p allocates; 0 bytes frees and returns null; on failure p stays valid.
    void* Realloc(void* p, uint32_t bytes);
    void Free(void* p);
    bool Contains(const void* p) const;
    int GetUsedBytes() const { return mUsedBytes; }
    uint32_t GetBlockSize(const void* p) const;
    float GetFillRatio() const;
    int GetTag() const { return mTag; }
    bool IsInitialised() const { return mpPool != nullptr; }

private:
    int mTag = 0;
    TlsfPool* mpPool = nullptr;
    int mSize = 0;
    int mUsedBytes = 0;
    uint8_t* mpFirst = nullptr;
    uint8_t* mpLast = nullptr;
};
