// Library allocation hooks: zlib and minizip callbacks, the speech codec's hook pointers.
#include "foundation/LibraryHeap.h"

#include "foundation/GlobalHeap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
// Set by the audio code under its own lock and read by codec threads: atomics keep that clean.
std::atomic<SpeexAllocHook> gSpeexAlloc{nullptr};
std::atomic<SpeexReallocHook> gSpeexRealloc{nullptr};
std::atomic<SpeexFreeHook> gSpeexFree{nullptr};
} // namespace

void* LibraryHeapAlloc(uint32_t bytes) {
    return GlobalHeap::Alloc(bytes, GlobalHeap::kDefaultAlignment);
}
void LibraryHeapFree(void* p) {
    GlobalHeap::Free(p);
}

void* ZlibHeapAlloc(void*, unsigned items, unsigned size) {
    // Widened before multiplying: 65536 items of 65536 bytes give 0x100000000 here and are
    // refused, where a 32-bit product would wrap to 0 and yield a block far too small.
    const uint64_t bytes = uint64_t(items) * size;
    if (bytes > 0xFFFFFFFFull)
        return nullptr;
    return LibraryHeapAlloc(static_cast<uint32_t>(bytes));
}

void ZlibHeapFree(void*, void* p) {
    if (p)
        LibraryHeapFree(p);
}

void SetSpeexAllocHooks(SpeexAllocHook hook) {
    gSpeexAlloc.store(hook);
}
void SetSpeexReallocHooks(SpeexReallocHook hook) {
    gSpeexRealloc.store(hook);
}
void SetSpeexFreeHooks(SpeexFreeHook hook) {
    gSpeexFree.store(hook);
}

void* SpeexHookedAlloc(int bytes) {
    // Loaded once, so the pointer tested is the pointer called even if another thread stores null
    // in between.
    if (const SpeexAllocHook hook = gSpeexAlloc.load())
        return hook(bytes);
    // A negative count converted to size_t would become an enormous request.
    return bytes < 0 ? nullptr : std::calloc(static_cast<size_t>(bytes), 1);
}

void* SpeexHookedRealloc(void* p, int bytes) {
    if (const SpeexReallocHook hook = gSpeexRealloc.load())
        return hook(p, bytes);
    return bytes < 0 ? nullptr : std::realloc(p, static_cast<size_t>(bytes));
}

void SpeexHookedFree(void* p) {
    // The choice follows the hook set now, not the one that served the allocation, so hooks must
    // not change while codec blocks are live.
    if (const SpeexFreeHook hook = gSpeexFree.load())
        hook(p);
    else
        std::free(p);
}

void* SpeexEngineAlloc(int bytes) {
    // Checked before the cast, which would turn -1 into 0xFFFFFFFF bytes.
    if (bytes < 0)
        return nullptr;
    void* p = GlobalHeap::AllocTagged(GlobalHeap::kTagData, static_cast<uint32_t>(bytes), 32);
    if (p)
        std::memset(p, 0, static_cast<size_t>(bytes));
    return p;
}

void* SpeexEngineRealloc(void*, int) {
    return nullptr;
}

void SpeexEngineFree(void* p) {
    GlobalHeap::Free(p);
}

// Three separate stores, not one atomic switch: a codec call running between them could pair an
// engine block with the run-time's free.
void InstallEngineSpeexHooks() {
    SetSpeexAllocHooks(&SpeexEngineAlloc);
    SetSpeexReallocHooks(&SpeexEngineRealloc);
    SetSpeexFreeHooks(&SpeexEngineFree);
}
