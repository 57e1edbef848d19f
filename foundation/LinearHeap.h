// LinearHeap: pages from the global heap handed out by bumping an offset, emptied all at once.
#pragma once
#include <cstdint>
#include <new>
#include <utility>

// Takes no lock: its owner serialises the calls.
class LinearHeap {
public:
    // A page: this 32-byte header, then the usable bytes, which keep the page's 32-byte alignment.
    struct Page {
        uint32_t mUsableBytes;
        uint32_t mUsedBytes;
        Page* mpNext;
        uint8_t mPad[16];
        uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + sizeof(Page); }
    };
    static_assert(sizeof(Page) == 32, "page header");

    // The record in front of an object placed with New: destroys the object when the heap empties.
    class ObjWrapperBase {
    public:
        // The flag asks to free the record too; a linear heap always passes false.
        virtual void Destroy(bool freeRecord) = 0;
        ObjWrapperBase* mpNext = nullptr;

    protected:
        ~ObjWrapperBase() = default;
    };
    template <typename T> class ObjWrapper final : public ObjWrapperBase {
    public:
        template <typename... Args>
        explicit ObjWrapper(Args&&... args) : mObject(std::forward<Args>(args)...) {}
        void Destroy(bool freeRecord) override;
        T mObject;
    };

    LinearHeap(uint32_t pageSize, int heapTag) : mPageSize(pageSize), mHeapTag(heapTag) {}
    ~LinearHeap() { FreeAll(); }
    LinearHeap(const LinearHeap&) = delete;
    LinearHeap& operator=(const LinearHeap&) = delete;

    // Alignment: a power of two. Null when a page cannot be had.
    void* Alloc(uint32_t bytes, uint32_t alignment);
    Page* AllocPage(uint32_t bytes);
    // Places one object and registers it for destruction; null when there is no memory.
    template <typename T, typename... Args> T* New(Args&&... args);
    // Destroys the objects (newest first) and keeps the pages for reuse.
    void Reset();
    // Destroys the objects and releases the pages.
    void FreeAll();
    // Destroys the objects only.
    void DestroyObjects();

    Page* GetFirstPage() const { return mpPages; }
    int GetPageCount() const { return mPageCount; }
    int GetObjectCount() const { return mObjectCount; }
    int GetTotalBytes() const { return mTotalBytes; }
    uint32_t GetPageSize() const { return mPageSize; }
    int GetHeapTag() const { return mHeapTag; }

    // The engine's three linear heaps, each made on first use and emptied (FreeAll) at exit:
    // the type registry's serialisation plans (4 KB pages, tag 1; also emptied at engine shutdown),
    // mesh loading (512 KB pages, tag -2; emptied after each mesh) and frame rendering (128 KB pages,
    // tag 0; Reset once per frame).
    static LinearHeap& GetTypeRegistryHeap();
    static LinearHeap& GetMeshLoadingHeap();
    static LinearHeap& GetFrameRenderingHeap();

private:
    // Room for `pages` entries in the page table; false when the global heap gives nothing.
    bool ReservePageTable(int pages);

    Page* mpPages = nullptr;
    // The pages in list order with the bytes left in each (usable minus used), kept beside the headers.
    Page** mppPageTable = nullptr;
    uint32_t* mpPageRooms = nullptr;
    int mPageTableCapacity = 0;
    ObjWrapperBase* mpObjects = nullptr;
    int mPageCount = 0;
    int mObjectCount = 0;
    int mTotalBytes = 0;
    uint32_t mPageSize;
    int mHeapTag;
};

template <typename T> void LinearHeap::ObjWrapper<T>::Destroy(bool) {
    // The record lives inside a page, so there is never a record to free singly.
    mObject.~T();
}

template <typename T, typename... Args> T* LinearHeap::New(Args&&... args) {
    constexpr uint32_t align = alignof(ObjWrapper<T>) < 8 ? 8 : alignof(ObjWrapper<T>);
    void* memory = Alloc(sizeof(ObjWrapper<T>), align);
    if (!memory)
        return nullptr;
    ObjWrapper<T>* wrapper = new (memory) ObjWrapper<T>(std::forward<Args>(args)...);
    wrapper->mpNext = mpObjects;
    mpObjects = wrapper;
    ++mObjectCount;
    return &wrapper->mObject;
}
