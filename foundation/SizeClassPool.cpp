// Size-class pools: chunks with intrusive free lists, the global pool lists, and the locked paths.
#include "foundation/SizeClassPool.h"

#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/PoolPageMap.h"
#include "platform/Heap.h"

#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------------
// BlockPool

namespace {

// Copies the word with memcpy, since an element size that is no multiple of 4 puts blocks at
// addresses a direct 32-bit read may not use.
uint32_t ReadWord(const void* block, int word) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(block) + 4 * word, 4);
    return v;
}

void WriteWord(void* block, int word, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(block) + 4 * word, &v, 4);
}

} // namespace

// Only records the sizes; storage comes with Init, so a chunk made for 0 blocks stays a record
// without memory. An element needs at least 8 bytes for the link and the guard, which
// SizeClassPool's constructor ensures by raising smaller sizes.
BlockPool::BlockPool(int elementSize, int heapTag, uint32_t storageAlignment)
    : mElementSize(elementSize), mHeapTag(heapTag), mStorageAlignment(storageAlignment) {}

bool BlockPool::Init(int n) {
    if (n <= 0)
        return false;
    if (!mpStorage) {
        // The product is taken in 64 bits so that it cannot wrap. Anything above 32 bits is
        // refused, because both the heap request and the free-list links are 32 bits wide.
        const uint64_t bytes = uint64_t(n) * uint64_t(mElementSize);
        if (bytes > 0xFFFFFFFFull)
            return false;
        // With a storage alignment of 4096, a chunk of 8192 bytes or more gets it, while one of
        // 4096 bytes falls back to 32.
        const uint32_t alignment =
            bytes >= kAlignmentsPerAlignedStorage * mStorageAlignment ? mStorageAlignment : kStorageAlignment;
        mpStorage =
            static_cast<uint8_t*>(GlobalHeap::AllocTagged(mHeapTag, static_cast<uint32_t>(bytes), alignment));
        if (!mpStorage)
            return false;
    }
    mBlockCount = n;
    uint32_t offset = 0;
    for (int i = 0; i < n; ++i, offset += static_cast<uint32_t>(mElementSize)) {
        uint8_t* block = mpStorage + offset;
        // Links every block to its neighbour, so a new chunk hands out blocks in address order.
        // Three blocks of 16 bytes get the links 17, 33 and 0: the next block's offset plus 1,
        // which leaves 0 free to mean the end.
        WriteWord(block, 0, i + 1 < n ? offset + static_cast<uint32_t>(mElementSize) + 1 : 0u);
        MarkFree(block, mElementSize);
    }
    mpFreeHead = mpStorage;
    mFreeCount = n;
    return true;
}

// Needs a free block: the head is read without a check, so callers look at the free count first.
// The guard word stays as it is, and the block leaves the free count although nobody uses it yet;
// UsedBytes corrects for that.
void* BlockPool::Take() {
    uint8_t* block = mpFreeHead;
    const uint32_t link = ReadWord(block, 0);
    mpFreeHead = link ? mpStorage + (link - 1) : nullptr;
    --mFreeCount;
    return block;
}

void* BlockPool::Pop() {
    void* block = Take();
    MarkHandedOut(block, mElementSize);
    return block;
}

// The block must be one of this chunk's, given by its start address; PutBack checks both before it
// calls. The block becomes the new head, so the last one returned is the next one taken. With the
// old head at offset 32 the link written is 33.
void BlockPool::Push(void* block) {
    const uint32_t link = mpFreeHead ? static_cast<uint32_t>(mpFreeHead - mpStorage) + 1 : 0u;
    WriteWord(block, 0, link);
    MarkFree(block, mElementSize);
    mpFreeHead = static_cast<uint8_t*>(block);
    ++mFreeCount;
}

bool BlockPool::Contains(const void* p) const {
    if (!mpStorage || mBlockCount <= 0)
        return false;
    const uint8_t* q = static_cast<const uint8_t*>(p);
    // The range stops at the start of the last block: with four blocks of 16 bytes the highest
    // address accepted is offset 48. Addresses inside earlier blocks pass too, so this is no test
    // for a block's start.
    return q >= mpStorage && q < mpStorage + GetStorageBytes() - (mElementSize - 1);
}

// Recognises a free block by its guard alone, without walking the free list. Push writes the
// guard, so a block put back here is not counted again by a second call. A chunk without storage
// has 0 bytes and the loop does not run.
int BlockPool::FreeAllBlocks() {
    int freed = 0;
    uint8_t* const end = mpStorage + GetStorageBytes();
    for (uint8_t* block = mpStorage; block < end; block += mElementSize) {
        if (ReadWord(block, 1) != kFreeGuard) {
            Push(block);
            ++freed;
        }
    }
    return freed;
}

// Leaves an empty chunk with neither storage nor blocks. Callers that still need the storage
// address or size, for the directory or the page map, must use them before this call.
void BlockPool::Release() {
    FreeAllBlocks();
    if (mbOwnsStorage && mpStorage)
        GlobalHeap::Free(mpStorage);
    mpStorage = nullptr;
    mpFreeHead = nullptr;
    mBlockCount = 0;
    mFreeCount = 0;
}

void* BlockPool::GetNextFree(const void* block) const {
    const uint32_t link = ReadWord(block, 0);
    return link ? mpStorage + (link - 1) : nullptr;
}

uint32_t BlockPool::GetGuardWord(const void* block) {
    return ReadWord(block, 1);
}

// ---------------------------------------------------------------------------------------------
// The two global lists. They change only while pools are built or destroyed; the lock keeps a pool
// made at run time (a test's, say) from racing with the release pass.

namespace {

// Both lists are doubly linked through the pools themselves, so joining or leaving allocates
// nothing. The first holds every pool in order of construction, the second only those found by
// size, smallest first.
struct PoolLists {
    int mAllCount = 0;
    SizeClassPool* mpAllHead = nullptr;
    SizeClassPool* mpAllTail = nullptr;
    int mSizeCount = 0;
    SizeClassPool* mpSizeHead = nullptr;
    SizeClassPool* mpSizeTail = nullptr;
};

// Constant initialisation makes the lists and their lock usable before any dynamic initialiser
// runs, so a pool built during start-up can join them.
constinit PoolLists gLists;
constinit platform::HeapLock gListLock;

} // namespace

// ---------------------------------------------------------------------------------------------
// SizeClassPool

SizeClassPool::SizeClassPool(bool inSizeList, const char*, int elementSize, int firstChunk, int growthChunk,
                             int heapTag, uint32_t chunkAlignment)
    : mElementSize(elementSize < 8 ? 8 : elementSize), mFirstChunk(firstChunk), mGrowthChunk(growthChunk),
      mHeapTag(heapTag), mChunkAlignment(chunkAlignment),
      mWholeElements(PoolChunkDirectory::WholeElementsCheck(static_cast<uint32_t>(mElementSize))) {
    {
        // The list lock is dropped before the pool's own lock is taken below. A release pass may
        // therefore meet this pool before it has a chunk, which ReleaseEmptyChunksOfPool allows
        // for by testing the head.
        platform::HeapLockGuard lists(gListLock);
        mpPrev = gLists.mpAllTail;
        if (gLists.mpAllTail)
            gLists.mpAllTail->mpNext = this;
        else
            gLists.mpAllHead = this;
        gLists.mpAllTail = this;
        ++gLists.mAllCount;
        mbInAllList = true;
        if (inSizeList) {
            InsertBySize(this);
            // Publishes the pool to lookups that take no lock; its sizes were already set in the
            // initialiser list.
            RebuildSizeTable();
        }
    }
    platform::HeapLockGuard guard(mLock);
    // The head record exists even when the first chunk is empty or its storage could not be had.
    if (!NewChunk(firstChunk > 0 ? firstChunk : 0))
        NewChunk(0);
}

SizeClassPool::~SizeClassPool() {
    {
        platform::HeapLockGuard guard(mLock);
        while (BlockPool* chunk = mpChunkHead) {
            mpChunkHead = chunk->mpNext;
            // Taken out of the directory while the chunk still has its storage, which Release
            // clears.
            mDirectory.Remove(chunk);
            chunk->Release();
            // The record was built by placement new in memory from the global heap, so its
            // destructor is run by hand before the memory goes back.
            chunk->~BlockPool();
            GlobalHeap::Free(chunk);
        }
        mpChunkTail = nullptr;
        mpFirstFree = nullptr;
        mChunkCount = 0;
    }
    // Taken only after the pool's lock is let go: ReleaseEmptyChunks locks the list first and a
    // pool second, and holding them here in the opposite order could deadlock.
    platform::HeapLockGuard lists(gListLock);
    // A missing neighbour means the pool is at that end of the list, so the list's head or tail is
    // changed instead of a neighbour's link.
    if (mbInAllList) {
        (mpPrev ? mpPrev->mpNext : gLists.mpAllHead) = mpNext;
        (mpNext ? mpNext->mpPrev : gLists.mpAllTail) = mpPrev;
        --gLists.mAllCount;
        mbInAllList = false;
    }
    if (mbInSizeList) {
        (mpPrevBySize ? mpPrevBySize->mpNextBySize : gLists.mpSizeHead) = mpNextBySize;
        (mpNextBySize ? mpNextBySize->mpPrevBySize : gLists.mpSizeTail) = mpPrevBySize;
        --gLists.mSizeCount;
        mbInSizeList = false;
        // Follows the unlinking, so that no slot names the pool once it is gone.
        RebuildSizeTable();
    }
}

// Caller holds the list lock. Equal sizes keep their order of arrival.
void SizeClassPool::InsertBySize(SizeClassPool* pool) {
    // Walks past equal sizes too: a new 16 in a list of 8, 16, 32 lands just before the 32, and
    // lookups keep finding the older 16. With no larger pool, `after` ends null and the new one
    // becomes the tail.
    SizeClassPool* after = gLists.mpSizeHead;
    while (after && after->mElementSize <= pool->mElementSize)
        after = after->mpNextBySize;
    pool->mpNextBySize = after;
    pool->mpPrevBySize = after ? after->mpPrevBySize : gLists.mpSizeTail;
    (pool->mpPrevBySize ? pool->mpPrevBySize->mpNextBySize : gLists.mpSizeHead) = pool;
    (after ? after->mpPrevBySize : gLists.mpSizeTail) = pool;
    ++gLists.mSizeCount;
    pool->mbInSizeList = true;
}

// Caller holds the list lock.
void SizeClassPool::RebuildSizeTable() {
    // With pools of 8, 16 and 32 bytes, slots 0 to 8 name the first, 9 to 16 the second, 17 to 32
    // the third, and higher slots are null. The release store pairs with the acquire load in
    // FindForSize, so a reader that sees the pool also sees its sizes.
    for (int slot = 0; slot < kSizeSlots; ++slot) {
        SizeClassPool* pool = gLists.mpSizeHead;
        while (pool && pool->mElementSize < slot)
            pool = pool->mpNextBySize;
        sSizeTable[slot].store(pool, std::memory_order_release);
    }
}

void SizeClassPool::RefuseOversized(int size, const char* label) const {
    ConsoleLine(eConsoleError, "Memory") << "SizeClassPool: " << (label ? label : "") << " needs " << size
                                         << " bytes, pool element is " << mElementSize;
}

SizeClassPool* SizeClassPool::FindForSizeFirstTime(int bytes) {
    // Building the pool table fills the size table as the general pools join the size list.
    TablePool(0);
    return sSizeTable[bytes <= 0 ? 0 : bytes].load(std::memory_order_acquire);
}

// A size below 0 goes back through FindForSize rather than straight to slot 0, so that the table
// is still built if this is the first lookup.
SizeClassPool* SizeClassPool::FindForSizeOffTable(int bytes) {
    return bytes > kLargestGeneralSize ? nullptr : FindForSize(0);
}

// Caller holds the pool's lock. The new chunk goes in at the head; null leaves the list unchanged.
BlockPool* SizeClassPool::NewChunk(int blocks) {
    void* record = GlobalHeap::Alloc(sizeof(BlockPool), alignof(BlockPool));
    if (!record)
        return nullptr;
    BlockPool* chunk = new (record) BlockPool(mElementSize, mHeapTag, mChunkAlignment);
    // Either step can fail: Init leaves no storage behind, while a failed Insert leaves storage
    // that Release must return. A request for 0 blocks skips both, so such a chunk is in the list
    // but not in the directory.
    if (blocks > 0 &&
        (!chunk->Init(blocks) || !mDirectory.Insert(chunk, chunk->GetStorage(), chunk->GetStorageBytes()))) {
        chunk->Release();
        chunk->~BlockPool();
        GlobalHeap::Free(record);
        return nullptr;
    }
    // Lets the lock-free path of Free recognise the chunk's blocks. The first chunk, made in the
    // constructor, is not marked here, since mCacheIndex is still kNoCache then.
    if (HasThreadCaches() && blocks > 0)
        pool_page_map::Mark(mCacheIndex, chunk->GetStorage(), chunk->GetStorageBytes(),
                            static_cast<uint32_t>(mElementSize));
    chunk->mSerial = ++mNextSerial;
    chunk->mpNext = mpChunkHead;
    if (mpChunkHead)
        mpChunkHead->mpPrev = chunk;
    else
        mpChunkTail = chunk;
    mpChunkHead = chunk;
    ++mChunkCount;
    // The newest chunk is the head, so if it has a free block it is the first that does. An empty
    // one must leave mpFirstFree alone.
    if (chunk->GetFreeCount() > 0)
        mpFirstFree = chunk;
    return chunk;
}

// Every chunk nearer the head than mpFirstFree is full, so the search can start behind the emptied
// chunk. When no chunk further on has a free block, mpFirstFree becomes null and the next
// allocation turns to spares or growth.
void SizeClassPool::ChunkEmptied(BlockPool* chunk) {
    if (chunk != mpFirstFree)
        return;
    BlockPool* next = chunk->mpNext;
    while (next && next->GetFreeCount() == 0)
        next = next->mpNext;
    mpFirstFree = next;
}

// Comparing serials tells which chunk lies nearer the head without walking the list. With
// mpFirstFree at serial 3, a block returned to chunk 5 moves it there, and one returned to chunk 2
// changes nothing.
void SizeClassPool::ChunkRefilled(BlockPool* chunk) {
    if (!mpFirstFree || chunk->mSerial > mpFirstFree->mSerial)
        mpFirstFree = chunk;
}

BlockPool* SizeClassPool::ChunkWithFreeBlock() {
    if (mpFirstFree)
        return mpFirstFree;
    if (mGrowthChunk <= 0)
        return nullptr;
    return NewChunk(mGrowthChunk);
}

void* SizeClassPool::AllocLocked() {
    platform::HeapLockGuard guard(mLock);
    if (!mpFirstFree && mSpareCount > 0) {
        // Blocks the thread caches gave back are free too: a caller without a cache (a thread at its end)
        // takes one before the pool grows or gives up.
        void* const block = mpSpareBlocks[--mSpareCount];
        // A spare block still looks free, with its guard set, so it needs the same marking that
        // Pop gives a block from a chunk.
        BlockPool::MarkHandedOut(block, mElementSize);
        return block;
    }
    if (BlockPool* const chunk = ChunkWithFreeBlock()) {
        void* const block = chunk->Pop();
        if (chunk->GetFreeCount() == 0)
            ChunkEmptied(chunk);
        return block;
    }
    if (mGrowthChunk <= 0) {
        // A fixed pool overflows to single blocks outside every chunk.
        return GlobalHeap::AllocTagged(mHeapTag, static_cast<uint32_t>(mElementSize),
                                       GlobalHeap::kDefaultAlignment);
    }
    // Reached only by a growing pool whose new chunk could not be had.
    return nullptr;
}

bool SizeClassPool::PutBack(void* p) {
    BlockPool* const chunk = mDirectory.Find(p);
    // A pointer into the middle of a block is not one the pool handed out.
    if (!chunk ||
        !PoolChunkDirectory::IsWholeElements(
            uint64_t(static_cast<const uint8_t*>(p) - static_cast<const uint8_t*>(chunk->GetStorage())),
            mWholeElements))
        return false;
    // Read before Push, which raises the count; afterwards a chunk that was full could not be told
    // from one that already had free blocks.
    const bool wasEmpty = chunk->GetFreeCount() == 0;
    chunk->Push(p);
    if (wasEmpty)
        ChunkRefilled(chunk);
    // After ReleaseAtExit a chunk goes as soon as its last block is back, the head chunk included.
    // This has to be the last step, because the chunk's record is freed with it.
    if (mbReleasedAtExit && chunk->GetFreeCount() == chunk->GetBlockCount())
        ReleaseChunk(chunk);
    return true;
}

bool SizeClassPool::FreeLocked(void* p) {
    platform::HeapLockGuard guard(mLock);
    if (PutBack(p))
        return true;
    // In a fixed pool, a pointer outside every chunk is taken for one of AllocLocked's single
    // blocks and goes to the global heap. A pointer into a chunk but not at a block's start is
    // refused, as is any foreign pointer in a growing pool.
    if (mGrowthChunk <= 0 && !mDirectory.Find(p)) {
        GlobalHeap::Free(p);
        return true;
    }
    return false;
}

int SizeClassPool::TotalBytes() const {
    platform::HeapLockGuard guard(mLock);
    int64_t total = 0;
    for (const BlockPool* chunk = mpChunkHead; chunk; chunk = chunk->mpNext)
        total += int64_t(chunk->GetBlockCount()) * mElementSize;
    return static_cast<int>(total);
}

// Counts blocks of chunks only; the single blocks a fixed pool takes from the global heap appear
// neither here nor in TotalBytes.
int SizeClassPool::UsedBytes() const {
    platform::HeapLockGuard guard(mLock);
    int64_t used = 0;
    for (const BlockPool* chunk = mpChunkHead; chunk; chunk = chunk->mpNext)
        used += int64_t(chunk->GetBlockCount() - chunk->GetFreeCount());
    // Parked and spare blocks have left their chunks' free counts though nobody uses them. Of 100
    // blocks with 60 in the free lists, 10 parked and 5 spare, 25 are in use.
    if (HasThreadCaches())
        used -= ParkedBlocks() + mSpareCount;
    return static_cast<int>(used * mElementSize);
}

int SizeClassPool::GetChunkCount() const {
    platform::HeapLockGuard guard(mLock);
    return mChunkCount;
}

void SizeClassPool::ReleaseChunk(BlockPool* chunk) {
    // Moves mpFirstFree on while the chunk's link to the next one can still be read.
    if (chunk == mpFirstFree) {
        BlockPool* next = chunk->mpNext;
        while (next && next->GetFreeCount() == 0)
            next = next->mpNext;
        mpFirstFree = next;
    }
    (chunk->mpPrev ? chunk->mpPrev->mpNext : mpChunkHead) = chunk->mpNext;
    (chunk->mpNext ? chunk->mpNext->mpPrev : mpChunkTail) = chunk->mpPrev;
    --mChunkCount;
    // The directory and the page map are cleared before Release, which resets the storage pointer
    // and the block count that the page map call passes on.
    mDirectory.Remove(chunk);
    if (HasThreadCaches())
        pool_page_map::Clear(chunk->GetStorage(), chunk->GetStorageBytes(), mCacheIndex,
                             static_cast<uint32_t>(mElementSize));
    chunk->Release();
    chunk->~BlockPool();
    GlobalHeap::Free(chunk);
}

void SizeClassPool::ReleaseEmptyChunksOfPool() {
    platform::HeapLockGuard guard(mLock);
    // Must come first: a spare block is missing from its chunk's free count, so its chunk would
    // not look entirely free.
    ReturnSpareBlocks();
    if (!mpChunkHead)
        return;
    // Starts behind the head, so the pool keeps one chunk even when nothing is in use.
    BlockPool* chunk = mpChunkHead->mpNext;
    while (chunk) {
        // Read in advance, since ReleaseChunk frees the record that holds the link.
        BlockPool* const next = chunk->mpNext;
        if (chunk->GetFreeCount() == chunk->GetBlockCount())
            ReleaseChunk(chunk);
        chunk = next;
    }
}

void SizeClassPool::ReleaseAtExit() {
    // Threads still running give back what they park, so that the chunks they kept can go too.
    AskThreadsToFlush();
    platform::HeapLockGuard guard(mLock);
    ReturnSpareBlocks();
    GlobalHeap::Free(mpSpareBlocks);
    mpSpareBlocks = nullptr;
    mSpareCapacity = 0;
    // Set under the same lock as the pass below: a chunk still in use now is released later by
    // PutBack, with no gap between the two.
    mbReleasedAtExit = true;
    // Unlike the ordinary pass, this one starts at the head, so a pool with nothing in use ends up
    // without chunks.
    BlockPool* chunk = mpChunkHead;
    while (chunk) {
        BlockPool* const next = chunk->mpNext;
        if (chunk->GetFreeCount() == chunk->GetBlockCount())
            ReleaseChunk(chunk);
        chunk = next;
    }
}

void SizeClassPool::ReleaseEmptyChunks() {
    // Blocks parked in this thread's caches go home first, so that their chunks can go; other threads
    // follow on their next operation (their chunks go in a later pass).
    AskThreadsToFlush();
    FlushThreadCaches();
    // Pool locks are taken one at a time, inside the list lock; never the other way round.
    platform::HeapLockGuard lists(gListLock);
    // A pool under destruction leaves the list only once its destructor gets the list lock held
    // here, so each pool met in this walk still exists, perhaps already without chunks.
    for (SizeClassPool* pool = gLists.mpAllHead; pool; pool = pool->mpNext)
        pool->ReleaseEmptyChunksOfPool();
}
