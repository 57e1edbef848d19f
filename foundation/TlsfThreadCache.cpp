// Per-thread caches in front of a TLSF region: size classes, refills, spills and the per-thread count.
#include "foundation/TlsfThreadCache.h"

#include "foundation/TlsfPool.h"

namespace {

enum RecordState : uint8_t { eRecordNew, eRecordJoining, eRecordActive, eRecordGone };

// Size classes of parked blocks: 16 bytes wide below 256 bytes, 64 bytes wide up to 1 KB.
constexpr uint32_t kFineLimit = 256;
constexpr int kFineShift = 4;
constexpr int kCoarseShift = 6;
constexpr int kFineClasses = int(kFineLimit >> kFineShift);
static_assert(kFineClasses + int((1024 - kFineLimit) >> kCoarseShift) == TlsfThreadCache::kClassCount);

inline int ClassOf(uint32_t size) {
    return size < kFineLimit ? int(size >> kFineShift)
                             : kFineClasses + int((size - kFineLimit) >> kCoarseShift);
}
constexpr uint32_t ClassStart(int cls) {
    return cls < kFineClasses ? uint32_t(cls) << kFineShift
                              : kFineLimit + (uint32_t(cls - kFineClasses) << kCoarseShift);
}
// The largest request of a class: what a refill takes, so that each of its blocks serves the class.
constexpr uint32_t ClassTop(int cls) {
    return ClassStart(cls + 1) - TlsfPool::kAlignment;
}
// What the pool makes of a request.
inline uint32_t Adjusted(uint32_t bytes) {
    const uint32_t rounded = (bytes + TlsfPool::kAlignment - 1) & ~(TlsfPool::kAlignment - 1);
    return rounded < TlsfPool::kMinBlockSize ? TlsfPool::kMinBlockSize : rounded;
}

// A stack's most a class keeps (a refill takes half of it): about 16 KB of blocks, 2 to 64 of them. With
// 2 KB a thread that mixes sizes up to 768 bytes went to the lock for one call in four or five; with
// 8 KB and 32 it still gave back and took again so often, with four threads, that the blocks kept
// changing hands between threads and each hand-over cost a cache miss per block.
constexpr uint32_t kStackBytes = 16384;
constexpr int kMinStack = 2;
constexpr int kMaxStack = TlsfThreadCache::kStackCapacity;
// What the last block of a run may hold beyond its size: a remainder too small to be a free block.
constexpr uint32_t kRunTailSlack = TlsfPool::kBlockHeaderSize;
// Looked up, not divided out, on every release.
struct StackLimits {
    uint8_t mOf[TlsfThreadCache::kClassCount];
};
constexpr StackLimits MakeStackLimits() {
    StackLimits limits{};
    for (int c = 0; c < TlsfThreadCache::kClassCount; ++c) {
        const int n = int(kStackBytes / ClassTop(c));
        limits.mOf[c] = uint8_t(n < kMinStack ? kMinStack : n > kMaxStack ? kMaxStack : n);
    }
    return limits;
}
constexpr StackLimits kStackLimits = MakeStackLimits();
inline int StackLimit(int cls) {
    return kStackLimits.mOf[cls];
}

inline void AddShare(TlsfThreadCache::Record& record, int64_t delta) {
    // Only this thread writes its share: no read-modify-write on a shared line.
    record.mBytes.store(record.mBytes.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

void RaiseTo(std::atomic<int64_t>& peak, int64_t value) {
    int64_t seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

} // namespace

void TlsfThreadCache::EndRecord(ThreadRecordList::Node* node) {
    Record& record = *static_cast<Record*>(node);
    TlsfThreadCache& cache = *record.mpCache;
    platform::HeapLockGuard guard(*cache.mRegion.mpLock);
    if (record.mRegionGen.load(std::memory_order_relaxed) == cache.mRegionGen.load(std::memory_order_relaxed))
        cache.GiveBackAll(record);
    else
        cache.DropAll(record);
    record.mState = eRecordGone;
}

void TlsfThreadCache::LeaveRecord(ThreadRecordList::Node* node) {
    // Under the list's lock: a reader sees the share either here or settled, never twice.
    Record& record = *static_cast<Record*>(node);
    TlsfThreadCache& cache = *record.mpCache;
    if (record.mRegionGen.load(std::memory_order_relaxed) == cache.mRegionGen.load(std::memory_order_relaxed))
        cache.mSettled.fetch_add(record.mBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
    record.mBytes.store(0, std::memory_order_relaxed);
}

TlsfThreadCache::Record* TlsfThreadCache::UsableSlow(Record& record) {
    if (record.mState == eRecordNew) {
        record.mState = eRecordJoining;
        record.mpCache = this;
        record.mFlushEpoch = mFlushEpoch.load(std::memory_order_acquire);
        record.mRegionGen.store(mRegionGen.load(std::memory_order_acquire), std::memory_order_relaxed);
        if (!mThreads.Join(&record)) {
            record.mState = eRecordGone;
            return nullptr;
        }
        record.mState = eRecordActive;
        return &record;
    }
    if (record.mState != eRecordActive)
        return nullptr;
    platform::HeapLockGuard guard(*mRegion.mpLock);
    const uint32_t gen = mRegionGen.load(std::memory_order_relaxed);
    if (record.mRegionGen.load(std::memory_order_relaxed) != gen) {
        // The blocks belong to a region that is gone, and so does the share.
        DropAll(record);
        record.mBytes.store(0, std::memory_order_relaxed);
        record.mRegionGen.store(gen, std::memory_order_relaxed);
    } else {
        GiveBackAll(record);
    }
    record.mFlushEpoch = mFlushEpoch.load(std::memory_order_relaxed);
    return &record;
}

inline bool TlsfThreadCache::IsCurrent(const Record& record) const {
    return record.mState == eRecordActive &&
           record.mRegionGen.load(std::memory_order_relaxed) == mRegionGen.load(std::memory_order_relaxed) &&
           record.mFlushEpoch == mFlushEpoch.load(std::memory_order_relaxed);
}

inline TlsfThreadCache::Record* TlsfThreadCache::Usable(Record& record) {
    if (IsCurrent(record)) [[likely]]
        return &record;
    return UsableSlow(record);
}

// The request's own class first: its newest block large enough (blocks of one class differ by a few
// words).
inline void* TlsfThreadCache::Take(Record& record, uint32_t bytes) {
    const uint32_t want = Adjusted(bytes);
    const int cls = ClassOf(want);
    const uint16_t* const sizes = record.mSizes[cls];
    for (int i = record.mCounts[cls] - 1; i >= 0; --i)
        if (sizes[i] >= want)
            return Pop(record, cls, i);
    return TakeMissed(record, want, cls);
}

// Whatever the thread's own stacks do not serve goes on in a function of its own, so that the fast
// paths of Alloc and Free save few registers (none and two; Free saved six on every release before).
void* TlsfThreadCache::Alloc(Record& record, uint32_t bytes) {
    if (bytes == 0 || bytes > kMaxCachedBlock)
        return nullptr;
    if (!IsCurrent(record)) [[unlikely]]
        return AllocCatchingUp(record, bytes);
    if (!mpFirst.load(std::memory_order_relaxed)) [[unlikely]]
        return nullptr;
    return Take(record, bytes);
}

void* TlsfThreadCache::AllocCatchingUp(Record& record, uint32_t bytes) {
    Record* const r = UsableSlow(record);
    if (!r || !mpFirst.load(std::memory_order_relaxed))
        return nullptr;
    return Take(*r, bytes);
}

// The next class's newest block, which is larger than any request of this class, else a refill.
void* TlsfThreadCache::TakeMissed(Record& record, uint32_t want, int cls) {
    if (cls + 1 < kClassCount && record.mCounts[cls + 1])
        return Pop(record, cls + 1, record.mCounts[cls + 1] - 1);
    return Refill(record, want, cls);
}

inline void* TlsfThreadCache::Pop(Record& record, int cls, int at) {
    const int top = --record.mCounts[cls];
    void* const p = record.mpBlocks[cls][at];
    const uint32_t size = record.mSizes[cls][at];
    record.mpBlocks[cls][at] = record.mpBlocks[cls][top];
    record.mSizes[cls][at] = record.mSizes[cls][top];
    record.mParkedBytes -= size;
    AddShare(record, int64_t(size) + mRegion.mCharge);
    return p;
}

void* TlsfThreadCache::Refill(Record& record, uint32_t want, int cls) {
    // The caller's block and half a stack more for the next requests of the class, of the class's
    // largest size so that each serves any of them, as far as the stack has room (it may hold smaller
    // blocks of the class) and the thread may park them. Taken side by side, they share no cache line
    // with other threads' blocks but at the ends of the run.
    const uint32_t top = ClassTop(cls);
    int extras = StackLimit(cls) / 2;
    if (extras > StackLimit(cls) - record.mCounts[cls])
        extras = StackLimit(cls) - record.mCounts[cls];
    const int64_t byteRoom = (kParkBytes - record.mParkedBytes) / (top + kRunTailSlack);
    if (extras > byteRoom)
        extras = byteRoom < 0 ? 0 : int(byteRoom);
    void* run[2];
    int n;
    uint32_t gen;
    {
        platform::HeapLockGuard guard(*mRegion.mpLock);
        gen = mRegionGen.load(std::memory_order_relaxed);
        n = mRegion.mTake(want, top, extras + 1, run);
    }
    if (n == 0)
        return nullptr;
    if (n > 1) {
        // Cut outside the lock: the run's memory was most likely another processor's last, and writing
        // its headers is a cache miss each. The caller's block is not handed out before the cut is done.
        void* pieces[kMaxStack / 2];
        TlsfPool::CutRun(run[1], top, n - 1, pieces);
        void* spare = nullptr;
        for (int i = 0; i < n - 1; ++i) {
            const uint32_t size = TlsfPool::BlockSize(pieces[i]);
            // The last piece may have kept a remainder too small to split off: beyond the class,
            // possibly beyond every class, or into a full stack.
            if (size > kMaxCachedBlock || record.mCounts[ClassOf(size)] >= StackLimit(ClassOf(size)))
                spare = pieces[i];
            else
                Park(record, pieces[i], size);
        }
        if (spare) {
            platform::HeapLockGuard guard(*mRegion.mpLock);
            // The region may have been dropped or replaced since the run was taken: the spare then
            // belongs to none, like the blocks a new region drops unseen.
            if (mRegionGen.load(std::memory_order_relaxed) == gen)
                mRegion.mGive(spare);
        }
    }
    AddShare(record, int64_t(TlsfPool::BlockSize(run[0])) + mRegion.mCharge);
    // Outside the owner's lock: the sum visits every thread's record under the list's own lock.
    SamplePeak();
    return run[0];
}

bool TlsfThreadCache::Free(Record& record, void* p) {
    if (!InRange(p))
        return false;
    const uint32_t size = TlsfPool::BlockSize(p);
    if (size > kMaxCachedBlock)
        return false;
    const int cls = ClassOf(size);
    if (!IsCurrent(record) || record.mCounts[cls] >= StackLimit(cls) ||
        record.mParkedBytes + size > kParkBytes) [[unlikely]]
        return FreeSlow(record, p, size);
    AddShare(record, -(int64_t(size) + mRegion.mCharge));
    Park(record, p, size);
    return true;
}

bool TlsfThreadCache::FreeSlow(Record& record, void* p, uint32_t size) {
    Record* const r = Usable(record);
    if (!r) [[unlikely]]
        return false;
    const int cls = ClassOf(size);
    if (r->mCounts[cls] >= StackLimit(cls) || r->mParkedBytes + size > kParkBytes)
        Spill(*r, r->mParkedBytes + size > kParkBytes);
    AddShare(*r, -(int64_t(size) + mRegion.mCharge));
    Park(*r, p, size);
    return true;
}

inline void TlsfThreadCache::Park(Record& record, void* p, uint32_t blockSize) {
    const int cls = ClassOf(blockSize);
    const int n = record.mCounts[cls]++;
    record.mpBlocks[cls][n] = p;
    record.mSizes[cls][n] = static_cast<uint16_t>(blockSize);
    record.mParkedBytes += blockSize;
}

void TlsfThreadCache::Spill(Record& record, bool everything) {
    platform::HeapLockGuard guard(*mRegion.mpLock);
    // The newest half of each full stack stays (likeliest still in the processor's cache); a thread over
    // its byte limit keeps half of every stack.
    for (int c = 0; c < kClassCount; ++c) {
        const int count = record.mCounts[c];
        if (!everything && count < StackLimit(c))
            continue;
        const int keep = count / 2;
        const int drop = count - keep;
        void** const blocks = record.mpBlocks[c];
        uint16_t* const sizes = record.mSizes[c];
        for (int i = 0; i < drop; ++i) {
            record.mParkedBytes -= sizes[i];
            mRegion.mGive(blocks[i]);
        }
        for (int i = 0; i < keep; ++i) {
            blocks[i] = blocks[drop + i];
            sizes[i] = sizes[drop + i];
        }
        record.mCounts[c] = static_cast<uint16_t>(keep);
    }
}

void TlsfThreadCache::GiveBackAll(Record& record) {
    for (int c = 0; c < kClassCount; ++c)
        for (int i = 0; i < record.mCounts[c]; ++i)
            mRegion.mGive(record.mpBlocks[c][i]);
    DropAll(record);
}

void TlsfThreadCache::DropAll(Record& record) {
    for (int c = 0; c < kClassCount; ++c)
        record.mCounts[c] = 0;
    record.mParkedBytes = 0;
}

void TlsfThreadCache::SetRange(const void* first, const void* last) {
    const uint32_t changes = mRangeChanges.load(std::memory_order_relaxed);
    mRangeChanges.store(changes + 1, std::memory_order_relaxed);
    // Release: a reader that sees either new bound sees the odd count too.
    mpFirst.store(static_cast<const uint8_t*>(first), std::memory_order_release);
    mpLast.store(static_cast<const uint8_t*>(last), std::memory_order_release);
    mRangeChanges.store(changes + 2, std::memory_order_release);
    mSettled.store(0, std::memory_order_relaxed);
    mPeak.store(0, std::memory_order_relaxed);
    mRegionGen.fetch_add(1, std::memory_order_release);
}

void TlsfThreadCache::GiveBackLocked(Record& record) {
    mFlushEpoch.fetch_add(1, std::memory_order_release);
    if (record.mState != eRecordActive)
        return;
    if (record.mRegionGen.load(std::memory_order_relaxed) == mRegionGen.load(std::memory_order_relaxed))
        GiveBackAll(record);
    record.mFlushEpoch = mFlushEpoch.load(std::memory_order_relaxed);
}

void TlsfThreadCache::CountLocked(int64_t delta) {
    mSettled.fetch_add(delta, std::memory_order_relaxed);
    if (delta > 0)
        SamplePeak();
}

int64_t TlsfThreadCache::SumLocked() {
    int64_t sum = mSettled.load(std::memory_order_relaxed);
    const uint32_t gen = mRegionGen.load(std::memory_order_relaxed);
    mThreads.ReadLocked([&sum, gen](const ThreadRecordList::Node* node) {
        for (; node; node = node->mpNext) {
            const Record* const r = static_cast<const Record*>(node);
            if (r->mRegionGen.load(std::memory_order_relaxed) == gen)
                sum += r->mBytes.load(std::memory_order_relaxed);
        }
    });
    return sum;
}

void TlsfThreadCache::SamplePeak() {
    RaiseTo(mPeak, SumLocked());
}

int64_t TlsfThreadCache::UsedBytes() {
    const int64_t used = SumLocked();
    RaiseTo(mPeak, used);
    return used;
}

int64_t TlsfThreadCache::PeakBytes() {
    UsedBytes();
    return mPeak.load(std::memory_order_relaxed);
}
