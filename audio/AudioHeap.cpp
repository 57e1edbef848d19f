// The audio heap and its allocation callbacks: a cache per thread in front of the heap, whose lock also
// guards the out-of-memory flag; the byte count and peak are kept by the front end.
#include "audio/SoundSystem.h"

#include "foundation/FixedRangeHeap.h"
#include "foundation/GlobalHeap.h"
#include "foundation/TlsfPool.h"
#include "foundation/TlsfThreadCache.h"
#include "platform/HeapLock.h"

namespace {

// Constant-initialised and never destroyed: sound threads that end during the exit still find it.
struct AudioMemory {
    platform::HeapLock mLock;
    uint8_t* mpBlock = nullptr;
    FixedRangeHeap mHeap;
    bool mbOutOfMemory = false;
};
constinit AudioMemory gAudio;

int TakeLocked(uint32_t first, uint32_t bytes, int count, void** out) {
    return gAudio.mHeap.AllocRun(first, bytes, count, out);
}
void GiveLocked(void* p) {
    gAudio.mHeap.Free(p);
}

constinit TlsfThreadCache gFrontEnd{
    TlsfThreadCache::Region{&gAudio.mLock, &TakeLocked, &GiveLocked, SoundSystem::kBlockCharge}};
constinit thread_local TlsfThreadCache::Record tCache;

int32_t Measure(const void* p) {
    return static_cast<int32_t>(TlsfPool::BlockSize(p)) + SoundSystem::kBlockCharge;
}

int32_t Clamped(int64_t bytes) {
    return bytes < INT32_MIN ? INT32_MIN : bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

// The heap's allocation under its lock: when it has no room, what the calling thread has parked goes
// back first and the request is tried again.
template <class Try> void* WithRoom(Try&& attempt) {
    void* p = attempt();
    if (!p) {
        gFrontEnd.GiveBackLocked(tCache);
        p = attempt();
    }
    return p;
}

// A request the thread's cache did not serve, under the heap's lock.
[[gnu::noinline]] void* AllocUncached(uint32_t bytes) {
    platform::HeapLockGuard guard(gAudio.mLock);
    void* p = WithRoom([bytes] { return gAudio.mHeap.Alloc(bytes); });
    if (!p) {
        gAudio.mbOutOfMemory = true;
        return nullptr;
    }
    gFrontEnd.CountLocked(Measure(p));
    return p;
}

[[gnu::noinline]] void FreeUncached(void* p) {
    platform::HeapLockGuard guard(gAudio.mLock);
    // A block from before a shutdown has nowhere to go back to.
    if (!gAudio.mHeap.Contains(p))
        return;
    gFrontEnd.CountLocked(-Measure(p));
    gAudio.mHeap.Free(p);
}

} // namespace

bool SoundSystem::OpenAudioHeap() {
    platform::HeapLockGuard guard(gAudio.mLock);
    if (gAudio.mpBlock)
        return true;
    void* block = GlobalHeap::AllocTagged(GlobalHeap::kTagRegion, kAudioHeapBytes, 32);
    if (!block)
        return false;
    gAudio.mpBlock = static_cast<uint8_t*>(block);
    gAudio.mHeap.Init(GlobalHeap::kTagData, gAudio.mpBlock, gAudio.mpBlock + kAudioHeapBytes);
    gFrontEnd.SetRange(gAudio.mpBlock, gAudio.mpBlock + kAudioHeapBytes);
    gAudio.mbOutOfMemory = false;
    return true;
}

void SoundSystem::CloseAudioHeap() {
    platform::HeapLockGuard guard(gAudio.mLock);
    if (!gAudio.mpBlock)
        return;
    gFrontEnd.SetRange(nullptr, nullptr);
    GlobalHeap::Free(gAudio.mpBlock);
    gAudio.mpBlock = nullptr;
    gAudio.mHeap.Init(GlobalHeap::kTagData, nullptr, nullptr);
}

bool SoundSystem::IsInitialized() {
    platform::HeapLockGuard guard(gAudio.mLock);
    return gAudio.mpBlock != nullptr;
}

// The thread's cache serves nearly every request and release; what it does not serve goes on in a
// function of its own, so that these save one register each for it.
void* SoundSystem::AudioAlloc(uint32_t bytes) {
    if (void* p = gFrontEnd.Alloc(tCache, bytes)) [[likely]]
        return p;
    return AllocUncached(bytes);
}

void* SoundSystem::AudioRealloc(void* p, uint32_t bytes) {
    platform::HeapLockGuard guard(gAudio.mLock);
    if (p && !gAudio.mHeap.Contains(p)) {
        gAudio.mbOutOfMemory = true;
        return nullptr;
    }
    const int32_t oldMeasure = p ? Measure(p) : 0;
    void* np = bytes == 0 ? gAudio.mHeap.Realloc(p, 0)
                          : WithRoom([p, bytes] { return gAudio.mHeap.Realloc(p, bytes); });
    if (np) {
        gFrontEnd.CountLocked(Measure(np) - oldMeasure);
    } else if (bytes == 0) {
        gFrontEnd.CountLocked(-oldMeasure);
    } else {
        gAudio.mbOutOfMemory = true;
    }
    return np;
}

void SoundSystem::AudioFree(void* p) {
    if (!p)
        return;
    if (gFrontEnd.Free(tCache, p)) [[likely]]
        return;
    FreeUncached(p);
}

int32_t SoundSystem::GetAudioBytes() {
    return Clamped(gFrontEnd.UsedBytes());
}

int32_t SoundSystem::GetAudioPeakBytes() {
    return Clamped(gFrontEnd.PeakBytes());
}

bool SoundSystem::IsOutOfMemory() {
    platform::HeapLockGuard guard(gAudio.mLock);
    return gAudio.mbOutOfMemory;
}

void SoundSystem::ClearOutOfMemory() {
    platform::HeapLockGuard guard(gAudio.mLock);
    gAudio.mbOutOfMemory = false;
}

const FixedRangeHeap& SoundSystem::GetAudioHeap() {
    // The calling thread's parked blocks go back first, so that the heap's own count shows the blocks
    // in use; other threads' parked blocks still count there until they give them back.
    platform::HeapLockGuard guard(gAudio.mLock);
    gFrontEnd.GiveBackLocked(tCache);
    return gAudio.mHeap;
}
