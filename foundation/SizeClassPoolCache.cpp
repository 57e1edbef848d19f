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
    void** mpBlocks = nullptr; // the pool's cache capacity, taken on the thread's first use of the pool
};

enum RecordState : uint8_t { eRecordNew, eRecordJoining, eRecordActive, eRecordGone };

struct PoolThreadRecord : ThreadRecordList::Node {
    CacheStack mStacks[SizeClassPool::kTablePoolCount];
    uint32_t mEpoch = 0;             // the flush request the thread last answered
    RecordState mState = eRecordNew; // its thread's own
};
constinit thread_local PoolThreadRecord tCaches;

// Raised to ask every thread to give back its cached blocks.
constinit std::atomic<uint32_t> gFlushEpoch{0};

// At the thread's end: every parked block goes home, then the stacks themselves.
void EndRecord(ThreadRecordList::Node* node) {
    PoolThreadRecord& record = *static_cast<PoolThreadRecord*>(node);
    SizeClassPool::FlushThreadCaches();
    record.mState = eRecordGone;
    for (CacheStack& stack : record.mStacks) {
        GlobalHeap::Free(stack.mpBlocks);
        stack.mpBlocks = nullptr;
    }
}
constinit ThreadRecordList gCacheThreads{&EndRecord, nullptr};

[[gnu::noinline]] PoolThreadRecord* UsableSlow(PoolThreadRecord& record) {
    if (record.mState == eRecordActive) {
        // Another thread asked for the blocks back: answer the request that was current when the
        // flush began, so that a later one is answered too.
        record.mEpoch = gFlushEpoch.load(std::memory_order_acquire);
        SizeClassPool::FlushThreadCaches();
        return &record;
    }
    if (record.mState == eRecordNew) {
        record.mState = eRecordJoining;
        record.mEpoch = gFlushEpoch.load(std::memory_order_acquire);
        if (gCacheThreads.Join(&record)) {
            record.mState = eRecordActive;
            return &record;
        }
        record.mState = eRecordGone;
    }
    // Joining, or ending: the locked path serves.
    return nullptr;
}

// The calling thread's caches when they may be used, else null.
inline PoolThreadRecord* Usable() {
    PoolThreadRecord& record = tCaches;
    if (record.mState == eRecordActive && record.mEpoch == gFlushEpoch.load(std::memory_order_relaxed))
        [[likely]]
        return &record;
    return UsableSlow(record);
}

// How many blocks a thread keeps per pool: about 32 KB of them, at least 8 and at most 256 (a 2 KB
// stack). A refill or a spill moves half of that under one lock; a smaller cache sent a thread that
// takes a few hundred small objects and then gives them back to the lock for nearly every block.
constexpr int kCacheBytes = 32768;
constexpr int kMinCacheBlocks = 8;
constexpr int kMaxCacheBlocks = 256;

} // namespace

void* SizeClassPool::Alloc(int size, const char* label) {
    // A request beyond the element size would overrun the block; on an 8-byte-pointer build a class
    // can outgrow its pool's listed size, and that must show at once rather than corrupt a neighbour.
    if (size > mElementSize) [[unlikely]] {
        RefuseOversized(size, label);
        return nullptr;
    }
    void* p;
    if (mCacheIndex >= 0 && AllocFromCache(p)) [[likely]]
        return p;
    return AllocLocked();
}

bool SizeClassPool::Free(void* p) {
    if (mCacheIndex >= 0 && FreeToCache(p)) [[likely]]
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
    platform::HeapLockGuard guard(mLock);
    mCacheIndex = index;
    for (const BlockPool* chunk = mpChunkHead; chunk; chunk = chunk->mpNext)
        if (chunk->GetStorage())
            pool_page_map::Mark(index, chunk->GetStorage(), chunk->GetStorageBytes(),
                                static_cast<uint32_t>(mElementSize));
}

void SizeClassPool::AskThreadsToFlush() {
    gFlushEpoch.fetch_add(1, std::memory_order_release);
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

bool SizeClassPool::AllocFromCache(void*& out) {
    PoolThreadRecord* const record = Usable();
    if (!record) [[unlikely]]
        return false;
    CacheStack& stack = record->mStacks[mCacheIndex];
    int32_t count = stack.mCount.load(std::memory_order_relaxed);
    if (count == 0) [[unlikely]] {
        if (!stack.mpBlocks) {
            stack.mpBlocks = static_cast<void**>(
                GlobalHeap::Alloc(static_cast<uint32_t>(mCacheCapacity * sizeof(void*)), alignof(void*)));
            if (!stack.mpBlocks)
                return false;
        }
        count = Refill(stack.mpBlocks, stack.mCount);
        if (count == 0)
            return false; // the pool could not grow: the locked path gives the answer
    }
    void* const block = stack.mpBlocks[count - 1];
    stack.mCount.store(count - 1, std::memory_order_relaxed);
    BlockPool::MarkHandedOut(block, mElementSize);
    out = block;
    return true;
}

bool SizeClassPool::FreeToCache(void* p) {
    PoolThreadRecord* const record = Usable();
    if (!record) [[unlikely]]
        return false;
    // Only the pool's own blocks may be parked; anything else is the locked path's to judge. The page
    // map answers for most blocks; the directory for those in a chunk's first and last pages.
    const pool_page_map::Owner owner = pool_page_map::Find(mCacheIndex, p, mWholeElements);
    if (owner == pool_page_map::Owner::eNotBlock ||
        (owner == pool_page_map::Owner::eUnknown && !mDirectory.HoldsBlock(p, mWholeElements))) [[unlikely]]
        return false;
    CacheStack& stack = record->mStacks[mCacheIndex];
    int32_t count = stack.mCount.load(std::memory_order_relaxed);
    if (count == mCacheCapacity || !stack.mpBlocks) [[unlikely]] {
        if (!stack.mpBlocks) {
            stack.mpBlocks = static_cast<void**>(
                GlobalHeap::Alloc(static_cast<uint32_t>(mCacheCapacity * sizeof(void*)), alignof(void*)));
            if (!stack.mpBlocks)
                return false;
        } else {
            // The oldest half goes home; the newest, likeliest still in the processor's cache, stay.
            TakeBack(stack.mpBlocks, mCacheBatch, count - mCacheBatch, stack.mCount);
            std::memmove(stack.mpBlocks, stack.mpBlocks + mCacheBatch,
                         sizeof(void*) * size_t(count - mCacheBatch));
        }
        count = stack.mCount.load(std::memory_order_relaxed);
    }
    BlockPool::MarkFree(p, mElementSize);
    stack.mpBlocks[count] = p;
    stack.mCount.store(count + 1, std::memory_order_relaxed);
    return true;
}

int32_t SizeClassPool::Refill(void** stack, std::atomic<int32_t>& count) {
    platform::HeapLockGuard guard(mLock);
    int32_t taken = 0;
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
    for (int32_t i = 0; i < n; ++i)
        PutBack(blocks[i]);
    count.store(left, std::memory_order_relaxed);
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
