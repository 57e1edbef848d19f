// Allocation hooks of the compression and speech-codec libraries, all ending in the global heap.
#pragma once
#include <cstdint>

// The compression libraries' allocation: the global heap with the default alignment.
void* LibraryHeapAlloc(uint32_t bytes);
void LibraryHeapFree(void* p);

// zlib's and minizip's callbacks (alloc_func / free_func shapes). The memory is not cleared.
// A product of items and size that does not fit 32 bits fails with null.
void* ZlibHeapAlloc(void* opaque, unsigned items, unsigned size);
void ZlibHeapFree(void* opaque, void* p);

// The speech codec's three allocation hooks, one global function pointer each (null = unset).
using SpeexAllocHook = void* (*)(int bytes);
using SpeexReallocHook = void* (*)(void* p, int bytes);
using SpeexFreeHook = void (*)(void* p);
void SetSpeexAllocHooks(SpeexAllocHook hook);
void SetSpeexReallocHooks(SpeexReallocHook hook);
void SetSpeexFreeHooks(SpeexFreeHook hook);

// What the codec calls. Allocation: the hook, or the run-time's zeroed allocation when none is set.
// Reallocation: the hook, or the run-time's reallocation. Release: the hook, or the run-time's free.
void* SpeexHookedAlloc(int bytes);
void* SpeexHookedRealloc(void* p, int bytes);
void SpeexHookedFree(void* p);

// The engine's hooks, installed by the audio code before it creates a voice decoder: allocation from
// the global heap (tag -1, alignment 32) cleared to zero; reallocation refuses (the codec keeps its
// old buffer); release to the global heap.
void* SpeexEngineAlloc(int bytes);
void* SpeexEngineRealloc(void* p, int bytes);
void SpeexEngineFree(void* p);
void InstallEngineSpeexHooks();
