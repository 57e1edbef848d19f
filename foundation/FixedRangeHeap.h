// FixedRangeHeap: a TLSF pool over one fixed range of memory, with byte accounting and a fill ratio.
#pragma once
#include <cstdint>

class TlsfPool;

// Takes no lock: its owner serialises the calls.
//
// A heap may keep the small blocks it is given back in bins, one per block size, linked through the
// blocks' first word, newest first: a request takes the newest block of the smallest bin that fits it
// (at most 24 bytes larger, as the pool itself may hand out) without the pool's search and split, and a
// release skips the pool's merge. Binned blocks are free as far as the heap's caller sees (out of the
// used bytes and the fill ratio) and hold at most kBinnedBytes in all; a request the pool cannot serve
// gives every binned block back to the pool and tries again, so binning never makes a request fail.
class FixedRangeHeap {
public:
    // What each live block adds to the used bytes beyond its usable size.
    static constexpr int kBlockCharge = 16;
    // Blocks up to this size are binned (the script host's tables, closures, upvalues and short strings).
    static constexpr uint32_t kMaxBinnedBlock = 256;
    static constexpr uint32_t kBinnedBytes = 524288; // a tenth of the script heap
    enum class FreedBlocks { kToPool, kBinned };

    FixedRangeHeap() = default;
    FixedRangeHeap(const FixedRangeHeap&) = delete;
    FixedRangeHeap& operator=(const FixedRangeHeap&) = delete;

    // Lays a pool over [first, last). False (and an empty heap) when the range cannot hold one. Blocks
    // binned for the range before are dropped with it.
    bool Init(int tag, void* first, void* last, FreedBlocks freed = FreedBlocks::kToPool);
    // Null when the heap is empty or has no room.
    void* Alloc(uint32_t bytes);
    // A run of up to `count` neighbouring blocks (see TlsfPool::MallocRun); how many blocks it holds.
    // Every block the rest is to be cut into counts from now on.
    int AllocRun(uint32_t firstBytes, uint32_t bytes, int count, void** out);
    void* Memalign(uint32_t alignment, uint32_t bytes);
    // Null p allocates; 0 bytes frees and returns null; on failure p stays valid.
    void* Realloc(void* p, uint32_t bytes);
    void Free(void* p);
    // Inline: the script host asks it on every release.
    bool Contains(const void* p) const {
        const uint8_t* const q = static_cast<const uint8_t*>(p);
        return mpFirst && q >= mpFirst && q <= mpLast - 1;
    }
    int GetUsedBytes() const { return mUsedBytes; }
    uint32_t GetBlockSize(const void* p) const;
    float GetFillRatio() const;
    int GetTag() const { return mTag; }
    bool IsInitialised() const { return mpPool != nullptr; }

private:
    static constexpr int kBinCount = int(kMaxBinnedBlock / 8) + 1; // by size in words
    static_assert(kBinCount <= 64);

    void* TakeBinned(uint32_t bytes);
    bool Bin(void* p, uint32_t blockSize);
    // Every binned block back to the pool; false when there was none.
    bool GiveBackBinned();

    int mTag = 0;
    bool mbBinning = false;
    uint32_t mBinnedBytes = 0;
    uint64_t mNonEmptyBins = 0; // bit n: bin n holds a block
    void* mpBins[kBinCount] = {};
    TlsfPool* mpPool = nullptr;
    int mSize = 0;
    int mUsedBytes = 0;
    uint8_t* mpFirst = nullptr;
    uint8_t* mpLast = nullptr;
};
