// LinearHeap: page list, bump allocation and the list of objects to destroy.
#include "foundation/LinearHeap.h"

#include "foundation/GlobalHeap.h"

void* LinearHeap::Alloc(uint32_t bytes, uint32_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)))
        return nullptr;
    for (Page* page = mpPages; page; page = page->mpNext) {
        // Aligned on the real address, so alignments beyond the page's 32 hold too.
        const uintptr_t data = reinterpret_cast<uintptr_t>(page->Data());
        const uint64_t offset =
            ((data + page->mUsedBytes + alignment - 1) & ~uintptr_t(alignment - 1)) - data;
        if (offset + bytes <= page->mUsableBytes) {
            page->mUsedBytes = static_cast<uint32_t>(offset + bytes);
            return page->Data() + offset;
        }
    }
    const uint64_t need = uint64_t(bytes) + (alignment > sizeof(Page) ? alignment - sizeof(Page) : 0);
    if (need > 0xFFFFFFFFull - sizeof(Page))
        return nullptr;
    Page* page = AllocPage(static_cast<uint32_t>(need));
    if (!page)
        return nullptr;
    const uintptr_t data = reinterpret_cast<uintptr_t>(page->Data());
    const uint64_t offset = ((data + alignment - 1) & ~uintptr_t(alignment - 1)) - data;
    page->mUsedBytes = static_cast<uint32_t>(offset + bytes);
    return page->Data() + offset;
}

LinearHeap::Page* LinearHeap::AllocPage(uint32_t bytes) {
    const uint32_t usable = bytes > mPageSize ? bytes : mPageSize;
    if (usable > 0xFFFFFFFFu - sizeof(Page))
        return nullptr;
    void* memory = GlobalHeap::AllocTagged(mHeapTag, usable + static_cast<uint32_t>(sizeof(Page)), 32);
    if (!memory)
        return nullptr;
    Page* page = static_cast<Page*>(memory);
    page->mUsableBytes = usable;
    page->mUsedBytes = 0;
    page->mpNext = mpPages;
    mpPages = page;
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
    for (Page* page = mpPages; page; page = page->mpNext)
        page->mUsedBytes = 0;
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
