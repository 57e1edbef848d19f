// Per-thread caches in front of a TLSF region that its owner serves under one lock.
#pragma once
#include "foundation/ThreadRecordList.h"

#include <atomic>
#include <cstdint>

// A thread keeps small stacks of the region's blocks it gave back, grouped by block size, and takes
// from them without the owner's lock; a miss takes one stretch of the region under one lock and cuts it
// into neighbouring blocks after releasing it, and a full cache gives half back under one lock. Blocks
// of up to kMaxCachedBlock bytes are cached; everything else, and every call on a thread that is ending,
// goes to the owner's locked path.
//
// A stack is an array of block addresses beside an array of their sizes: taking a parked block reads
// neither its header nor its bytes, and parking one writes nothing into it, so a thread touches the
// memory of the blocks it parks only when it hands them out again.
//
// A request is served by a parked block at least as large as it asks (at most two size classes
// larger); the byte count always follows the block actually handed out, so the count stays the sum of
// the live blocks' measures. Parked blocks are not live: they are out of the count, though the region
// has them in use.
//
// The count is kept per thread (each thread adds what it takes and subtracts what it gives back,
// whoever took it) plus a settled part for the owner's locked path and for the threads that ended.
// The peak is the largest count seen right after a batch was taken from the region and whenever the
// count is read; between those points a thread can only raise the count by handing out what it had
// parked, so the peak misses at most the bytes the live threads had parked (kParkBytes each).
//
// A thread gives back its parked blocks when it ends, on its next call after another thread ran out of
// room, and when the owner flushes it (GiveBackLocked). SetRange (a new region, or none) drops every
// thread's parked blocks without touching them and starts the count and the peak from 0.
class TlsfThreadCache {
public:
    static constexpr uint32_t kMaxCachedBlock = 1016;
    static constexpr int kClassCount = 28;
    // What a thread keeps parked at most, summed over its stacks. With 32 KB a thread that mixes sizes
    // up to 768 bytes kept overrunning it, and the spills and refills that followed held the owner's
    // lock for about a fifth of the time with four threads; 64 KB still cut its 16 KB stacks short.
    static constexpr int64_t kParkBytes = 131072;

    // The owner's side, every function called with its lock held.
    struct Region {
        platform::HeapLock* mpLock;
        // A run of up to `count` blocks from the region (see TlsfPool::MallocRun): the first of `first`
        // bytes in out[0], the rest, for the others of `bytes`, in out[1]. How many blocks it holds;
        // none when the region has no room. The cache cuts the rest without the lock.
        int (*mTake)(uint32_t first, uint32_t bytes, int count, void** out);
        void (*mGive)(void* p); // a block back to the region
        int64_t mCharge;        // what each live block counts beyond its usable size
    };

    // The most blocks one stack holds.
    static constexpr int kStackCapacity = 64;

    // One thread's cache, about 18 KB. The owner keeps it in a constinit thread_local of its own.
    struct Record : ThreadRecordList::Node {
        void* mpBlocks[kClassCount][kStackCapacity] = {};
        uint16_t mSizes[kClassCount][kStackCapacity] = {}; // usable sizes, beside their blocks
        uint16_t mCounts[kClassCount] = {};
        int64_t mParkedBytes = 0;
        std::atomic<int64_t> mBytes{0};      // the thread's share of the count; written by its thread
        std::atomic<uint32_t> mRegionGen{0}; // the region its blocks and share belong to
        uint32_t mFlushEpoch = 0;            // the last request to give back that it answered
        uint8_t mState = 0;                  // its thread's own
        TlsfThreadCache* mpCache = nullptr;
    };

    constexpr explicit TlsfThreadCache(const Region& region)
        : mRegion(region), mThreads(&EndRecord, &LeaveRecord) {}
    TlsfThreadCache(const TlsfThreadCache&) = delete;
    TlsfThreadCache& operator=(const TlsfThreadCache&) = delete;

    // A block of at least `bytes` from the thread's cache (filling it from the region when empty),
    // counted; null when the owner's locked path must serve (size not cached, no region, no room).
    void* Alloc(Record& record, uint32_t bytes);
    // True when p, a live block of the region, was parked (and counted out); false when the owner's
    // locked path must take it.
    bool Free(Record& record, void* p);

    // Owner's lock held: the region's bounds (null for none). Drops every parked block and restarts
    // the count and the peak.
    void SetRange(const void* first, const void* last);
    // Inline: every release through the cache asks it first.
    bool InRange(const void* p) const {
        const uint8_t* const q = static_cast<const uint8_t*>(p);
        for (;;) {
            const uint32_t before = mRangeChanges.load(std::memory_order_acquire);
            // Acquire loads: the second look at the count cannot move ahead of the bounds.
            const uint8_t* const first = mpFirst.load(std::memory_order_acquire);
            const uint8_t* const last = mpLast.load(std::memory_order_acquire);
            if ((before & 1) == 0 && mRangeChanges.load(std::memory_order_relaxed) == before) [[likely]]
                return q >= first && q < last;
        }
    }
    // Owner's lock held: the calling thread's parked blocks go back to the region, and every other
    // thread is asked to give back its own on its next call. For a locked path that found no room.
    void GiveBackLocked(Record& record);
    // Owner's lock held: the locked path counts what it handed out or took back.
    void CountLocked(int64_t delta);

    int64_t UsedBytes();
    int64_t PeakBytes();

private:
    static void EndRecord(ThreadRecordList::Node* node);
    static void LeaveRecord(ThreadRecordList::Node* node);
    bool IsCurrent(const Record& record) const;
    Record* Usable(Record& record);
    Record* UsableSlow(Record& record);
    void* Take(Record& record, uint32_t bytes);
    [[gnu::noinline]] void* AllocCatchingUp(Record& record, uint32_t bytes);
    [[gnu::noinline]] void* TakeMissed(Record& record, uint32_t want, int cls);
    [[gnu::noinline]] bool FreeSlow(Record& record, void* p, uint32_t size);
    void* Refill(Record& record, uint32_t want, int cls);
    void Park(Record& record, void* p, uint32_t blockSize);
    void* Pop(Record& record, int cls, int at);
    void Spill(Record& record, bool everything);
    void GiveBackAll(Record& record);
    void DropAll(Record& record);
    int64_t SumLocked();
    void SamplePeak();

    const Region mRegion;
    ThreadRecordList mThreads;
    // Read on every call; changed only with a new region or a request to give back.
    std::atomic<uint32_t> mRegionGen{1};
    std::atomic<uint32_t> mFlushEpoch{0};
    // The bounds are read without the lock: mRangeChanges is odd while SetRange rewrites them, and a
    // reader that saw it change reads again, so it never pairs one old bound with one new.
    std::atomic<uint32_t> mRangeChanges{0};
    std::atomic<const uint8_t*> mpFirst{nullptr};
    std::atomic<const uint8_t*> mpLast{nullptr};
    // Written under the owner's lock (and by ending threads); kept off the line read on every call.
    alignas(64) std::atomic<int64_t> mSettled{0};
    std::atomic<int64_t> mPeak{0};
};
