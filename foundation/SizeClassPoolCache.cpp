// Size-class pools: the per-thread caches in front of the table's pools.
#include "foundation/SizeClassPool.h"

#include "foundation/GlobalHeap.h"
#include "foundation/PoolPageMap.h"
#include "foundation/ThreadRecordList.h"

#include <atomic>
#include <cstring>

namespace {

// A thread's cache of one pool: a stack of parked blocks, newest on top. Only its thread changes it;
// the count is read by UsedBytes from any thread under the pool's lock, which every change of the count
// that moves blocks between the cache and the pool holds too.
struct CacheStack {
    std::atomic<int32_t> mCount{0};
    int32_t mCapacity = 0;     // 0 until the stack's array is taken: a release then goes the slow way
    void** mpBlocks = nullptr; // the pool's cache capacity, taken on the thread's first use of the pool
};

enum RecordState : uint8_t { eRecordNew, eRecordJoining, eRecordActive, eRecordGone };

// The flush requests count in steps of two from 0, so that an odd number never matches one: a record
// whose thread may not use its caches (not joined yet, or ending) holds kNoEpoch, and the fast paths
// need only compare the record's epoch with the current one.
constexpr uint32_t kEpochStep = 2;
constexpr uint32_t kNoEpoch = 1;

struct PoolThreadRecord : ThreadRecordList::Node {
    uint32_t mEpoch = kNoEpoch;      // the flush request the thread last answered, while active
    RecordState mState = eRecordNew; // its thread's own
    CacheStack mStacks[SizeClassPool::kTablePoolCount];
};
constinit thread_local PoolThreadRecord tCaches;

// Raised to ask every thread to give back its cached blocks. Read by every cached call: alone on its
// cache line, so that no write elsewhere takes the line away from the readers.
struct alignas(64) FlushEpoch {
    std::atomic<uint32_t> mValue{0};
};
constinit FlushEpoch gFlushEpoch;

inline uint32_t CurrentEpoch(std::memory_order order = std::memory_order_relaxed) {
    return gFlushEpoch.mValue.load(order);
}

// At the thread's end: every parked block goes home, then the stacks themselves.
void EndRecord(ThreadRecordList::Node* node) {
    PoolThreadRecord& record = *static_cast<PoolThreadRecord*>(node);
    SizeClassPool::FlushThreadCaches();
    record.mState = eRecordGone;
    record.mEpoch = kNoEpoch;
    for (CacheStack& stack : record.mStacks) {
        GlobalHeap::Free(stack.mpBlocks);
        stack.mpBlocks = nullptr;
        stack.mCapacity = 0;
    }
}
constinit ThreadRecordList gCacheThreads{&EndRecord, nullptr};

// The calling thread's caches when they may be used (joining them on the thread's first call and
// answering a flush request first), else null.
[[gnu::noinline]] PoolThreadRecord* Usable() {
    PoolThreadRecord& record = tCaches;
    if (record.mState == eRecordActive) {
        const uint32_t epoch = CurrentEpoch(std::memory_order_acquire);
        if (record.mEpoch != epoch) {
            // Another thread asked for the blocks back: answer the request that was current when the
            // flush began, so that a later one is answered too.
            record.mEpoch = epoch;
            SizeClassPool::FlushThreadCaches();
        }
        return &record;
    }
    if (record.mState == eRecordNew) {
        record.mState = eRecordJoining;
        const uint32_t epoch = CurrentEpoch(std::memory_order_acquire);
        if (gCacheThreads.Join(&record)) {
            record.mState = eRecordActive;
            record.mEpoch = epoch;
            return &record;
        }
        record.mState = eRecordGone;
    }
    // Joining, or ending: the locked path serves.
    return nullptr;
}

// How many blocks a thread keeps per pool: about 32 KB of them, at least 8 and at most 256 (a 2 KB
// stack). A refill or a spill moves half of that under one lock; a smaller cache sent a thread that
// takes a few hundred small objects and then gives them back to the lock for nearly every block.
constexpr int kCacheBytes = 32768;
constexpr int kMinCacheBlocks = 8;
constexpr int kMaxCacheBlocks = 256;
// A pool keeps up to this many threads' caches' worth of spare blocks (at most 8 KB of pointers,
// taken when a cache first gives blocks back): enough for a few threads that end or give back whole
// caches at once; beyond it blocks go home to their chunks.
constexpr int kSpareCaches = 4;

} // namespace

// The fast paths: one look at the thread's record and a pop or a push, no lock, no atomic
// read-modify-write, no call. Everything else (first use, a flush request, an empty or full stack, a
// block the page map cannot vouch for, a pool without caches) goes the slow way.
void* SizeClassPool::Alloc(int size, const char* label) {
    // A request beyond the element size would overrun the block; on an 8-byte-pointer build a class
    // can outgrow its pool's listed size, and that must show at once rather than corrupt a neighbour.
    if (size > mElementSize) [[unlikely]] {
        RefuseOversized(size, label);
        return nullptr;
    }
    PoolThreadRecord& record = tCaches;
    const int index = mCacheIndex;
    if (index >= 0 && record.mEpoch == CurrentEpoch()) [[likely]] {
        CacheStack& stack = record.mStacks[index];
        const int32_t count = stack.mCount.load(std::memory_order_relaxed);
        if (count > 0) [[likely]] {
            void* const block = stack.mpBlocks[count - 1];
            stack.mCount.store(count - 1, std::memory_order_relaxed);
            BlockPool::MarkHandedOut(block, mElementSize);
            return block;
        }
    }
    return AllocSlow();
}

bool SizeClassPool::Free(void* p) {
    PoolThreadRecord& record = tCaches;
    const int index = mCacheIndex;
    if (index >= 0 && record.mEpoch == CurrentEpoch()) [[likely]] {
        CacheStack& stack = record.mStacks[index];
        const int32_t count = stack.mCount.load(std::memory_order_relaxed);
        if (count < stack.mCapacity &&
            pool_page_map::Find(index, p, mWholeElements) == pool_page_map::Owner::eBlock) [[likely]] {
            BlockPool::MarkFree(p, mElementSize);
            stack.mpBlocks[count] = p;
            stack.mCount.store(count + 1, std::memory_order_relaxed);
            return true;
        }
    }
    return FreeSlow(p);
}

void* SizeClassPool::AllocSlow() {
    void* p;
    if (mCacheIndex >= 0 && AllocFromCache(p))
        return p;
    return AllocLocked();
}

bool SizeClassPool::FreeSlow(void* p) {
    if (mCacheIndex >= 0 && FreeToCache(p))
        return true;
    return FreeLocked(p);
}

void SizeClassPool::EnableThreadCaches(int index) {
    int capacity = kCacheBytes / mElementSize;
    if (capacity < kMinCacheBlocks)
        capacity = kMinCacheBlocks;
    if (capacity > kMaxCacheBlocks)
        capacity = kMaxCacheBlocks;
    mCacheCapacity = capacity;
    mCacheBatch = capacity / 2;
    // Taken now rather than on first use, so that the heap's count does not move later under a
    // caller that balances its own allocations; without it the pool simply keeps no spares.
    const uint32_t spare = static_cast<uint32_t>(kSpareCaches * capacity);
    void** const spareBlocks = static_cast<void**>(
        GlobalHeap::AllocTagged(GlobalHeap::kTagPool, spare * sizeof(void*), alignof(void*)));
    platform::HeapLockGuard guard(mLock);
    mpSpareBlocks = spareBlocks;
    mSpareCapacity = spareBlocks ? static_cast<int32_t>(spare) : 0;
    mCacheIndex = index;
    for (const BlockPool* chunk = mpChunkHead; chunk; chunk = chunk->mpNext)
        if (chunk->GetStorage())
            pool_page_map::Mark(index, chunk->GetStorage(), chunk->GetStorageBytes(),
                                static_cast<uint32_t>(mElementSize));
}

void SizeClassPool::AskThreadsToFlush() {
    gFlushEpoch.mValue.fetch_add(kEpochStep, std::memory_order_release);
}

void SizeClassPool::FlushThreadCaches() {
    PoolThreadRecord& record = tCaches;
    if (record.mState != eRecordActive)
        return;
    for (int i = 0; i < kTablePoolCount; ++i) {
        CacheStack& stack = record.mStacks[i];
        const int32_t count = stack.mCount.load(std::memory_order_relaxed);
        if (count > 0)
            TablePool(i)->TakeBack(stack.mpBlocks, count, 0, stack.mCount);
    }
}

namespace {

// The thread's stack of the pool, its array taken on first use; null when the locked path must serve.
CacheStack* StackOf(int index, int capacity) {
    PoolThreadRecord* const record = Usable();
    if (!record) [[unlikely]]
        return nullptr;
    CacheStack& stack = record->mStacks[index];
    if (!stack.mpBlocks) {
        stack.mpBlocks = static_cast<void**>(
            GlobalHeap::Alloc(static_cast<uint32_t>(capacity * sizeof(void*)), alignof(void*)));
        if (!stack.mpBlocks)
            return nullptr;
        stack.mCapacity = capacity;
    }
    return &stack;
}

} // namespace

bool SizeClassPool::AllocFromCache(void*& out) {
    CacheStack* const stack = StackOf(mCacheIndex, mCacheCapacity);
    if (!stack)
        return false;
    int32_t count = stack->mCount.load(std::memory_order_relaxed);
    if (count == 0) {
        count = Refill(stack->mpBlocks, stack->mCount);
        if (count == 0)
            return false; // the pool could not grow: the locked path gives the answer
    }
    void* const block = stack->mpBlocks[count - 1];
    stack->mCount.store(count - 1, std::memory_order_relaxed);
    BlockPool::MarkHandedOut(block, mElementSize);
    out = block;
    return true;
}

bool SizeClassPool::FreeToCache(void* p) {
    // Only the pool's own blocks may be parked; anything else is the locked path's to judge. The page
    // map answers for most blocks; the directory for those in a chunk's first and last pages.
    const pool_page_map::Owner owner = pool_page_map::Find(mCacheIndex, p, mWholeElements);
    if (owner == pool_page_map::Owner::eNotBlock ||
        (owner == pool_page_map::Owner::eUnknown && !mDirectory.HoldsBlock(p, mWholeElements)))
        return false;
    CacheStack* const stack = StackOf(mCacheIndex, mCacheCapacity);
    if (!stack)
        return false;
    int32_t count = stack->mCount.load(std::memory_order_relaxed);
    if (count == mCacheCapacity) {
        // The oldest half goes home; the newest, likeliest still in the processor's cache, stay.
        TakeBack(stack->mpBlocks, mCacheBatch, count - mCacheBatch, stack->mCount);
        std::memmove(stack->mpBlocks, stack->mpBlocks + mCacheBatch,
                     sizeof(void*) * size_t(count - mCacheBatch));
        count = stack->mCount.load(std::memory_order_relaxed);
    }
    BlockPool::MarkFree(p, mElementSize);
    stack->mpBlocks[count] = p;
    stack->mCount.store(count + 1, std::memory_order_relaxed);
    return true;
}

int32_t SizeClassPool::Refill(void** stack, std::atomic<int32_t>& count) {
    platform::HeapLockGuard guard(mLock);
    int32_t taken = 0;
    if (mSpareCount > 0) {
        // The newest spares, likeliest still in a processor's cache; the chunks wait for the next time.
        taken = mSpareCount < mCacheBatch ? mSpareCount : mCacheBatch;
        mSpareCount -= taken;
        std::memcpy(stack, mpSpareBlocks + mSpareCount, sizeof(void*) * size_t(taken));
        count.store(taken, std::memory_order_relaxed);
        return taken;
    }
    while (taken < mCacheBatch) {
        // The pool grows only when no chunk has a free block and nothing was taken yet: a refill never
        // makes the pool larger than single allocations would.
        BlockPool* chunk = mpFirstFree;
        if (!chunk) {
            if (taken > 0 || mGrowthChunk <= 0 || !(chunk = NewChunk(mGrowthChunk)))
                break;
        }
        stack[taken++] = chunk->Take();
        if (chunk->GetFreeCount() == 0)
            ChunkEmptied(chunk);
    }
    count.store(taken, std::memory_order_relaxed);
    return taken;
}

void SizeClassPool::TakeBack(void* const* blocks, int32_t n, int32_t left, std::atomic<int32_t>& count) {
    platform::HeapLockGuard guard(mLock);
    int32_t kept = 0;
    // After the exit pass every block goes home, so that its chunk can go with its last block.
    if (!mbReleasedAtExit) {
        const int32_t room = mSpareCapacity - mSpareCount;
        kept = n < room ? n : room;
        std::memcpy(mpSpareBlocks + mSpareCount, blocks, sizeof(void*) * size_t(kept));
        mSpareCount += kept;
    }
    for (int32_t i = kept; i < n; ++i)
        PutBack(blocks[i]);
    count.store(left, std::memory_order_relaxed);
}

void SizeClassPool::ReturnSpareBlocks() {
    for (int32_t i = 0; i < mSpareCount; ++i)
        PutBack(mpSpareBlocks[i]);
    mSpareCount = 0;
}

int64_t SizeClassPool::ParkedBlocks() const {
    int64_t parked = 0;
    const int index = mCacheIndex;
    gCacheThreads.ReadLocked([&parked, index](const ThreadRecordList::Node* node) {
        for (; node; node = node->mpNext)
            parked += static_cast<const PoolThreadRecord*>(node)->mStacks[index].mCount.load(
                std::memory_order_relaxed);
    });
    return parked;
}
