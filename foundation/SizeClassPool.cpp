// Size-class pools: chunks with intrusive free lists, the global pool lists and the pool table.
#include "foundation/SizeClassPool.h"

#include "foundation/Console.h"
#include "foundation/EngineStatics.h"
#include "foundation/GlobalHeap.h"
#include "foundation/PoolElementSizes.h"
#include "platform/Heap.h"

#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------------
// BlockPool

namespace {

uint32_t ReadWord(const void* block, int word) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(block) + 4 * word, 4);
    return v;
}

void WriteWord(void* block, int word, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(block) + 4 * word, &v, 4);
}

// The pool keeps its memory, so the address sanitizer would take a free block for a live one: keep a
// free block off limits past its two words (the link and the guard, which the pool itself reads).
constexpr int kFreeWordBytes = 8;
void PoisonFreeBlock(uint8_t* block, int elementSize) {
    if (elementSize > kFreeWordBytes)
        platform::Heap::Poison(block + kFreeWordBytes, size_t(elementSize - kFreeWordBytes));
}

} // namespace

BlockPool::BlockPool(int elementSize, int heapTag) : mElementSize(elementSize), mHeapTag(heapTag) {}

bool BlockPool::Init(int n) {
    if (n <= 0)
        return false;
    if (!mpStorage) {
        const uint64_t bytes = uint64_t(n) * uint64_t(mElementSize);
        if (bytes > 0xFFFFFFFFull)
            return false;
        mpStorage =
            static_cast<uint8_t*>(GlobalHeap::AllocTagged(mHeapTag, static_cast<uint32_t>(bytes), 32));
        if (!mpStorage)
            return false;
    }
    mBlockCount = n;
    for (int i = 0; i < n; ++i) {
        uint8_t* block = Block(i);
        WriteWord(block, 0, i + 1 < n ? static_cast<uint32_t>(i + 2) : 0u);
        WriteWord(block, 1, kFreeGuard);
        PoisonFreeBlock(block, mElementSize);
    }
    mpFreeHead = Block(0);
    mFreeCount = n;
    return true;
}

void* BlockPool::Pop() {
    uint8_t* block = mpFreeHead;
    const uint32_t link = ReadWord(block, 0);
    mpFreeHead = link ? Block(static_cast<int>(link - 1)) : nullptr;
    WriteWord(block, 1, 0);
    platform::Heap::Unpoison(block, size_t(mElementSize));
    --mFreeCount;
    return block;
}

void BlockPool::Push(void* block) {
    const uint32_t link =
        mpFreeHead ? static_cast<uint32_t>((mpFreeHead - mpStorage) / mElementSize + 1) : 0u;
    WriteWord(block, 0, link);
    WriteWord(block, 1, kFreeGuard);
    PoisonFreeBlock(static_cast<uint8_t*>(block), mElementSize);
    mpFreeHead = static_cast<uint8_t*>(block);
    ++mFreeCount;
}

bool BlockPool::Contains(const void* p) const {
    if (!mpStorage || mBlockCount <= 0)
        return false;
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return q >= mpStorage && q <= Block(mBlockCount - 1);
}

int BlockPool::FreeAllBlocks() {
    int freed = 0;
    for (int i = 0; i < mBlockCount; ++i) {
        uint8_t* block = Block(i);
        if (ReadWord(block, 1) != kFreeGuard) {
            Push(block);
            ++freed;
        }
    }
    return freed;
}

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
    return link ? Block(static_cast<int>(link - 1)) : nullptr;
}

uint32_t BlockPool::GetGuardWord(const void* block) {
    return ReadWord(block, 1);
}

// ---------------------------------------------------------------------------------------------
// The two global lists. They change only while pools are built or destroyed; the lock keeps a pool
// made at run time (a test's, say) from racing with the release pass. Pools of the size list are
// built during static construction only, so size lookups read that list without the lock.

namespace {

struct PoolLists {
    int mAllCount = 0;
    SizeClassPool* mpAllHead = nullptr;
    SizeClassPool* mpAllTail = nullptr;
    int mSizeCount = 0;
    SizeClassPool* mpSizeHead = nullptr;
    SizeClassPool* mpSizeTail = nullptr;
};

constinit PoolLists gLists;
constinit platform::HeapLock gListLock;

void EnsurePoolTable();

} // namespace

// ---------------------------------------------------------------------------------------------
// SizeClassPool

SizeClassPool::SizeClassPool(bool inSizeList, const char*, int elementSize, int firstChunk, int growthChunk,
                             int heapTag)
    : mElementSize(elementSize < 8 ? 8 : elementSize), mFirstChunk(firstChunk), mGrowthChunk(growthChunk),
      mHeapTag(heapTag) {
    {
        platform::HeapLockGuard lists(gListLock);
        mpPrev = gLists.mpAllTail;
        if (gLists.mpAllTail)
            gLists.mpAllTail->mpNext = this;
        else
            gLists.mpAllHead = this;
        gLists.mpAllTail = this;
        ++gLists.mAllCount;
        mbInAllList = true;
        if (inSizeList)
            InsertBySize(this);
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
            chunk->Release();
            chunk->~BlockPool();
            GlobalHeap::Free(chunk);
        }
        mpChunkTail = nullptr;
        mChunkCount = 0;
    }
    platform::HeapLockGuard lists(gListLock);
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
    }
}

// Caller holds the list lock. Equal sizes keep their order of arrival.
void SizeClassPool::InsertBySize(SizeClassPool* pool) {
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

// Caller holds the pool's lock. The new chunk goes in at the head; null leaves the list unchanged.
BlockPool* SizeClassPool::NewChunk(int blocks) {
    void* record = GlobalHeap::Alloc(sizeof(BlockPool), alignof(BlockPool));
    if (!record)
        return nullptr;
    BlockPool* chunk = new (record) BlockPool(mElementSize, mHeapTag);
    if (blocks > 0 && !chunk->Init(blocks)) {
        chunk->~BlockPool();
        GlobalHeap::Free(record);
        return nullptr;
    }
    chunk->mpNext = mpChunkHead;
    if (mpChunkHead)
        mpChunkHead->mpPrev = chunk;
    else
        mpChunkTail = chunk;
    mpChunkHead = chunk;
    ++mChunkCount;
    return chunk;
}

void* SizeClassPool::Alloc(int size, const char* label) {
    // A request beyond the element size would overrun the block; on an 8-byte-pointer build a class
    // can outgrow its pool's listed size, and that must show at once rather than corrupt a neighbour.
    if (size > mElementSize) {
        ConsoleLine(eConsoleError, "Memory") << "SizeClassPool: " << (label ? label : "") << " needs " << size
                                             << " bytes, pool element is " << mElementSize;
        return nullptr;
    }
    platform::HeapLockGuard guard(mLock);
    for (;;) {
        for (BlockPool* chunk = mpChunkHead; chunk; chunk = chunk->mpNext)
            if (chunk->GetFreeCount() > 0)
                return chunk->Pop();
        if (mGrowthChunk <= 0) {
            // A fixed pool overflows to single blocks outside every chunk.
            return GlobalHeap::AllocTagged(mHeapTag, static_cast<uint32_t>(mElementSize),
                                           GlobalHeap::kDefaultAlignment);
        }
        if (!NewChunk(mGrowthChunk))
            return nullptr;
    }
}

bool SizeClassPool::Free(void* p) {
    platform::HeapLockGuard guard(mLock);
    for (BlockPool* chunk = mpChunkHead; chunk; chunk = chunk->mpNext) {
        if (chunk->Contains(p)) {
            // A pointer into the middle of a block is not one the pool handed out.
            const auto offset =
                static_cast<const uint8_t*>(p) - static_cast<const uint8_t*>(chunk->GetStorage());
            if (offset % mElementSize != 0)
                return false;
            chunk->Push(p);
            if (mbReleasedAtExit && chunk->GetFreeCount() == chunk->GetBlockCount())
                ReleaseChunk(chunk);
            return true;
        }
    }
    if (mGrowthChunk <= 0) {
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

int SizeClassPool::UsedBytes() const {
    platform::HeapLockGuard guard(mLock);
    int64_t used = 0;
    for (const BlockPool* chunk = mpChunkHead; chunk; chunk = chunk->mpNext)
        used += int64_t(chunk->GetBlockCount() - chunk->GetFreeCount()) * mElementSize;
    return static_cast<int>(used);
}

int SizeClassPool::GetChunkCount() const {
    platform::HeapLockGuard guard(mLock);
    return mChunkCount;
}

void SizeClassPool::ReleaseChunk(BlockPool* chunk) {
    (chunk->mpPrev ? chunk->mpPrev->mpNext : mpChunkHead) = chunk->mpNext;
    (chunk->mpNext ? chunk->mpNext->mpPrev : mpChunkTail) = chunk->mpPrev;
    --mChunkCount;
    chunk->Release();
    chunk->~BlockPool();
    GlobalHeap::Free(chunk);
}

void SizeClassPool::ReleaseEmptyChunksOfPool() {
    platform::HeapLockGuard guard(mLock);
    if (!mpChunkHead)
        return;
    BlockPool* chunk = mpChunkHead->mpNext;
    while (chunk) {
        BlockPool* const next = chunk->mpNext;
        if (chunk->GetFreeCount() == chunk->GetBlockCount())
            ReleaseChunk(chunk);
        chunk = next;
    }
}

void SizeClassPool::ReleaseAtExit() {
    platform::HeapLockGuard guard(mLock);
    mbReleasedAtExit = true;
    BlockPool* chunk = mpChunkHead;
    while (chunk) {
        BlockPool* const next = chunk->mpNext;
        if (chunk->GetFreeCount() == chunk->GetBlockCount())
            ReleaseChunk(chunk);
        chunk = next;
    }
}

void SizeClassPool::ReleaseEmptyChunks() {
    EnsurePoolTable();
    // Pool locks are taken one at a time, inside the list lock; never the other way round.
    platform::HeapLockGuard lists(gListLock);
    for (SizeClassPool* pool = gLists.mpAllHead; pool; pool = pool->mpNext)
        pool->ReleaseEmptyChunksOfPool();
}

SizeClassPool* SizeClassPool::FindForSize(int bytes) {
    EnsurePoolTable();
    // The size list is complete once the pool table is built and only read afterwards, so the
    // lookup takes no lock.
    for (SizeClassPool* pool = gLists.mpSizeHead; pool; pool = pool->mpNextBySize)
        if (pool->mElementSize >= bytes)
            return pool;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The pool table: built right after the global heap, in this order, released at exit in reverse.
// Typed pools keep their listed element size until their class exists; from then on the element
// size is the class's size on this platform (PoolElementSizes.h), and the class asserts that it fits.

namespace {

struct PoolRow {
    const char* mName;
    int mElementSize;
    int mFirstChunk;
    int mGrowthChunk;
    int mHeapTag;
    bool mbSizeList;
};

constexpr PoolRow kPoolRows[] = {
    {"Block8", 8, 256, 128, -2, true},
    {"Block12", 12, 24576, 4096, -2, true},
    {"Block16", 16, 8192, 2048, -2, true},
    {"Block20", 20, 4096, 1024, -2, true},
    {"Block32", 32, 4096, 1024, -2, true},
    {"Block56", 56, 4096, 1024, -2, true},
    {"Block96", 96, 512, 512, -2, true},
    {"Block192", 192, 512, 512, -2, true},
    {"Block384", 384, 512, 512, -2, true},
    {"Block768", 768, 32, 16, -2, true},
    {"FunctionBase", kFunctionBasePoolElementBytes, 32768, 8192, -2, false},
    {"Agent", 184, 1024, 256, -3, false},
    {"AnimationMixerBase", 56, 4096, 1024, -3, false},
    {"AnimationMixerValueInfo", 32, 6144, 2048, -2, false},
    {"HandleObjectInfo", kHandleObjectInfoPoolElementBytes, 8192, 1024, -2, false},
    {"LightInstance", 208, 32, 64, -3, false},
    {"LUAFunction", 20, 512, 32, -2, false},
    {"LUAPropertyKeyCallback", 40, 1024, 1024, -2, false},
    {"PlaybackController", 160, 1024, 512, -2, false},
    {"PropertySet", kPropertySetPoolElementBytes, 6144, 2048, -2, false},
    {"PropertySet::KeyInfo", kPropertyKeyInfoPoolElementBytes, 32768, 4096, -2, false},
    {"PropertySet::KeyCallbacks", kPropertyKeyCallbacksPoolElementBytes, 32768, 4096, -2, false},
    {"RenderObject_Mesh", 1128, 1024, 64, -2, false},
    {"ScriptObject", kScriptObjectPoolElementBytes, 8192, 2048, -2, false},
    {"Selectable", 44, 1024, 128, -2, false},
    {"NavCam", 384, 64, 32, -2, false},
    {"Node", 120, 2048, 512, -3, false},
    {"LightGroup", 96, 128, 32, -2, false},
    {"C3VertexSampleDataBase", 20, 512, 512, -2, false},
    {"WeakPointerSlot", kWeakPointerSlotPoolElementBytes, 512, 256, -2, false},
};
constexpr int kPoolCount = static_cast<int>(sizeof(kPoolRows) / sizeof(kPoolRows[0]));
static_assert(kPoolCount == 30, "the pool table has 30 rows");

// The table's pools live in static storage that the run-time never destroys; each pool's exit function
// is its ReleaseAtExit, registered as the pool is built (EngineStatics.h gives the order).
struct PoolTableStorage {
    alignas(SizeClassPool) unsigned char mPools[kPoolCount][sizeof(SizeClassPool)];
    EngineExitRecord mExits[kPoolCount];
};
constinit PoolTableStorage gTable{};

SizeClassPool& TablePool(int index) {
    return *std::launder(reinterpret_cast<SizeClassPool*>(gTable.mPools[index]));
}

void ReleasePoolAtExit(void* pool) {
    static_cast<SizeClassPool*>(pool)->ReleaseAtExit();
}

bool BuildPoolTable() {
    // The heap's exit function goes on the exit list ahead of the pools'.
    GlobalHeap::EnsureCreated();
    for (int i = 0; i < kPoolCount; ++i) {
        const PoolRow& row = kPoolRows[i];
        SizeClassPool* const pool = ::new (static_cast<void*>(gTable.mPools[i])) SizeClassPool(
            row.mbSizeList, row.mName, row.mElementSize, row.mFirstChunk, row.mGrowthChunk, row.mHeapTag);
        gTable.mExits[i] = EngineExitRecord{&ReleasePoolAtExit, pool, row.mName, nullptr};
        RegisterEngineExit(&gTable.mExits[i]);
    }
    return true;
}

void EnsurePoolTable() {
    [[maybe_unused]] static const bool built = BuildPoolTable();
}

struct PoolStartup {
    PoolStartup() { EnsurePoolTable(); }
};
// Right after the global heap, ahead of every other engine static; so destroyed after them.
PoolStartup gPoolStartup __attribute__((init_priority(102)));

} // namespace

SizeClassPool* SizeClassPool::FindByName(const char* name) {
    if (!name)
        return nullptr;
    EnsurePoolTable();
    for (int i = 0; i < kPoolCount; ++i)
        if (std::strcmp(kPoolRows[i].mName, name) == 0)
            return &TablePool(i);
    return nullptr;
}
