// The audio heap and its allocation callbacks: byte count, peak and out-of-memory flag under one lock.
#include "audio/SoundSystem.h"

#include "foundation/FixedRangeHeap.h"
#include "foundation/GlobalHeap.h"
#include "foundation/TlsfPool.h"
#include "platform/HeapLock.h"

namespace {

struct AudioMemory {
    platform::HeapLock mLock;
    uint8_t* mpBlock = nullptr;
    FixedRangeHeap mHeap;
    int32_t mBytes = 0;
    int32_t mPeak = 0;
    bool mbOutOfMemory = false;
};

AudioMemory& Memory() {
    static AudioMemory memory;
    return memory;
}

int32_t Measure(const void* p) {
    return static_cast<int32_t>(TlsfPool::BlockSize(p)) + SoundSystem::kBlockCharge;
}

// One field of the audio memory, read under its lock.
template <class T> T ReadLocked(T AudioMemory::*field) {
    AudioMemory& m = Memory();
    platform::HeapLockGuard guard(m.mLock);
    return m.*field;
}

void Count(AudioMemory& m, int32_t delta) {
    m.mBytes += delta;
    if (m.mBytes > m.mPeak)
        m.mPeak = m.mBytes;
}

} // namespace

bool SoundSystem::Initialize() {
    AudioMemory& m = Memory();
    platform::HeapLockGuard guard(m.mLock);
    if (m.mpBlock)
        return true;
    void* block = GlobalHeap::AllocTagged(GlobalHeap::kTagRegion, kAudioHeapBytes, 32);
    if (!block)
        return false;
    m.mpBlock = static_cast<uint8_t*>(block);
    m.mHeap.Init(GlobalHeap::kTagData, m.mpBlock, m.mpBlock + kAudioHeapBytes);
    m.mBytes = 0;
    m.mPeak = 0;
    m.mbOutOfMemory = false;
    return true;
}

void SoundSystem::Shutdown() {
    AudioMemory& m = Memory();
    platform::HeapLockGuard guard(m.mLock);
    if (!m.mpBlock)
        return;
    GlobalHeap::Free(m.mpBlock);
    m.mpBlock = nullptr;
    m.mHeap.Init(GlobalHeap::kTagData, nullptr, nullptr);
}

bool SoundSystem::IsInitialized() {
    return ReadLocked(&AudioMemory::mpBlock) != nullptr;
}

void* SoundSystem::AudioAlloc(uint32_t bytes) {
    AudioMemory& m = Memory();
    platform::HeapLockGuard guard(m.mLock);
    void* p = m.mHeap.Alloc(bytes);
    if (!p) {
        m.mbOutOfMemory = true;
        return nullptr;
    }
    Count(m, Measure(p));
    return p;
}

void* SoundSystem::AudioRealloc(void* p, uint32_t bytes) {
    AudioMemory& m = Memory();
    platform::HeapLockGuard guard(m.mLock);
    if (p && !m.mHeap.Contains(p)) {
        m.mbOutOfMemory = true;
        return nullptr;
    }
    const int32_t oldMeasure = p ? Measure(p) : 0;
    void* np = m.mHeap.Realloc(p, bytes);
    if (np) {
        Count(m, Measure(np) - oldMeasure);
    } else if (bytes == 0) {
        Count(m, -oldMeasure);
    } else {
        m.mbOutOfMemory = true;
    }
    return np;
}

void SoundSystem::AudioFree(void* p) {
    if (!p)
        return;
    AudioMemory& m = Memory();
    platform::HeapLockGuard guard(m.mLock);
    // A block from before a shutdown has nowhere to go back to.
    if (!m.mHeap.Contains(p))
        return;
    Count(m, -Measure(p));
    m.mHeap.Free(p);
}

int32_t SoundSystem::GetAudioBytes() {
    return ReadLocked(&AudioMemory::mBytes);
}

int32_t SoundSystem::GetAudioPeakBytes() {
    return ReadLocked(&AudioMemory::mPeak);
}

bool SoundSystem::IsOutOfMemory() {
    return ReadLocked(&AudioMemory::mbOutOfMemory);
}

void SoundSystem::ClearOutOfMemory() {
    AudioMemory& m = Memory();
    platform::HeapLockGuard guard(m.mLock);
    m.mbOutOfMemory = false;
}

const FixedRangeHeap& SoundSystem::GetAudioHeap() {
    return Memory().mHeap;
}
