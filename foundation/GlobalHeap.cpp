// The global heap over the platform's private heap: block headers, alignment, accounting and the budget.
#include "foundation/GlobalHeap.h"

#include "foundation/EngineStatics.h"
#include "foundation/ThreadRecordList.h"
#include "platform/Heap.h"
#include "platform/SystemInfo.h"

#include <atomic>
#include <cstddef>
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
constexpr uint32_t kRawSizeSaturated = 0xFFFFFFFFu;

std::atomic<uint32_t> gBudget{0};
std::atomic<uint64_t> gRefusalThreshold{0};
std::atomic<uint64_t> gRefusalCount{0};
// The calling thread's requests; only that thread writes or reads it.
constinit thread_local uint64_t tRequestCount = 0;

// ---- the used-byte count, per thread -------------------------------------------------------------

// A thread's share of the count. The count may pass 2 GB on a 64-bit machine; it is kept wide and
// clamped when read. A share can be negative: a thread that gives back blocks another thread took.
enum RecordState : uint8_t { eRecordNew, eRecordJoining, eRecordActive, eRecordGone };

// Raw blocks a thread gave back, kept for its next requests of the same size class: a small block
// then costs neither the C run-time's bookkeeping nor its cache misses. Raw requests of up to
// kMaxParkedRaw bytes (objects of up to 1 KB at the default alignment) are asked of the platform
// rounded up to their class, so that any block of a class serves any request of it. Sanitizer builds
// park nothing: the run-time's own checks of freed memory are worth more there.
constexpr uint32_t kRawGrain = 16;
constexpr uint32_t kMaxParkedRaw = 1024 + GlobalHeap::kDefaultAlignment + GlobalHeap::kHeaderSize;
constexpr int kRawClasses = int((kMaxParkedRaw + kRawGrain - 1) / kRawGrain) + 1;
constexpr bool kParking = !platform::Heap::kPoisoning;
// A class keeps about 8 KB of blocks (4 to 32 of them), and a thread 128 KB in all: the C run-time's
// own per-thread cache keeps 7 blocks a class, which a mix of sizes and lifetimes runs through at once.
constexpr uint32_t kClassParkBytes = 8192;
constexpr uint32_t kMinClassBlocks = 4;
constexpr uint32_t kMaxClassBlocks = 32;
constexpr int64_t kThreadParkBytes = 128 * 1024;

constexpr uint32_t RawClass(uint64_t rawSize) {
    return static_cast<uint32_t>((rawSize + kRawGrain - 1) / kRawGrain);
}
constexpr uint32_t ClassLimit(uint32_t cls) {
    const uint32_t n = kClassParkBytes / (cls * kRawGrain);
    return n < kMinClassBlocks ? kMinClassBlocks : n > kMaxClassBlocks ? kMaxClassBlocks : n;
}
// What the platform is asked for: a parkable request rounded up to its class.
constexpr uint64_t PlatformRequest(uint64_t rawSize) {
    return rawSize <= kMaxParkedRaw ? uint64_t(RawClass(rawSize)) * kRawGrain : rawSize;
}

struct HeapThreadRecord : ThreadRecordList::Node {
    std::atomic<int64_t> mBytes{0};  // written by its thread only
    RecordState mState = eRecordNew; // its thread's own
    bool mbParking = false;          // from the join until the thread starts ending
    uint8_t mParkedCount[kRawClasses] = {};
    int64_t mParkedBytes = 0;
    void* mpParked[kRawClasses] = {}; // each class's blocks, linked through their first bytes
};
constinit thread_local HeapThreadRecord tRecord;

inline void* NextParked(void* raw) {
    void* next;
    std::memcpy(&next, raw, sizeof(next));
    return next;
}

// The shares of the threads that have ended, and what threads count while they join or after they end.
constinit std::atomic<int64_t> gSettledBytes{0};

void SettleRecord(ThreadRecordList::Node* node) {
    HeapThreadRecord* const record = static_cast<HeapThreadRecord*>(node);
    gSettledBytes.fetch_add(record->mBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
    record->mBytes.store(0, std::memory_order_relaxed);
    record->mState = eRecordGone;
}
// At the thread's end its parked blocks go back to the platform; blocks it gives back later go there
// at once.
void ReleaseParked(ThreadRecordList::Node* node);
constinit ThreadRecordList gHeapThreads{&ReleaseParked, &SettleRecord};

[[gnu::noinline]] void CountSlow(HeapThreadRecord& record, int64_t delta) {
    if (record.mState == eRecordNew) {
        // What the join itself might take is counted as settled below.
        record.mState = eRecordJoining;
        if (gHeapThreads.Join(&record)) {
            record.mState = eRecordActive;
            record.mbParking = kParking;
            record.mBytes.store(delta, std::memory_order_relaxed);
            return;
        }
        record.mState = eRecordGone;
    }
    gSettledBytes.fetch_add(delta, std::memory_order_relaxed);
}

inline void Count(int64_t delta) {
    HeapThreadRecord& record = tRecord;
    if (record.mState == eRecordActive) [[likely]] {
        // Only this thread writes its share: no read-modify-write on a shared line.
        record.mBytes.store(record.mBytes.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
        return;
    }
    CountSlow(record, delta);
}

// ---- the platform heap ---------------------------------------------------------------------------

// The heap's exit function, the last engine exit function to run. The platform heap is never
// destroyed: memory given back after this point (by the run-time's own exit handlers, or a late
// release) still goes home, and blocks alive at exit stay with the process.
void HeapExit(void*) {}
constinit EngineExitRecord gHeapExit{&HeapExit, nullptr, "GlobalHeap", nullptr};

// Created on first use, whoever comes first: the engine's own early static or an allocation made
// by a static constructor that runs before it.
constinit std::atomic<platform::Heap*> gHeap{nullptr};

platform::Heap* CreateHeap() {
    const uint64_t physical = platform::GetPhysicalMemoryBytes();
    gBudget.store(GlobalHeap::ComputeBudget(physical), std::memory_order_relaxed);
    platform::Heap* const heap = platform::Heap::Create();
    gHeap.store(heap, std::memory_order_release);
    return heap;
}

[[gnu::noinline]] platform::Heap& CreateHeapOnce() {
    static platform::Heap* const heap = CreateHeap();
    return *heap;
}

inline platform::Heap& TheHeap() {
    if (platform::Heap* const heap = gHeap.load(std::memory_order_acquire)) [[likely]]
        return *heap;
    return CreateHeapOnce();
}

// A raw block for a request of rawSize bytes: a parked one of its class when the thread has one.
inline void* TakeRaw(platform::Heap& heap, uint64_t rawSize) {
    if (rawSize <= kMaxParkedRaw) {
        HeapThreadRecord& record = tRecord;
        const uint32_t cls = RawClass(rawSize);
        if (void* const raw = record.mpParked[cls]) {
            record.mpParked[cls] = NextParked(raw);
            --record.mParkedCount[cls];
            record.mParkedBytes -= cls * kRawGrain;
            return raw;
        }
    }
    return heap.Alloc(PlatformRequest(rawSize));
}

// Gives back a raw block whose header says rawSize: parked when the thread has room, else to the
// platform.
inline void GiveRaw(platform::Heap& heap, void* raw, uint32_t rawSize) {
    HeapThreadRecord& record = tRecord;
    if (rawSize <= kMaxParkedRaw && record.mbParking) {
        const uint32_t cls = RawClass(rawSize);
        const int64_t bytes = cls * kRawGrain;
        if (record.mParkedCount[cls] < ClassLimit(cls) && record.mParkedBytes + bytes <= kThreadParkBytes) {
            std::memcpy(raw, &record.mpParked[cls], sizeof(void*));
            record.mpParked[cls] = raw;
            ++record.mParkedCount[cls];
            record.mParkedBytes += bytes;
            return;
        }
    }
    heap.Free(raw);
}

void ReleaseParked(ThreadRecordList::Node* node) {
    HeapThreadRecord& record = *static_cast<HeapThreadRecord*>(node);
    record.mbParking = false;
    platform::Heap& heap = TheHeap();
    for (int cls = 0; cls < kRawClasses; ++cls) {
        for (void* raw = record.mpParked[cls]; raw;) {
            void* const next = NextParked(raw);
            heap.Free(raw);
            raw = next;
        }
        record.mpParked[cls] = nullptr;
        record.mParkedCount[cls] = 0;
    }
    record.mParkedBytes = 0;
}

BlockHeader ReadHeader(const void* p) {
    BlockHeader h;
    std::memcpy(&h, static_cast<const uint8_t*>(p) - sizeof(BlockHeader), sizeof(h));
    return h;
}

// The two fields a release needs, read one by one: a read of the whole header right after it was
// written field by field would wait for the stores to leave the store buffer.
inline void* ReadRaw(const void* p) {
    void* raw;
    std::memcpy(&raw, static_cast<const uint8_t*>(p) - GlobalHeap::kHeaderSize + offsetof(BlockHeader, mpRaw),
                sizeof(raw));
    return raw;
}
inline uint32_t ReadRawSize(const void* p) {
    uint32_t rawSize;
    std::memcpy(&rawSize,
                static_cast<const uint8_t*>(p) - GlobalHeap::kHeaderSize + offsetof(BlockHeader, mRawSize),
                sizeof(rawSize));
    return rawSize;
}

// The header's word for a raw request size.
uint32_t HeaderRawSize(uint64_t rawSize) {
    return rawSize > kRawSizeSaturated ? kRawSizeSaturated : static_cast<uint32_t>(rawSize);
}

void WriteHeader(void* p, void* raw, uint32_t alignment, uint64_t rawSize) {
    // Field by field into place: a header built aside and copied whole would be read back before its
    // parts have left the store buffer, which stalls every allocation.
    uint8_t* const h = static_cast<uint8_t*>(p) - sizeof(BlockHeader);
    const uint32_t words[4] = {alignment, HeaderRawSize(rawSize), 0, GlobalHeap::kMagic};
    std::memcpy(h + offsetof(BlockHeader, mpRaw), &raw, sizeof(raw));
    for (int i = 0; i < 4; ++i)
        std::memcpy(h + offsetof(BlockHeader, mAlignment) + 4 * i, &words[i], 4);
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
    if (threshold == 0 || rawBytes < threshold) [[likely]]
        return false;
    gRefusalCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Everything of the raw block outside the header and the caller's bytes is padding: keep it off limits
// so that sanitizer builds still catch small overruns. Nothing at all without poisoning.
void PoisonPadding(const platform::Heap& heap, void* raw, const uint8_t* p, uint32_t bytes) {
    if constexpr (platform::Heap::kPoisoning) {
        uint8_t* const r = static_cast<uint8_t*>(raw);
        const size_t lead = static_cast<size_t>(p - r) - GlobalHeap::kHeaderSize;
        platform::Heap::Poison(r, lead);
        const size_t end = heap.UsableSize(raw);
        const size_t used = static_cast<size_t>(p - r) + bytes;
        if (end > used)
            platform::Heap::Poison(p + bytes, end - used);
    }
}

// A block's measure: the platform's size of the raw block plus the header. The size counted is the
// size the platform heap was asked for (what a heap that keeps request sizes reports as the block's
// size), read from the header, so that neither taking nor releasing a block asks the C run-time; only
// a request too large for the header's word falls back to the run-time's usable size.
int64_t Measure(const platform::Heap& heap, const void* raw, uint32_t headerRawSize) {
    if (headerRawSize != kRawSizeSaturated) [[likely]]
        return int64_t(headerRawSize) + GlobalHeap::kHeaderSize;
    return static_cast<int64_t>(heap.UsableSize(raw)) + GlobalHeap::kHeaderSize;
}

int64_t Measure(const BlockHeader& h) {
    return Measure(TheHeap(), h.mpRaw, h.mRawSize);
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

uint64_t GlobalHeap::GetThreadRequestCount() {
    return tRequestCount;
}

void* GlobalHeap::Alloc(uint32_t bytes, uint32_t alignment) {
    ++tRequestCount;
    alignment = CheckAlignment(alignment);
    if (alignment == 0)
        return nullptr;
    const uint64_t rawSize = RawRequest(bytes, alignment);
    if (Refused(rawSize) || rawSize > SIZE_MAX / 2)
        return nullptr;
    platform::Heap& heap = TheHeap();
    void* raw = TakeRaw(heap, rawSize);
    if (!raw)
        return nullptr;
    uint8_t* p = PlaceBlock(raw, alignment);
    const int64_t measure = Measure(heap, raw, HeaderRawSize(rawSize));
    WriteHeader(p, raw, alignment, rawSize);
    PoisonPadding(heap, raw, p, bytes);
    Count(measure);
    return p;
}

void* GlobalHeap::AllocTagged(int32_t, uint32_t bytes, uint32_t alignment) {
    return Alloc(bytes, alignment);
}

void* GlobalHeap::Realloc(void* p, uint32_t bytes) {
    if (!p)
        return Alloc(bytes, kDefaultAlignment);
    ++tRequestCount;
    const BlockHeader old = ReadHeader(p);
    const uint32_t alignment = old.mAlignment;
    const uint64_t rawSize = RawRequest(bytes, alignment);
    if (Refused(rawSize))
        return nullptr;
    platform::Heap& heap = TheHeap();
    const int64_t oldMeasure = Measure(old);
    const size_t oldOffset = static_cast<size_t>(static_cast<uint8_t*>(p) - static_cast<uint8_t*>(old.mpRaw));
    // What the caller asked for last time, from the header's raw request size.
    const uint64_t slack = uint64_t(alignment) + (GlobalHeap::kHeaderSize - 1);
    const size_t oldBytes = old.mRawSize != kRawSizeSaturated && old.mRawSize >= slack
                                ? static_cast<size_t>(old.mRawSize - slack)
                                : heap.UsableSize(old.mpRaw) - oldOffset;
    if constexpr (platform::Heap::kPoisoning)
        platform::Heap::Unpoison(old.mpRaw, heap.UsableSize(old.mpRaw));
    void* raw = heap.Realloc(old.mpRaw, PlatformRequest(rawSize));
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
    const int64_t measure = Measure(heap, raw, HeaderRawSize(rawSize));
    WriteHeader(np, raw, alignment, rawSize);
    PoisonPadding(heap, raw, np, bytes);
    Count(measure - oldMeasure);
    return np;
}

void GlobalHeap::Free(void* p) {
    if (!p)
        return;
    void* const raw = ReadRaw(p);
    const uint32_t rawSize = ReadRawSize(p);
    platform::Heap& heap = TheHeap();
    Count(-Measure(heap, raw, rawSize));
    GiveRaw(heap, raw, rawSize);
}

uint32_t GlobalHeap::GetBudget() {
    EnsureCreated();
    return gBudget.load(std::memory_order_relaxed);
}

int32_t GlobalHeap::GetUsedBytes() {
    int64_t total = 0;
    // The settled bytes are read under the list's lock too: a thread that ends moves its share there.
    gHeapThreads.ReadLocked([&total](const ThreadRecordList::Node* record) {
        for (; record; record = record->mpNext)
            total += static_cast<const HeapThreadRecord*>(record)->mBytes.load(std::memory_order_relaxed);
        total += gSettledBytes.load(std::memory_order_relaxed);
    });
    if (total > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(total);
}

uint32_t GlobalHeap::GetBlockSize(void* p) {
    if (!p)
        return 0;
    const int64_t measure = Measure(ReadHeader(p));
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
