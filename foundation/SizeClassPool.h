// Size-class pools: fixed-size blocks carved from chunks, one lock per pool, a cache per thread in front.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

#include "foundation/PoolChunkDirectory.h"
#include "foundation/PoolPageMap.h"
#include "platform/Heap.h"
#include "platform/HeapLock.h"

// One chunk of a pool: storage for a fixed number of blocks with an intrusive free list.
// A free block holds two 32-bit words: word 0 links to the next free block of the same chunk
// (its byte offset in the storage + 1, 0 at the end of the list), word 1 holds the guard. A 32-bit link
// rather than a pointer keeps 8-byte blocks possible with 8-byte pointers; a byte offset rather than an
// index keeps divisions and multiplications off the free list.
class BlockPool {
public:
    static constexpr uint32_t kFreeGuard = 0x12345678u;
    // The storage alignment of a chunk unless its pool asks for more.
    static constexpr uint32_t kStorageAlignment = 32;
    // A larger alignment is taken only for storage of at least this many times it: the slack it can cost
    // stays a fraction of the chunk (a 1 KB chunk on a page of its own would cost five times its size).
    static constexpr uint64_t kAlignmentsPerAlignedStorage = 2;

    BlockPool(int elementSize, int heapTag, uint32_t storageAlignment = kStorageAlignment);
    // Takes storage for n blocks (if it has none) and threads all n on the free list.
    // False when the storage cannot be had; the chunk is then left empty.
    bool Init(int n);
    // Hands out the free head: its guard word becomes 0 and all its bytes are the caller's.
    void* Pop();
    // Takes the free head without handing it out: it keeps the look of a free block (for a thread cache).
    void* Take();
    void Push(void* block);
    bool Contains(const void* p) const;
    // Puts every block whose word 1 is not the guard back on the free list; returns how many.
    int FreeAllBlocks();
    // FreeAllBlocks, then the storage back to the global heap when the chunk owns it.
    void Release();

    // The block that word 0 of a free block links to (null at the end).
    void* GetNextFree(const void* block) const;
    static uint32_t GetGuardWord(const void* block);
    // A released block's look: the guard in word 1 and, in sanitizer builds, its bytes past the two
    // words off limits (the pool keeps its memory, so the address checker would take it for live).
    static void MarkFree(void* block, int elementSize) {
        const uint32_t guard = kFreeGuard;
        std::memcpy(static_cast<uint8_t*>(block) + 4, &guard, 4);
        if (elementSize > kFreeWordBytes)
            platform::Heap::Poison(static_cast<uint8_t*>(block) + kFreeWordBytes,
                                   size_t(elementSize - kFreeWordBytes));
    }
    // A block handed out: guard word 0, every byte usable.
    static void MarkHandedOut(void* block, int elementSize) {
        const uint32_t zero = 0;
        std::memcpy(static_cast<uint8_t*>(block) + 4, &zero, 4);
        platform::Heap::Unpoison(block, size_t(elementSize));
    }
    // The link and the guard, which the pool itself reads in a free block.
    static constexpr int kFreeWordBytes = 8;

    int GetBlockCount() const { return mBlockCount; }
    int GetFreeCount() const { return mFreeCount; }
    const void* GetStorage() const { return mpStorage; }
    uint64_t GetStorageBytes() const { return uint64_t(mBlockCount) * uint64_t(mElementSize); }

    BlockPool* mpPrev = nullptr;
    BlockPool* mpNext = nullptr;
    // The chunk's place in its pool's order of creation: a higher number lies nearer the head.
    uint64_t mSerial = 0;

private:
    uint8_t* mpFreeHead = nullptr;
    int mElementSize;
    int mHeapTag;
    uint32_t mStorageAlignment;
    bool mbOwnsStorage = true;
    int mBlockCount = 0;
    int mFreeCount = 0;
    uint8_t* mpStorage = nullptr;
};

// What the inline fast paths of the pools read of the calling thread's caches; the rest of a thread's
// record is SizeClassPoolCache.cpp's.
namespace size_class_pool_cache {

// The table's row count.
inline constexpr int kTablePools = 30;
// The stack slot of a pool without caches: never given an array, so both fast paths turn it away.
inline constexpr int kNoCache = kTablePools;
// The epoch of a thread that may not use its caches (not joined yet, or ending); no flush request
// ever has it.
inline constexpr uint32_t kNoEpoch = 1;

// A thread's cache of one pool: a stack of parked blocks, newest on top. Only its thread changes it;
// the count is read by UsedBytes from any thread under the pool's lock, which every change of the count
// that moves blocks between the cache and the pool holds too.
struct CacheStack {
    std::atomic<int32_t> mCount{0};
    int32_t mCapacity = 0;     // 0 until the stack's array is taken: a release then goes the slow way
    void** mpBlocks = nullptr; // the pool's cache capacity, taken on the thread's first use of the pool
};

struct ThreadCaches {
    uint32_t mEpoch = kNoEpoch; // the flush request the thread last answered, while it may use them
    CacheStack mStacks[kTablePools + 1];
};
inline constinit thread_local ThreadCaches tCaches;

// Raised to ask every thread to give back its cached blocks. Read by every cached call: alone on its
// cache line, so that no write elsewhere takes the line away from the readers.
struct alignas(64) FlushEpoch {
    std::atomic<uint32_t> mValue{0};
};
inline constinit FlushEpoch gFlushEpoch;

} // namespace size_class_pool_cache

// The table's pools (the 30 engine statics) have a cache per thread in front of their chunks: a small
// stack of free blocks, filled from the pool and given back to it in batches under one lock, so most
// allocations and releases take no lock at all. A released block goes to the releasing thread's cache,
// whichever thread took it. Blocks parked in caches count as free in UsedBytes. A thread gives back its
// cached blocks when it ends, when it runs ReleaseEmptyChunks, and on its next pool operation after
// another thread ran it. Pools made at run time (tests, tools) have no caches: every call takes the lock.
class alignas(64) SizeClassPool {
public:
    // The pool table's row count.
    static constexpr int kTablePoolCount = size_class_pool_cache::kTablePools;
    // The largest general pool's element size.
    static constexpr int kLargestGeneralSize = 768;

    // The name is not kept. An element size below 8 is raised to 8 so that a free block's two words fit.
    // A pool that joins the size list must be built before other threads look up pools by size.
    SizeClassPool(bool inSizeList, const char* name, int elementSize, int firstChunk, int growthChunk,
                  int heapTag)
        : SizeClassPool(inSizeList, name, elementSize, firstChunk, growthChunk, heapTag,
                        BlockPool::kStorageAlignment) {}
    ~SizeClassPool();
    SizeClassPool(const SizeClassPool&) = delete;
    SizeClassPool& operator=(const SizeClassPool&) = delete;

    // The first pool of the size list whose element size is at least `bytes` ("Block8" ... "Block768");
    // null above 768. A table lookup, rebuilt whenever the size list changes.
    static SizeClassPool* FindForSize(int bytes) {
        // One unsigned comparison keeps both sizes above the table and sizes below 0 off the fast path.
        if (static_cast<uint32_t>(bytes) > uint32_t(kLargestGeneralSize)) [[unlikely]]
            return FindForSizeOffTable(bytes);
        // Once the table's pools exist every slot names a pool: an empty slot means not built yet.
        SizeClassPool* const pool = sSizeTable[bytes].load(std::memory_order_acquire);
        if (!pool) [[unlikely]]
            return FindForSizeFirstTime(bytes);
        return pool;
    }
    // A typed pool by its table name ("FunctionBase", "WeakPointerSlot", ...); null if unknown.
    // Callers cache the result in a function-local static.
    static SizeClassPool* FindByName(const char* name);
    // Every pool gives back the chunks that are entirely free, except its head chunk. The calling
    // thread's caches are given back first; other threads give theirs back on their next operation.
    static void ReleaseEmptyChunks();
    // The calling thread gives back every block its caches hold.
    static void FlushThreadCaches();

    // Every element has the pool's element size. Null when no storage can be had, and null (with a
    // console line naming the label) when size is larger than the element size.
    void* Alloc(int size, const char* label);
    // False when p is not the pool's (a growing pool changes nothing then).
    bool Free(void* p);
    // The exit function of a pool of the table, which is never destroyed: every chunk whose blocks are
    // all free goes back to the global heap, and a chunk that still holds elements stays until its last
    // element comes back, so an object released late in the exit still finds its memory. The pool
    // stays in both lists, so late look-ups by size or name still find it.
    void ReleaseAtExit();
    int TotalBytes() const;
    // Elements handed out and not given back (blocks parked in thread caches are free).
    int UsedBytes() const;
    int GetElementSize() const { return mElementSize; }
    int GetFirstChunk() const { return mFirstChunk; }
    int GetGrowthChunk() const { return mGrowthChunk; }
    int GetHeapTag() const { return mHeapTag; }
    int GetChunkCount() const;
    // The newest chunk; inspect only while no other thread uses the pool.
    const BlockPool* GetHeadChunk() const { return mpChunkHead; }

private:
    // The table's pools give their chunks a larger alignment (see BuildTable).
    SizeClassPool(bool inSizeList, const char* name, int elementSize, int firstChunk, int growthChunk,
                  int heapTag, uint32_t chunkAlignment);

    // FindForSize's table: for each request size, the first pool of the size list that serves it (one
    // slot per byte: a pool made at run time may join the size list with any element size). Rebuilt,
    // under the list lock, whenever the size list changes; read without a lock. A slot's pool has its
    // sizes set before the slot names it (a release store).
    static constexpr int kSizeSlots = kLargestGeneralSize + 1;
    static inline constinit std::atomic<SizeClassPool*> sSizeTable[kSizeSlots] = {};
    static SizeClassPool* FindForSizeFirstTime(int bytes);
    // Null above the table; the smallest pool for a size below 0, as for 0.
    [[gnu::noinline, gnu::cold]] static SizeClassPool* FindForSizeOffTable(int bytes);
    [[gnu::noinline, gnu::cold]] void RefuseOversized(int size, const char* label) const;

    static void InsertBySize(SizeClassPool* pool);
    static void RebuildSizeTable();
    // The table's pools, built on first use (SizeClassPoolTable.cpp).
    static bool BuildTable();
    static SizeClassPool* TablePool(int index);
    void EnableThreadCaches(int index);
    bool HasThreadCaches() const { return mCacheIndex != size_class_pool_cache::kNoCache; }
    // The pool's stack among a thread's caches, from its byte offset: the fast paths need no index
    // arithmetic.
    size_class_pool_cache::CacheStack& StackIn(size_class_pool_cache::ThreadCaches& caches) const {
        return *reinterpret_cast<size_class_pool_cache::CacheStack*>(reinterpret_cast<char*>(caches.mStacks) +
                                                                     mCacheStackOffset);
    }
    // Every thread gives back its cached blocks on its next pool operation.
    static void AskThreadsToFlush();

    // Caller holds the lock for everything below.
    BlockPool* NewChunk(int blocks);
    // Unlinks the chunk, releases its storage and frees its record.
    void ReleaseChunk(BlockPool* chunk);
    void ReleaseEmptyChunksOfPool();
    // The first chunk from the head that has a free block, growing the pool when none has; null when
    // the pool cannot grow.
    BlockPool* ChunkWithFreeBlock();
    // A chunk ran out of free blocks, or got one back.
    void ChunkEmptied(BlockPool* chunk);
    void ChunkRefilled(BlockPool* chunk);
    // Puts back a block known to be the pool's; false for a foreign one.
    bool PutBack(void* p);

    // Everything the fast paths of Alloc and Free leave: the thread caches' slow side, then the lock.
    void* AllocSlow();
    bool FreeSlow(void* p);
    // Locked paths.
    void* AllocLocked();
    bool FreeLocked(void* p);

    // Thread caches (SizeClassPoolCache.cpp). False when the calling thread has no usable cache; the
    // caller then takes the locked path.
    bool AllocFromCache(void*& out);
    bool FreeToCache(void* p);
    // Fills an empty cache stack with up to a batch of blocks and sets its count, under the lock; how
    // many it took.
    int32_t Refill(void** stack, std::atomic<int32_t>& count);
    // Gives the cached blocks blocks[0, n) back to their chunks and sets the cache's count to `left`,
    // under the lock.
    void TakeBack(void* const* blocks, int32_t n, int32_t left, std::atomic<int32_t>& count);
    // Blocks of this pool parked in the caches of all threads; caller holds the lock.
    int64_t ParkedBlocks() const;
    // Puts every spare block back in its chunk; caller holds the lock.
    void ReturnSpareBlocks();

    // Read by every call without the lock; set while the pool is built.
    int mElementSize;
    int mFirstChunk;
    int mGrowthChunk;
    int mHeapTag;
    uint32_t mChunkAlignment;
    int mCacheIndex = size_class_pool_cache::kNoCache; // the thread caches' slot of a table pool
    // mCacheIndex's stack's byte offset in ThreadCaches::mStacks.
    uintptr_t mCacheStackOffset =
        uintptr_t(size_class_pool_cache::kNoCache) * sizeof(size_class_pool_cache::CacheStack);
    int mCacheCapacity = 0;
    int mCacheBatch = 0;
    uint64_t mWholeElements; // PoolChunkDirectory::WholeElementsCheck of the element size
    uint32_t mShortKey = pool_page_map::kNoShortKey; // pool_page_map::ShortKey of a table pool
    PoolChunkDirectory mDirectory;

    // Links of the two global lists, changed only while pools are built or destroyed.
    SizeClassPool* mpPrev = nullptr;
    SizeClassPool* mpNext = nullptr;
    SizeClassPool* mpPrevBySize = nullptr;
    SizeClassPool* mpNextBySize = nullptr;
    bool mbInAllList = false;
    bool mbInSizeList = false;

    // The lock and what it guards, on cache lines of their own: threads that wait for the lock do not
    // slow down the readers of the fields above.
    alignas(64) mutable platform::HeapLock mLock;
    int mChunkCount = 0;
    BlockPool* mpChunkHead = nullptr;
    BlockPool* mpChunkTail = nullptr;
    BlockPool* mpFirstFree = nullptr; // the first chunk from the head with a free block, or null
    uint64_t mNextSerial = 0;
    bool mbReleasedAtExit = false;
    // Blocks that thread caches gave back, kept as they are (free, with the guard) instead of being
    // threaded back on their chunks' lists: the next refill takes them without touching their memory,
    // which a thread's first and last moments (an empty cache filling, a full one given back whole)
    // would otherwise do block by block. They count as free; they go home before any chunk may go.
    void** mpSpareBlocks = nullptr;
    int32_t mSpareCount = 0;
    int32_t mSpareCapacity = 0;
};

// The fast paths: one look at the thread's caches and a pop or a push, no lock, no atomic
// read-modify-write, no call. Everything else (first use, a flush request, an empty or full stack, a
// block the page map cannot vouch for, a pool without caches) goes the slow way.
inline void* SizeClassPool::Alloc(int size, const char* label) {
    using namespace size_class_pool_cache;
    // A request beyond the element size would overrun the block; on an 8-byte-pointer build a class
    // can outgrow its pool's listed size, and that must show at once rather than corrupt a neighbour.
    if (size > mElementSize) [[unlikely]] {
        RefuseOversized(size, label);
        return nullptr;
    }
    ThreadCaches& caches = tCaches;
    if (caches.mEpoch == gFlushEpoch.mValue.load(std::memory_order_relaxed)) [[likely]] {
        CacheStack& stack = StackIn(caches);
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

inline bool SizeClassPool::Free(void* p) {
    using namespace size_class_pool_cache;
    ThreadCaches& caches = tCaches;
    if (caches.mEpoch == gFlushEpoch.mValue.load(std::memory_order_relaxed)) [[likely]] {
        CacheStack& stack = StackIn(caches);
        const int32_t count = stack.mCount.load(std::memory_order_relaxed);
        if (count < stack.mCapacity && pool_page_map::IsBlock(mShortKey, p, mWholeElements)) [[likely]] {
            BlockPool::MarkFree(p, mElementSize);
            stack.mpBlocks[count] = p;
            stack.mCount.store(count + 1, std::memory_order_relaxed);
            return true;
        }
    }
    return FreeSlow(p);
}
