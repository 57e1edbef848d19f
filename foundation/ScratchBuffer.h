// Scratch memory of the main thread: a 1.5 MB bump buffer with marks and a lock, a 16 KB one for
// small pieces, a scoped buffer that falls back to the heap, and the sample-data allocators.
#pragma once
#include <cstdint>

// One scratch record. The main thread's record is the current one; every Thread carries a record
// of the same layout that no operation makes current. The static operations act on the current
// record and only on the main thread: elsewhere they refuse (null, or nothing).
class FastTempBuffer {
public:
    static constexpr int kMainBytes = 0x180000; // 1,572,864
    static constexpr int kSmallBytes = 0x4000;  // 16,384

    FastTempBuffer() = default;
    FastTempBuffer(const FastTempBuffer&) = delete;
    FastTempBuffer& operator=(const FastTempBuffer&) = delete;
    ~FastTempBuffer(); // gives both buffers back to the global heap

    static FastTempBuffer& Current();

    // Lends the whole main buffer from its top: the caller may use GetFreeBytes() bytes there
    // until Unlock. Null when the buffer cannot be had.
    static void* Lock();
    static void Unlock();
    static bool IsLocked();
    static bool IsAllocated();
    static int GetFreeBytes();
    // The top of the main buffer; reserves nothing.
    static void* GetPos();
    // Bump allocation; alignment is a power of two. Null when locked or full.
    static void* Alloc(int bytes, int alignment);
    static int GetMark();
    static void Release(int mark);
    // Bump allocation from the small buffer, unaligned; null when full.
    static void* AllocSmall(int bytes);
    static int GetSmallMark();
    static void ReleaseSmall(int mark);

private:
    bool EnsureMain();
    bool EnsureSmall();

    uint8_t* mpMain = nullptr;
    uint8_t* mpSmall = nullptr;
    int mMainUsed = 0;
    int mSmallUsed = 0;
    bool mbLocked = false;
};

// A buffer for the length of a scope: from the main buffer on the main thread, else (another
// thread, the buffer locked or full) from the global heap.
class ScopedTempBuffer {
public:
    ScopedTempBuffer(int length, int alignment);
    ~ScopedTempBuffer() { Release(); }
    ScopedTempBuffer(const ScopedTempBuffer&) = delete;
    ScopedTempBuffer& operator=(const ScopedTempBuffer&) = delete;

    void* Get() const { return mpBuffer; }
    int GetLength() const { return mLength; }
    int GetMark() const { return mMark; } // -1: the buffer came from the global heap
    // Gives the buffer back where it came from; a second release does nothing.
    void Release();

private:
    void* mpBuffer;
    int mLength;
    int mMark;
};

// Where sample data lives. Implementations are stateless, one static instance each.
class IC3Allocator {
public:
    virtual void* Alloc(int bytes) = 0;
    virtual void Free(void* p) = 0;

protected:
    ~IC3Allocator() = default;
};

// Lasting data: the global heap.
class C3HeapAllocator final : public IC3Allocator {
public:
    static C3HeapAllocator& Get();
    void* Alloc(int bytes) override;
    void Free(void* p) override;
};

// Data of one frame: the small scratch buffer, then the main one; freed all at once by a mark.
class C3FastTempAllocator final : public IC3Allocator {
public:
    static C3FastTempAllocator& Get();
    void* Alloc(int bytes) override;
    void Free(void* p) override;
};

// Allocates nothing.
class C3NullAllocator final : public IC3Allocator {
public:
    static C3NullAllocator& Get();
    void* Alloc(int bytes) override;
    void Free(void* p) override;
};
