// The chunk directory of a size-class pool: sorted storage ranges, changed under the pool's lock and
// read without it through a change counter.
#include "foundation/PoolChunkDirectory.h"

#include "foundation/GlobalHeap.h"
#include "platform/Clock.h"

#include <cstddef>
#include <new>

namespace {

// The first array holds this many chunks; each larger one twice as many.
constexpr uint32_t kFirstCapacity = 16;

// Under the pool's lock; a release store, so that a reader that sees it sees the change counter odd.
void CopySpan(const auto& from, auto& to) {
    to.mStart.store(from.mStart.load(std::memory_order_relaxed), std::memory_order_release);
    to.mEnd.store(from.mEnd.load(std::memory_order_relaxed), std::memory_order_release);
    to.mpChunk = from.mpChunk;
}

} // namespace

PoolChunkDirectory::~PoolChunkDirectory() {
    Spans* spans = mpSpans.load(std::memory_order_relaxed);
    while (spans) {
        Spans* const replaced = spans->mpReplaced;
        GlobalHeap::Free(spans);
        spans = replaced;
    }
}

int32_t PoolChunkDirectory::Below(const Spans* spans, uint32_t count, uintptr_t a) {
    // A reader racing a change may see a count from another array: never look past this one.
    if (count > spans->mCapacity)
        count = spans->mCapacity;
    int32_t lo = 0, hi = static_cast<int32_t>(count) - 1, found = -1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (spans->mSpan[mid].mStart.load(std::memory_order_acquire) <= a) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

// The counter goes odd before the first store of a change and even after the last. Every store of a
// change is a release and every load of a reader an acquire: a reader that sees any stored value of a
// change then sees the counter at least odd, so it reads again. (No fences: on this machine acquire and
// release cost nothing, and the thread checker follows them.)
void PoolChunkDirectory::BeginChange() {
    mChanges.store(mChanges.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void PoolChunkDirectory::EndChange() {
    mChanges.store(mChanges.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool PoolChunkDirectory::Insert(BlockPool* chunk, const void* start, uint64_t bytes) {
    Spans* spans = mpSpans.load(std::memory_order_relaxed);
    const uint32_t count = mCount.load(std::memory_order_relaxed);
    const uintptr_t a = reinterpret_cast<uintptr_t>(start);
    if (!spans || count == spans->mCapacity) {
        const uint32_t capacity = spans ? spans->mCapacity * 2 : kFirstCapacity;
        void* memory = GlobalHeap::Alloc(
            static_cast<uint32_t>(offsetof(Spans, mSpan) + sizeof(Span) * capacity), alignof(Spans));
        if (!memory)
            return false;
        Spans* const grown = static_cast<Spans*>(memory);
        grown->mpReplaced = spans;
        grown->mCapacity = capacity;
        for (uint32_t i = 0; i < capacity; ++i) {
            Span* const s = new (&grown->mSpan[i]) Span{};
            if (i < count)
                CopySpan(spans->mSpan[i], *s);
        }
        // Published whole: a reader that sees the new array sees its spans.
        mpSpans.store(grown, std::memory_order_release);
        spans = grown;
    }
    const int32_t at = Below(spans, count, a) + 1;
    BeginChange();
    for (int32_t i = static_cast<int32_t>(count); i > at; --i)
        CopySpan(spans->mSpan[i - 1], spans->mSpan[i]);
    Span& s = spans->mSpan[at];
    s.mStart.store(a, std::memory_order_release);
    s.mEnd.store(a + bytes, std::memory_order_release);
    s.mpChunk = chunk;
    mCount.store(count + 1, std::memory_order_release);
    EndChange();
    return true;
}

void PoolChunkDirectory::Remove(BlockPool* chunk) {
    Spans* const spans = mpSpans.load(std::memory_order_relaxed);
    const uint32_t count = mCount.load(std::memory_order_relaxed);
    uint32_t at = 0;
    while (at < count && spans->mSpan[at].mpChunk != chunk)
        ++at;
    if (at == count)
        return;
    BeginChange();
    for (uint32_t i = at; i + 1 < count; ++i)
        CopySpan(spans->mSpan[i + 1], spans->mSpan[i]);
    mCount.store(count - 1, std::memory_order_release);
    EndChange();
}

BlockPool* PoolChunkDirectory::Find(const void* p) const {
    const Spans* const spans = mpSpans.load(std::memory_order_relaxed);
    if (!spans)
        return nullptr;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const int32_t i = Below(spans, mCount.load(std::memory_order_relaxed), a);
    if (i < 0 || a >= spans->mSpan[i].mEnd.load(std::memory_order_relaxed))
        return nullptr;
    return spans->mSpan[i].mpChunk;
}

bool PoolChunkDirectory::HoldsBlock(const void* p, uint64_t wholeElements) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    for (;;) {
        const uint32_t before = mChanges.load(std::memory_order_acquire);
        if (before & 1) {
            platform::CpuPause();
            continue;
        }
        bool holds = false;
        if (const Spans* const spans = mpSpans.load(std::memory_order_acquire)) {
            const int32_t i = Below(spans, mCount.load(std::memory_order_acquire), a);
            if (i >= 0) {
                const uintptr_t start = spans->mSpan[i].mStart.load(std::memory_order_acquire);
                holds = a < spans->mSpan[i].mEnd.load(std::memory_order_acquire) &&
                        IsWholeElements(a - start, wholeElements);
            }
        }
        // The loads above are acquires, so this one cannot come before them.
        if (mChanges.load(std::memory_order_relaxed) == before)
            return holds;
    }
}
