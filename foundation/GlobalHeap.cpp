// The global heap over the platform's private heap: block headers, alignment, accounting and the budget.
#include "foundation/GlobalHeap.h"

#include "foundation/EngineStatics.h"
#include "platform/Heap.h"
#include "platform/SystemInfo.h"

#include <atomic>
#include <cstring>

// Pulls the engine's allocation operators into every program that uses the heap.
extern const int gEngineOperatorNewAnchor;
[[gnu::used]] static const int* const kOperatorNewAnchor = &gEngineOperatorNewAnchor;

namespace {

struct BlockHeader {
    void* mpRaw;
    uint32_t mAlignment;
    uint32_t mRawSize;
    uint32_t mReserved;
    uint32_t mMagic;
};
static_assert(sizeof(BlockHeader) == GlobalHeap::kHeaderSize, "header layout");

constexpr uint64_t kOneGB = 0x40000000ull;

// The count may pass 2 GB on a 64-bit machine; it is kept wide and clamped when read.
int64_t gUsedBytes = 0; // guarded by the platform heap's lock
std::atomic<uint32_t> gBudget{0};
std::atomic<uint64_t> gRefusalThreshold{0};
std::atomic<uint64_t> gRefusalCount{0};

// The heap's exit function, the last engine exit function to run. The platform heap is never
// destroyed: memory given back after this point (by the run-time's own exit handlers, or a late
// release) still goes home, and blocks alive at exit stay with the process.
void HeapExit(void*) {}
constinit EngineExitRecord gHeapExit{&HeapExit, nullptr, "GlobalHeap", nullptr};

platform::Heap* CreateHeap() {
    const uint64_t physical = platform::GetPhysicalMemoryBytes();
    gBudget.store(GlobalHeap::ComputeBudget(physical), std::memory_order_relaxed);
    return platform::Heap::Create();
}

// Created on first use, whoever comes first: the engine's own early static or an allocation made
// by a static constructor that runs before it.
platform::Heap& TheHeap() {
    static platform::Heap* const heap = CreateHeap();
    return *heap;
}

class HeapLocked {
public:
    HeapLocked() : mHeap(TheHeap()) { mHeap.Lock(); }
    ~HeapLocked() { mHeap.Unlock(); }
    HeapLocked(const HeapLocked&) = delete;
    HeapLocked& operator=(const HeapLocked&) = delete;
    platform::Heap& mHeap;
};

BlockHeader ReadHeader(const void* p) {
    BlockHeader h;
    std::memcpy(&h, static_cast<const uint8_t*>(p) - sizeof(BlockHeader), sizeof(h));
    return h;
}

void WriteHeader(void* p, void* raw, uint32_t alignment, uint64_t rawSize) {
    BlockHeader h;
    h.mpRaw = raw;
    h.mAlignment = alignment;
    h.mRawSize = rawSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(rawSize);
    h.mReserved = 0;
    h.mMagic = GlobalHeap::kMagic;
    std::memcpy(static_cast<uint8_t*>(p) - sizeof(BlockHeader), &h, sizeof(h));
}

uint64_t RawRequest(uint32_t bytes, uint32_t alignment) {
    return uint64_t(bytes) + alignment + (GlobalHeap::kHeaderSize - 1);
}

uint8_t* PlaceBlock(void* raw, uint32_t alignment) {
    const uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t p = (r + alignment + (GlobalHeap::kHeaderSize - 1)) & ~uintptr_t(alignment - 1);
    return reinterpret_cast<uint8_t*>(p);
}

bool Refused(uint64_t rawBytes) {
    const uint64_t threshold = gRefusalThreshold.load(std::memory_order_relaxed);
    if (threshold == 0 || rawBytes < threshold)
        return false;
    gRefusalCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Everything of the raw block outside the header and the caller's bytes is padding: keep it off limits
// so that sanitizer builds still catch small overruns.
void PoisonPadding(const platform::Heap& heap, void* raw, const uint8_t* p, uint32_t bytes) {
    uint8_t* const r = static_cast<uint8_t*>(raw);
    const size_t lead = static_cast<size_t>(p - r) - GlobalHeap::kHeaderSize;
    platform::Heap::PoisonNoLock(r, lead);
    const size_t end = heap.SizeNoLock(raw);
    const size_t used = static_cast<size_t>(p - r) + bytes;
    if (end > used)
        platform::Heap::PoisonNoLock(p + bytes, end - used);
}

int64_t Measure(const platform::Heap& heap, const void* raw) {
    return static_cast<int64_t>(heap.SizeNoLock(raw)) + GlobalHeap::kHeaderSize;
}

// Normalises an alignment; 0 when it is not a power of two.
uint32_t CheckAlignment(uint32_t alignment) {
    if (alignment < 4)
        return 4;
    return (alignment & (alignment - 1)) == 0 ? alignment : 0;
}

struct HeapStartup {
    HeapStartup() { GlobalHeap::EnsureCreated(); }
};
// The heap comes before every other engine static, the pools included.
HeapStartup gHeapStartup __attribute__((init_priority(101)));

} // namespace

void GlobalHeap::EnsureCreated() {
    TheHeap();
    // The heap's early initialiser gets here first, and the pool table does before it builds a pool:
    // the heap's exit function precedes every other engine exit function.
    [[maybe_unused]] static const bool registered = RegisterEngineExit(&gHeapExit);
}

uint32_t GlobalHeap::ComputeBudget(uint64_t physicalBytes) {
    if (physicalBytes < kOneGB)
        return 0x20000000u;
    uint64_t budget = physicalBytes - kOneGB;
    if (budget < 0x20000000ull)
        budget = 0x20000000ull;
    if (budget > kOneGB)
        budget = kOneGB;
    return static_cast<uint32_t>(budget);
}

void GlobalHeap::SetPhysicalMemoryForTest(uint64_t physicalBytes) {
    EnsureCreated();
    const uint64_t physical = physicalBytes ? physicalBytes : platform::GetPhysicalMemoryBytes();
    gBudget.store(ComputeBudget(physical), std::memory_order_relaxed);
}

void GlobalHeap::SetRefusalThresholdForTest(uint64_t rawBytes) {
    gRefusalThreshold.store(rawBytes, std::memory_order_relaxed);
}

uint64_t GlobalHeap::GetRefusalCountForTest() {
    return gRefusalCount.load(std::memory_order_relaxed);
}

void* GlobalHeap::Alloc(uint32_t bytes, uint32_t alignment) {
    alignment = CheckAlignment(alignment);
    if (alignment == 0)
        return nullptr;
    const uint64_t rawSize = RawRequest(bytes, alignment);
    if (Refused(rawSize) || rawSize > SIZE_MAX / 2)
        return nullptr;
    HeapLocked locked;
    void* raw = locked.mHeap.AllocNoLock(rawSize);
    if (!raw)
        return nullptr;
    uint8_t* p = PlaceBlock(raw, alignment);
    WriteHeader(p, raw, alignment, rawSize);
    PoisonPadding(locked.mHeap, raw, p, bytes);
    gUsedBytes += Measure(locked.mHeap, raw);
    return p;
}

void* GlobalHeap::AllocTagged(int32_t, uint32_t bytes, uint32_t alignment) {
    return Alloc(bytes, alignment);
}

void* GlobalHeap::Realloc(void* p, uint32_t bytes) {
    if (!p)
        return Alloc(bytes, kDefaultAlignment);
    const BlockHeader old = ReadHeader(p);
    const uint32_t alignment = old.mAlignment;
    const uint64_t rawSize = RawRequest(bytes, alignment);
    if (Refused(rawSize))
        return nullptr;
    HeapLocked locked;
    platform::Heap& heap = locked.mHeap;
    const int64_t oldMeasure = Measure(heap, old.mpRaw);
    const size_t oldOffset = static_cast<size_t>(static_cast<uint8_t*>(p) - static_cast<uint8_t*>(old.mpRaw));
    // What the caller asked for last time, from the header's raw request size.
    const uint64_t slack = uint64_t(alignment) + (GlobalHeap::kHeaderSize - 1);
    const size_t oldBytes = old.mRawSize != 0xFFFFFFFFu && old.mRawSize >= slack
                                ? static_cast<size_t>(old.mRawSize - slack)
                                : heap.SizeNoLock(old.mpRaw) - oldOffset;
    platform::Heap::UnpoisonNoLock(old.mpRaw, heap.SizeNoLock(old.mpRaw));
    void* raw = heap.ReallocNoLock(old.mpRaw, rawSize);
    if (!raw) {
        PoisonPadding(heap, old.mpRaw, static_cast<uint8_t*>(p), static_cast<uint32_t>(oldBytes));
        return nullptr;
    }
    uint8_t* np = PlaceBlock(raw, alignment);
    const size_t newOffset = static_cast<size_t>(np - static_cast<uint8_t*>(raw));
    // The platform kept the raw bytes; when the aligned position moved within the new raw block,
    // the caller's bytes move with it.
    if (newOffset != oldOffset) {
        const size_t keep = oldBytes < bytes ? oldBytes : bytes;
        std::memmove(np, static_cast<uint8_t*>(raw) + oldOffset, keep);
    }
    WriteHeader(np, raw, alignment, rawSize);
    PoisonPadding(heap, raw, np, bytes);
    gUsedBytes += Measure(heap, raw) - oldMeasure;
    return np;
}

void GlobalHeap::Free(void* p) {
    HeapLocked locked;
    if (!p)
        return;
    void* raw = ReadHeader(p).mpRaw;
    gUsedBytes -= Measure(locked.mHeap, raw);
    locked.mHeap.FreeNoLock(raw);
}

uint32_t GlobalHeap::GetBudget() {
    EnsureCreated();
    return gBudget.load(std::memory_order_relaxed);
}

int32_t GlobalHeap::GetUsedBytes() {
    HeapLocked locked;
    if (gUsedBytes > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(gUsedBytes);
}

uint32_t GlobalHeap::GetBlockSize(void* p) {
    HeapLocked locked;
    if (!p)
        return 0;
    const int64_t measure = Measure(locked.mHeap, ReadHeader(p).mpRaw);
    return measure > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(measure);
}

uint32_t GlobalHeap::GetBlockAlignment(const void* p) {
    return p ? ReadHeader(p).mAlignment : 0;
}

void GlobalHeapFreeCallback(void* p) {
    GlobalHeap::Free(p);
}
void EngineOperatorDelete(void* p) {
    GlobalHeap::Free(p);
}
void* GlobalHeapAllocWrapper(uint32_t bytes) {
    return GlobalHeap::Alloc(bytes, GlobalHeap::kDefaultAlignment);
}
void GlobalHeapFreeWrapper(void* p) {
    GlobalHeap::Free(p);
}
