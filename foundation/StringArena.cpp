// The String arena: a TLSF pool over a 2 MB region with a fall-back to the global heap, and a cache
// per thread in front of it.
#include "foundation/StringArena.h"

#include "foundation/GlobalHeap.h"
#include "foundation/TlsfPool.h"
#include "foundation/TlsfThreadCache.h"
#include "platform/HeapLock.h"

namespace {

// Constant-initialised: usable by String statics built before any constructor of this file runs,
// and nothing to tear down at exit, so late String destructors still find the lock.
struct ArenaState {
    uint8_t* mpRegion = nullptr;
    TlsfPool* mpPool = nullptr;
};
constinit ArenaState gArena;
constinit platform::HeapLock gArenaLock;

int TakeLocked(uint32_t first, uint32_t bytes, int count, void** out) {
    return gArena.mpPool ? TlsfPool::MallocRun(gArena.mpPool, first, bytes, count, out) : 0;
}
void GiveLocked(void* p) {
    TlsfPool::Free(gArena.mpPool, p);
}

// The count (sum of the live region blocks' sizes) and the peak live in the front end.
constinit TlsfThreadCache gFrontEnd{TlsfThreadCache::Region{&gArenaLock, &TakeLocked, &GiveLocked, 0}};
constinit thread_local TlsfThreadCache::Record tCache;

uint32_t Clamped(int64_t bytes) {
    return bytes < 0 ? 0u : bytes > int64_t(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

// A request the thread's cache did not serve: the region under the lock (taken on first use), else the
// global heap.
[[gnu::noinline]] void* AllocUncached(uint32_t bytes) {
    {
        platform::HeapLockGuard guard(gArenaLock);
        if (!gArena.mpRegion) {
            void* region = GlobalHeap::AllocTagged(GlobalHeap::kTagRegion, StringArena::kRegionBytes, 32);
            if (region) {
                gArena.mpPool = TlsfPool::Create(region, StringArena::kRegionBytes);
                if (gArena.mpPool) {
                    gArena.mpRegion = static_cast<uint8_t*>(region);
                    gFrontEnd.SetRange(region, gArena.mpRegion + StringArena::kRegionBytes);
                } else {
                    GlobalHeap::Free(region);
                }
            }
        }
        if (gArena.mpPool) {
            void* p = TlsfPool::Malloc(gArena.mpPool, bytes);
            if (!p) {
                // What the calling thread has parked may make room.
                gFrontEnd.GiveBackLocked(tCache);
                p = TlsfPool::Malloc(gArena.mpPool, bytes);
            }
            if (p) {
                gFrontEnd.CountLocked(TlsfPool::BlockSize(p));
                return p;
            }
        }
    }
    // The global heap serves every thread itself: no reason to keep the others waiting meanwhile.
    return GlobalHeap::AllocTagged(GlobalHeap::kTagPool, bytes, TlsfPool::kAlignment);
}

[[gnu::noinline]] void FreeUncached(void* p) {
    // A block from outside the region needs no lock; the range is checked again under the lock for one
    // from inside, since a Destroy may have moved it meanwhile.
    if (!gFrontEnd.InRange(p)) {
        GlobalHeap::Free(p);
        return;
    }
    platform::HeapLockGuard guard(gArenaLock);
    if (gFrontEnd.InRange(p)) {
        gFrontEnd.CountLocked(-int64_t(TlsfPool::BlockSize(p)));
        TlsfPool::Free(gArena.mpPool, p);
    }
}

} // namespace

platform::HeapLock& StringArena::GetLock() {
    return gArenaLock;
}

// The thread's cache serves nearly every request and release; what it does not serve goes on in a
// function of its own, so that these save one register each for it (four and two on every call before).
void* StringArena::Alloc(uint32_t bytes) {
    if (void* p = gFrontEnd.Alloc(tCache, bytes)) [[likely]]
        return p;
    return AllocUncached(bytes);
}

void StringArena::Free(void* p, uint32_t) {
    if (!p)
        return;
    if (gFrontEnd.Free(tCache, p)) [[likely]]
        return;
    FreeUncached(p);
}

void StringArena::Destroy() {
    platform::HeapLockGuard guard(gArenaLock);
    if (gArena.mpRegion)
        GlobalHeap::Free(gArena.mpRegion);
    gArena = ArenaState();
    gFrontEnd.SetRange(nullptr, nullptr);
}

uint32_t StringArena::GetUsedBytes() {
    return Clamped(gFrontEnd.UsedBytes());
}

uint32_t StringArena::GetPeakBytes() {
    return Clamped(gFrontEnd.PeakBytes());
}

bool StringArena::InRegion(const void* p) {
    return gFrontEnd.InRange(p);
}
