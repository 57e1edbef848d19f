// LinearHeap: page list, bump allocation and the list of objects to destroy.
#include "foundation/LinearHeap.h"

#include "foundation/GlobalHeap.h"

namespace {

// Where a block of `bytes` at `alignment` starts in the page; false when it does not fit there.
bool FitsIn(LinearHeap::Page* page, uint32_t bytes, uint32_t alignment, uint64_t& offset) {
    // Aligned on the real address, so alignments beyond the page's 32 hold too.
    const uintptr_t data = reinterpret_cast<uintptr_t>(page->Data());
    offset = ((data + page->mUsedBytes + alignment - 1) & ~uintptr_t(alignment - 1)) - data;
    return offset + bytes <= page->mUsableBytes;
}

constexpr int kFirstPageTableCapacity = 8;

} // namespace

void* LinearHeap::Alloc(uint32_t bytes, uint32_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)))
        return nullptr;
    // The first page in list order that fits. A page with less room than the block cannot fit it: the
    // rooms lie together in a few cache lines, while every page header sits at the start of a page of its
    // own (the same cache set for all of them), so a frame of many pages reads only the rooms.
    for (int i = 0; i < mPageCount; ++i) {
        if (mpPageRooms[i] < bytes)
            continue;
        Page* const page = mppPageTable[i];
        uint64_t offset = 0;
        if (FitsIn(page, bytes, alignment, offset)) {
            page->mUsedBytes = static_cast<uint32_t>(offset + bytes);
            mpPageRooms[i] = page->mUsableBytes - page->mUsedBytes;
            return page->Data() + offset;
        }
    }
    const uint64_t need = uint64_t(bytes) + (alignment > sizeof(Page) ? alignment - sizeof(Page) : 0);
    if (need > 0xFFFFFFFFull - sizeof(Page))
        return nullptr;
    Page* page = AllocPage(static_cast<uint32_t>(need));
    if (!page)
        return nullptr;
    // The new page was sized to hold the block at any alignment, so it fits.
    uint64_t offset = 0;
    FitsIn(page, bytes, alignment, offset);
    page->mUsedBytes = static_cast<uint32_t>(offset + bytes);
    mpPageRooms[0] = page->mUsableBytes - page->mUsedBytes;
    return page->Data() + offset;
}

bool LinearHeap::ReservePageTable(int pages) {
    if (pages <= mPageTableCapacity)
        return true;
    const int capacity = mPageTableCapacity > 0 ? 2 * mPageTableCapacity : kFirstPageTableCapacity;
    const uint64_t bytes = uint64_t(capacity) * (sizeof(Page*) + sizeof(uint32_t));
    if (capacity < pages || bytes > 0xFFFFFFFFull)
        return false;
    void* const memory = GlobalHeap::AllocTagged(mHeapTag, static_cast<uint32_t>(bytes), alignof(Page*));
    if (!memory)
        return false;
    Page** const table = static_cast<Page**>(memory);
    uint32_t* const rooms = reinterpret_cast<uint32_t*>(table + capacity);
    for (int i = 0; i < mPageCount; ++i) {
        table[i] = mppPageTable[i];
        rooms[i] = mpPageRooms[i];
    }
    GlobalHeap::Free(mppPageTable);
    mppPageTable = table;
    mpPageRooms = rooms;
    mPageTableCapacity = capacity;
    return true;
}

LinearHeap::Page* LinearHeap::AllocPage(uint32_t bytes) {
    const uint32_t usable = bytes > mPageSize ? bytes : mPageSize;
    if (usable > 0xFFFFFFFFu - sizeof(Page))
        return nullptr;
    if (!ReservePageTable(mPageCount + 1))
        return nullptr;
    void* memory = GlobalHeap::AllocTagged(mHeapTag, usable + static_cast<uint32_t>(sizeof(Page)), 32);
    if (!memory)
        return nullptr;
    Page* page = static_cast<Page*>(memory);
    page->mUsableBytes = usable;
    page->mUsedBytes = 0;
    page->mpNext = mpPages;
    mpPages = page;
    // The table follows the list: the new page comes first.
    for (int i = mPageCount; i > 0; --i) {
        mppPageTable[i] = mppPageTable[i - 1];
        mpPageRooms[i] = mpPageRooms[i - 1];
    }
    mppPageTable[0] = page;
    mpPageRooms[0] = usable;
    ++mPageCount;
    mTotalBytes += static_cast<int>(usable);
    return page;
}

void LinearHeap::DestroyObjects() {
    ObjWrapperBase* wrapper = mpObjects;
    mpObjects = nullptr;
    mObjectCount = 0;
    while (wrapper) {
        ObjWrapperBase* const next = wrapper->mpNext;
        wrapper->Destroy(false);
        wrapper = next;
    }
}

void LinearHeap::Reset() {
    DestroyObjects();
    for (int i = 0; i < mPageCount; ++i) {
        mppPageTable[i]->mUsedBytes = 0;
        mpPageRooms[i] = mppPageTable[i]->mUsableBytes;
    }
}

void LinearHeap::FreeAll() {
    DestroyObjects();
    Page* page = mpPages;
    mpPages = nullptr;
    mPageCount = 0;
    mTotalBytes = 0;
    while (page) {
        Page* const next = page->mpNext;
        GlobalHeap::Free(page);
        page = next;
    }
    GlobalHeap::Free(mppPageTable);
    mppPageTable = nullptr;
    mpPageRooms = nullptr;
    mPageTableCapacity = 0;
}

LinearHeap& LinearHeap::GetTypeRegistryHeap() {
    static LinearHeap heap(4096, 1);
    return heap;
}

LinearHeap& LinearHeap::GetMeshLoadingHeap() {
    static LinearHeap heap(524288, -2);
    return heap;
}

LinearHeap& LinearHeap::GetFrameRenderingHeap() {
    static LinearHeap heap(131072, 0);
    return heap;
}
