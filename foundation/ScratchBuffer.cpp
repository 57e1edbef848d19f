// Scratch memory of the main thread: a 1.5 MB bump buffer with marks and a lock, a 16 KB one for
// small pieces, a scoped buffer that falls back to the heap, and the sample-data allocators.
#include "foundation/ScratchBuffer.h"

#include "foundation/Console.h"
#include "foundation/EngineStatics.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Thread.h"

FastTempBuffer::~FastTempBuffer() {
    if (mpMain)
        GlobalHeap::Free(mpMain);
    if (mpSmall)
        GlobalHeap::Free(mpSmall);
}

FastTempBuffer& FastTempBuffer::Current() {
    static EngineStatic<FastTempBuffer> mainRecord("FastTempBuffer");
    return *mainRecord;
}

bool FastTempBuffer::EnsureMain() {
    if (!mpMain)
        mpMain = static_cast<uint8_t*>(GlobalHeap::AllocTagged(GlobalHeap::kTagRegion, kMainBytes, 32));
    return mpMain != nullptr;
}

bool FastTempBuffer::EnsureSmall() {
    if (!mpSmall)
        mpSmall = static_cast<uint8_t*>(GlobalHeap::AllocTagged(GlobalHeap::kTagData, kSmallBytes, 32));
    return mpSmall != nullptr;
}

// The buffers have no lock: another thread touching them would race with the main thread.
void* FastTempBuffer::Lock() {
    if (!IsMainThread())
        return nullptr;
    FastTempBuffer& r = Current();
    if (!r.EnsureMain())
        return nullptr;
    r.mbLocked = true;
    return r.mpMain + r.mMainUsed;
}

void FastTempBuffer::Unlock() {
    if (IsMainThread())
        Current().mbLocked = false;
}

bool FastTempBuffer::IsLocked() {
    return Current().mbLocked;
}
bool FastTempBuffer::IsAllocated() {
    return Current().mpMain != nullptr;
}
int FastTempBuffer::GetFreeBytes() {
    return kMainBytes - Current().mMainUsed;
}

void* FastTempBuffer::GetPos() {
    if (!IsMainThread())
        return nullptr;
    FastTempBuffer& r = Current();
    return r.EnsureMain() ? r.mpMain + r.mMainUsed : nullptr;
}

void* FastTempBuffer::Alloc(int bytes, int alignment) {
    if (!IsMainThread() || bytes < 0)
        return nullptr;
    FastTempBuffer& r = Current();
    if (r.mbLocked || !r.EnsureMain())
        return nullptr;
    const int64_t align = alignment > 0 ? alignment : 1;
    const int64_t offset = (static_cast<int64_t>(r.mMainUsed) + align - 1) & ~(align - 1);
    if (offset + bytes > kMainBytes)
        return nullptr;
    r.mMainUsed = static_cast<int>(offset + bytes);
    return r.mpMain + offset;
}

int FastTempBuffer::GetMark() {
    return Current().mMainUsed;
}

void FastTempBuffer::Release(int mark) {
    // A mark outside the buffer can only come from a caller's mistake; it would corrupt the top.
    if (IsMainThread() && mark >= 0 && mark <= kMainBytes)
        Current().mMainUsed = mark;
}

void* FastTempBuffer::AllocSmall(int bytes) {
    if (!IsMainThread() || bytes < 0)
        return nullptr;
    FastTempBuffer& r = Current();
    // Compared with the room left: the sum of a huge request and the top would overflow.
    if (!r.EnsureSmall() || bytes > kSmallBytes - r.mSmallUsed)
        return nullptr;
    void* const p = r.mpSmall + r.mSmallUsed;
    r.mSmallUsed += bytes;
    return p;
}

int FastTempBuffer::GetSmallMark() {
    return Current().mSmallUsed;
}

void FastTempBuffer::ReleaseSmall(int mark) {
    if (IsMainThread() && mark >= 0 && mark <= kSmallBytes)
        Current().mSmallUsed = mark;
}

ScopedTempBuffer::ScopedTempBuffer(int length, int alignment)
    : mpBuffer(nullptr), mLength(length), mMark(-1) {
    if (IsMainThread()) {
        mMark = FastTempBuffer::GetMark();
        mpBuffer = FastTempBuffer::Alloc(length, alignment);
        if (mpBuffer)
            return;
    }
    mMark = -1;
    mpBuffer = length >= 0 ? GlobalHeap::AllocTagged(GlobalHeap::kTagData, static_cast<uint32_t>(length), 32)
                           : nullptr;
    ConsoleBase::Get().Report(eConsoleDebug, "",
                              "scratch buffer unavailable: temporary buffer from the heap");
}

void ScopedTempBuffer::Release() {
    if (!mpBuffer)
        return;
    if (mMark == -1)
        GlobalHeap::Free(mpBuffer);
    else
        FastTempBuffer::Release(mMark);
    mpBuffer = nullptr;
}

C3HeapAllocator& C3HeapAllocator::Get() {
    static C3HeapAllocator instance;
    return instance;
}
void* C3HeapAllocator::Alloc(int bytes) {
    return bytes < 0 ? nullptr : GlobalHeap::Alloc(static_cast<uint32_t>(bytes), 4);
}
void C3HeapAllocator::Free(void* p) {
    if (p)
        GlobalHeap::Free(p);
}

C3FastTempAllocator& C3FastTempAllocator::Get() {
    static C3FastTempAllocator instance;
    return instance;
}
void* C3FastTempAllocator::Alloc(int bytes) {
    if (void* const p = FastTempBuffer::AllocSmall(bytes))
        return p;
    return FastTempBuffer::Alloc(bytes, 4);
}
// Scratch memory is given back all at once by releasing to a mark.
void C3FastTempAllocator::Free(void*) {}

C3NullAllocator& C3NullAllocator::Get() {
    static C3NullAllocator instance;
    return instance;
}
void* C3NullAllocator::Alloc(int) {
    return nullptr;
}
void C3NullAllocator::Free(void*) {}
