// Size-class pools: fixed-size blocks carved from chunks, one lock per pool.
#pragma once
#include <cstdint>

#include "platform/HeapLock.h"

// One chunk of a pool: storage for a fixed number of blocks with an intrusive free list.
// A free block holds two 32-bit words: word 0 links to the next free block of the same chunk
// (its index + 1, 0 at the end of the list), word 1 holds the guard. A 32-bit link rather than a
// pointer keeps 8-byte blocks possible with 8-byte pointers.
class BlockPool {
public:
    static constexpr uint32_t kFreeGuard = 0x12345678u;

    BlockPool(int elementSize, int heapTag);
    // Takes storage for n blocks (if it has none) and threads all n on the free list.
    // False when the storage cannot be had; the chunk is then left empty.
    bool Init(int n);
    void* Pop();
    void Push(void* block);
    bool Contains(const void* p) const;
    // Puts every block whose word 1 is not the guard back on the free list; returns how many.
    int FreeAllBlocks();
    // FreeAllBlocks, then the storage back to the global heap when the chunk owns it.
    void Release();

    // The block that word 0 of a free block links to (null at the end).
    void* GetNextFree(const void* block) const;
    static uint32_t GetGuardWord(const void* block);

    int GetBlockCount() const { return mBlockCount; }
    int GetFreeCount() const { return mFreeCount; }
    const void* GetStorage() const { return mpStorage; }

    BlockPool* mpPrev = nullptr;
    BlockPool* mpNext = nullptr;

private:
    uint8_t* Block(int index) const { return mpStorage + static_cast<int64_t>(index) * mElementSize; }

    uint8_t* mpFreeHead = nullptr;
    int mElementSize;
    int mHeapTag;
    bool mbOwnsStorage = true;
    int mBlockCount = 0;
    int mFreeCount = 0;
    uint8_t* mpStorage = nullptr;
};

class SizeClassPool {
public:
    // The name is not kept. An element size below 8 is raised to 8 so that a free block's two words fit.
    // A pool that joins the size list must be built before other threads look up pools by size.
    SizeClassPool(bool inSizeList, const char* name, int elementSize, int firstChunk, int growthChunk,
                  int heapTag);
    ~SizeClassPool();
    SizeClassPool(const SizeClassPool&) = delete;
    SizeClassPool& operator=(const SizeClassPool&) = delete;

    // The general pool for a request size ("Block8" ... "Block768"); null above 768.
    static SizeClassPool* FindForSize(int bytes);
    // A typed pool by its table name ("FunctionBase", "WeakPointerSlot", ...); null if unknown.
    // Callers cache the result in a function-local static.
    static SizeClassPool* FindByName(const char* name);
    // Every pool gives back the chunks that are entirely free, except its head chunk.
    static void ReleaseEmptyChunks();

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
    int UsedBytes() const;
    int GetElementSize() const { return mElementSize; }
    int GetFirstChunk() const { return mFirstChunk; }
    int GetGrowthChunk() const { return mGrowthChunk; }
    int GetHeapTag() const { return mHeapTag; }
    int GetChunkCount() const;
    // The newest chunk; inspect only while no other thread uses the pool.
    const BlockPool* GetHeadChunk() const { return mpChunkHead; }

private:
    static void InsertBySize(SizeClassPool* pool);
    BlockPool* NewChunk(int blocks);
    // Caller holds the pool's lock: unlinks the chunk, releases its storage and frees its record.
    void ReleaseChunk(BlockPool* chunk);
    void ReleaseEmptyChunksOfPool();

    SizeClassPool* mpPrev = nullptr;
    SizeClassPool* mpNext = nullptr;
    SizeClassPool* mpPrevBySize = nullptr;
    SizeClassPool* mpNextBySize = nullptr;
    mutable platform::HeapLock mLock;
    int mChunkCount = 0;
    BlockPool* mpChunkHead = nullptr;
    BlockPool* mpChunkTail = nullptr;
    int mElementSize;
    int mFirstChunk;
    int mGrowthChunk;
    int mHeapTag;
    bool mbInAllList = false;
    bool mbInSizeList = false;
    bool mbReleasedAtExit = false;
};
