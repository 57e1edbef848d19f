// The String arena: a TLSF pool over a 2 MB region with a fall-back to the global heap.
#include "foundation/StringArena.h"

#include "foundation/GlobalHeap.h"
#include "foundation/TlsfPool.h"
#include "platform/HeapLock.h"

namespace {

// Constant-initialised: usable by String statics built before any constructor of this file runs,
// and nothing to tear down at exit, so late String destructors still find the lock.
struct ArenaState {
    uint8_t* mpRegion = nullptr;
    TlsfPool* mpPool = nullptr;
    uint32_t mUsedBytes = 0;
    uint32_t mPeakBytes = 0;
};
constinit ArenaState gArena;
constinit platform::HeapLock gArenaLock;

bool InRegionLocked(const void* p) {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return gArena.mpRegion && q >= gArena.mpRegion && q < gArena.mpRegion + StringArena::kRegionBytes;
}

} // namespace

platform::HeapLock& StringArena::GetLock() {
    return gArenaLock;
}

void* StringArena::Alloc(uint32_t bytes) {
    platform::HeapLockGuard guard(gArenaLock);
    if (!gArena.mpRegion) {
        void* region = GlobalHeap::AllocTagged(GlobalHeap::kTagRegion, kRegionBytes, 32);
        if (region) {
            gArena.mpPool = TlsfPool::Create(region, kRegionBytes);
            if (gArena.mpPool)
                gArena.mpRegion = static_cast<uint8_t*>(region);
            else
                GlobalHeap::Free(region);
        }
    }
    if (gArena.mpPool) {
        if (void* p = TlsfPool::Malloc(gArena.mpPool, bytes)) {
            gArena.mUsedBytes += TlsfPool::BlockSize(p);
            if (gArena.mUsedBytes > gArena.mPeakBytes)
                gArena.mPeakBytes = gArena.mUsedBytes;
            return p;
        }
    }
    return GlobalHeap::AllocTagged(GlobalHeap::kTagPool, bytes, TlsfPool::kAlignment);
}

void StringArena::Free(void* p, uint32_t) {
    if (!p)
        return;
    platform::HeapLockGuard guard(gArenaLock);
    if (InRegionLocked(p)) {
        gArena.mUsedBytes -= TlsfPool::BlockSize(p);
        TlsfPool::Free(gArena.mpPool, p);
    } else {
        GlobalHeap::Free(p);
    }
}

void StringArena::Destroy() {
    platform::HeapLockGuard guard(gArenaLock);
    if (gArena.mpRegion)
        GlobalHeap::Free(gArena.mpRegion);
    gArena = ArenaState();
}

uint32_t StringArena::GetUsedBytes() {
    platform::HeapLockGuard guard(gArenaLock);
    return gArena.mUsedBytes;
}

uint32_t StringArena::GetPeakBytes() {
    platform::HeapLockGuard guard(gArenaLock);
    return gArena.mPeakBytes;
}

bool StringArena::InRegion(const void* p) {
    platform::HeapLockGuard guard(gArenaLock);
    return InRegionLocked(p);
}
