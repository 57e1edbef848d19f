// The String arena: one 2 MB region for string buffers, shared by every thread, with a cache per thread.
#pragma once
#include <cstdint>

namespace platform {
class HeapLock;
}

class StringArena {
public:
    static constexpr uint32_t kRegionBytes = 0x200000;

    // From the region while it has room, else from the global heap. The region is taken on first use.
    static void* Alloc(uint32_t bytes);
    // Null does nothing; a block of the region goes back to it, any other to the global heap.
    // The size argument is ignored.
    static void Free(void* p, uint32_t bytes = 0);
    // Releases the region and clears the arena; blocks still inside it become invalid.
    static void Destroy();
    static platform::HeapLock& GetLock();

    // Each thread keeps blocks it gave back (up to 1 KB each, up to TlsfThreadCache::kParkBytes in all)
    // for its next requests and takes from the region under the lock only in runs of neighbouring
    // blocks (see TlsfThreadCache). A request may then get a
    // block somewhat larger than the pool would cut for it; the count follows the block's size.

    // Sum of the live region blocks' sizes (parked blocks are not live), and the largest the sum has
    // been seen to be (see TlsfThreadCache for how closely).
    static uint32_t GetUsedBytes();
    static uint32_t GetPeakBytes();
    static bool InRegion(const void* p);
};
