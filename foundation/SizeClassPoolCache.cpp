// Size-class pools: the per-thread caches in front of the table's pools.
#include "foundation/SizeClassPool.h"

#include "foundation/GlobalHeap.h"
#include "foundation/PoolPageMap.h"
#include "foundation/ThreadRecordList.h"

#include <atomic>
#include <cstring>

using namespace size_class_pool_cache;

namespace {

enum RecordState : uint8_t { eRecordNew, eRecordJoining, eRecordActive, eRecordGone };

// The flush requests count in steps of two from 0, so that an odd number never matches one: a thread
// that may not use its caches (not joined yet, or ending) holds kNoEpoch, and the fast paths need only
// compare the thread's epoch with the current one.
constexpr uint32_t kEpochStep = 2;
static_assert(kNoEpoch % kEpochStep != 0, "no flush request matches kNoEpoch");

// The thread's place in the list of threads with caches; the caches themselves are the thread's
// tCaches, which the fast paths reach without this record.
struct PoolThreadRecord : ThreadRecordList::Node {
    RecordState mState = eRecordNew; // its thread's own
    const ThreadCaches* mpCaches = nullptr;
};
constinit thread_local PoolThreadRecord tRecord;

inline uint32_t CurrentEpoch(std::memory_order order = std::memory_order_relaxed) {
    return gFlushEpoch.mValue.load(order);
}

// At the thread's end: every parked block goes home, then the stacks themselves.
void EndRecord(ThreadRecordList::Node* node) {
    PoolThreadRecord& record = *static_cast<PoolThreadRecord*>(node);
    SizeClassPool::FlushThreadCaches();
    record.mState = eRecordGone;
    ThreadCaches& caches = tCaches;
    caches.mEpoch = kNoEpoch;
    for (CacheStack& stack : caches.mStacks) {
        GlobalHeap::Free(stack.mpBlocks);
        stack.mpBlocks = nullptr;
        stack.mCapacity = 0;
    }
}
constinit ThreadRecordList gCacheThreads{&EndRecord, nullptr};

// The calling thread's caches when they may be used (joining them on the thread's first call and
// answering a flush request first), else null.
[[gnu::noinline]] ThreadCaches* Usable() {
    PoolThreadRecord& record = tRecord;
    ThreadCaches& caches = tCaches;
    if (record.mState == eRecordActive) {
        const uint32_t epoch = CurrentEpoch(std::memory_order_acquire);
        if (caches.mEpoch != epoch) {
            // Another thread asked for the blocks back: answer the request that was current when the
            // flush began, so that a later one is answered too.
            caches.mEpoch = epoch;
            SizeClassPool::FlushThreadCaches();
        }
        return &caches;
    }
    if (record.mState == eRecordNew) {
        record.mState = eRecordJoining;
        record.mpCaches = &caches;
        const uint32_t epoch = CurrentEpoch(std::memory_order_acquire);
        if (gCacheThreads.Join(&record)) {
            record.mState = eRecordActive;
            caches.mEpoch = epoch;
            return &caches;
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
// taken when the pool's caches are enabled): enough for a few threads that end or give back whole
// caches at once; beyond it blocks go home to their chunks.
constexpr int kSpareCaches = 4;

} // namespace

void* SizeClassPool::AllocSlow() {
    void* p;
    if (HasThreadCaches() && AllocFromCache(p))
        return p;
    return AllocLocked();
}

bool SizeClassPool::FreeSlow(void* p) {
    if (HasThreadCaches() && FreeToCache(p))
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
    mCacheStackOffset = uintptr_t(index) * sizeof(CacheStack);
    mShortKey = pool_page_map::ShortKey(index);
    for (const BlockPool* chunk = mpChunkHead; chunk; chunk = chunk->mpNext)
        if (chunk->GetStorage())
            pool_page_map::Mark(index, chunk->GetStorage(), chunk->GetStorageBytes(),
                                static_cast<uint32_t>(mElementSize));
}

void SizeClassPool::AskThreadsToFlush() {
    gFlushEpoch.mValue.fetch_add(kEpochStep, std::memory_order_release);
}

void SizeClassPool::FlushThreadCaches() {
    if (tRecord.mState != eRecordActive)
        return;
    for (int i = 0; i < kTablePoolCount; ++i) {
        CacheStack& stack = tCaches.mStacks[i];
        const int32_t count = stack.mCount.load(std::memory_order_relaxed);
        if (count > 0)
            TablePool(i)->TakeBack(stack.mpBlocks, count, 0, stack.mCount);
    }
}

namespace {

// The thread's stack of the pool, its array taken on first use; null when the locked path must serve.
CacheStack* StackOf(int index, int capacity) {
    ThreadCaches* const caches = Usable();
    if (!caches) [[unlikely]]
        return nullptr;
    CacheStack& stack = caches->mStacks[index];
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
    // map answers for every block of a page-aligned chunk; the directory for anything it cannot place.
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
    if (!mbReleasedAtExit && mSpareCount < mSpareCapacity) {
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
            parked += static_cast<const PoolThreadRecord*>(node)->mpCaches->mStacks[index].mCount.load(
                std::memory_order_relaxed);
    });
    return parked;
}
