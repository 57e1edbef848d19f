// The sound system's memory: the 15 MB audio heap and the allocation callbacks the sound library uses.
#pragma once
#include <cstdint>

class FixedRangeHeap;

class SoundSystem {
public:
    static constexpr uint32_t kAudioHeapBytes = 0xF00000;
    // What each live block adds to the byte count beyond its usable size.
    static constexpr int32_t kBlockCharge = 16;

    // Takes the audio heap's block from the global heap (tag 1, alignment 32) and lays the heap over
    // it (tag -1). False when the block cannot be had. A second call while initialised does nothing.
    static bool Initialize();
    // Releases the audio heap's block; blocks still inside it become invalid.
    static void Shutdown();
    static bool IsInitialized();

    // The sound library's allocation callbacks. Each thread keeps blocks it gave back (up to 1 KB each,
    // up to TlsfThreadCache::kParkBytes in all) and takes from the heap under its lock only in runs of
    // neighbouring blocks (see TlsfThreadCache); a
    // reallocation always takes the lock. A failure (after the calling thread's parked blocks went
    // back) sets the out-of-memory flag and returns null.
    static void* AudioAlloc(uint32_t bytes);
    static void* AudioRealloc(void* p, uint32_t bytes);
    static void AudioFree(void* p);

    // Sum of the live blocks' measures (parked blocks are not live), and the largest it has been seen.
    static int32_t GetAudioBytes();
    static int32_t GetAudioPeakBytes();
    static bool IsOutOfMemory();
    static void ClearOutOfMemory();
    // Inspect only while no other thread uses the callbacks. The calling thread's parked blocks go back
    // first; blocks other live threads have parked still count as used in the heap's own count.
    static const FixedRangeHeap& GetAudioHeap();
};
