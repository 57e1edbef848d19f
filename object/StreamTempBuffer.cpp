// Short-lived buffers of streams: from the fast scratch buffer when it can serve, else the global heap.
#include "object/StreamTempBuffer.h"

#include "foundation/GlobalHeap.h"
#include "foundation/ScratchBuffer.h"

// Picks the storage once, in the constructor, and records the choice in mMark, which tells Release
// where to return it.
StreamTempBuffer::StreamTempBuffer(uint64_t bytes, uint64_t scratchFreeAbove) {
    // The heap takes a 32-bit size: 0x100000000 would be cut to 0 by the cast below.
    if (bytes > 0xFFFFFFFFull)
        return;
    if (!FastTempBuffer::IsLocked() && uint64_t(FastTempBuffer::GetFreeBytes()) > scratchFreeAbove &&
        bytes <= uint64_t(FastTempBuffer::kMainBytes)) {
        // Taken before the allocation, so that returning to it gives up this block too.
        const int mark = FastTempBuffer::GetMark();
        if (void* p = FastTempBuffer::Alloc(int(bytes), 8)) {
            mpData = static_cast<uint8_t*>(p);
            mMark = mark;
            return;
        }
    }
    mpData = static_cast<uint8_t*>(GlobalHeap::Alloc(uint32_t(bytes), 16));
}

void StreamTempBuffer::Release() {
    if (!mpData)
        return;
    if (mMark >= 0)
        FastTempBuffer::Release(mMark);
    else
        GlobalHeap::Free(mpData);
    mpData = nullptr;
    mMark = -1;
}
