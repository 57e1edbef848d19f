// The chunk directory of a size-class pool: which chunk holds an address, found by halving a sorted array.
#pragma once
#include <atomic>
#include <cstdint>

class BlockPool;

// The chunks' storage ranges sorted by address. Changed only under the pool's lock; Find is called under
// it too. HoldsBlock reads without the lock (the thread caches check a released block with it): a read
// that overlaps a change sees the change counter move and reads again. An array that a change replaces
// is kept until the directory goes, since a reader may still be in it.
class PoolChunkDirectory {
public:
    constexpr PoolChunkDirectory() = default;
    ~PoolChunkDirectory();
    PoolChunkDirectory(const PoolChunkDirectory&) = delete;
    PoolChunkDirectory& operator=(const PoolChunkDirectory&) = delete;

    // The chunk's storage is [start, start + bytes). False when no memory is left for a larger array.
    bool Insert(BlockPool* chunk, const void* start, uint64_t bytes);
    void Remove(BlockPool* chunk);
    // The chunk whose storage holds p, or null.
    BlockPool* Find(const void* p) const;
    // Without the lock: whether p is the start of a block of some chunk. `wholeElements` is the
    // element size's multiplier of WholeElementsCheck.
    bool HoldsBlock(const void* p, uint64_t wholeElements) const;

    // The multiplier that tells, without a division, whether a 32-bit offset is a whole number of
    // elements of this size: offset * m (mod 2^64) < m.
    static constexpr uint64_t WholeElementsCheck(uint32_t elementSize) {
        return ~uint64_t(0) / elementSize + 1;
    }
    static bool IsWholeElements(uint64_t offset, uint64_t wholeElements) {
        return offset * wholeElements < wholeElements;
    }

private:
    struct Span {
        std::atomic<uintptr_t> mStart;
        std::atomic<uintptr_t> mEnd;
        BlockPool* mpChunk; // read only under the lock
    };
    struct Spans {
        Spans* mpReplaced; // the array this one replaced, kept for readers
        uint32_t mCapacity;
        Span mSpan[1];
    };

    // Index of the last span that starts at or below a, or -1.
    static int32_t Below(const Spans* spans, uint32_t count, uintptr_t a);
    void BeginChange();
    void EndChange();

    std::atomic<uint32_t> mChanges{0}; // odd while a change is under way
    std::atomic<Spans*> mpSpans{nullptr};
    std::atomic<uint32_t> mCount{0};
};
