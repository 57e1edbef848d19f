// TLSF: size mapping, bitmap search, split and merge of blocks, over a caller's memory block.
#include "foundation/TlsfPool.h"

#include <atomic>

#include "foundation/Console.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kAlignLog2 = 3;
constexpr uint32_t kAlign = 1u << kAlignLog2;
constexpr int kSlLog2 = 5;
constexpr int kSlCount = 1 << kSlLog2;
constexpr int kFlShift = kSlLog2 + kAlignLog2;
constexpr int kFlMax = 30;
constexpr int kFlCount = kFlMax - kFlShift + 1;
constexpr size_t kSmallBlock = size_t(1) << kFlShift;

struct Block {
    Block* mpPrevPhys; // valid only while the previous physical block is free
    size_t mSize;      // bit 0: free, bit 1: previous free
    Block* mpNextFree; // free blocks only
    Block* mpPrevFree; // free blocks only
};

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kOverhead = sizeof(size_t);
constexpr size_t kStartOffset = offsetof(Block, mSize) + sizeof(size_t);
constexpr size_t kMinBlock = sizeof(Block) - sizeof(Block*);
// Blocks stay below 2^30 so that every size maps inside the first-level table.
constexpr size_t kMaxBlock = (size_t(1) << kFlMax) - kAlign;

struct Control {
    uint32_t mFlBitmap;
    uint32_t mSlBitmap[kFlCount];
    Block* mpBlocks[kFlCount][kSlCount];
};

static_assert(TlsfPool::kAlignment == kAlign);
static_assert(TlsfPool::kMinBlockSize == kMinBlock);
static_assert(TlsfPool::kBlockHeaderSize == sizeof(Block));
static_assert(TlsfPool::kUsedBlockOverhead == kOverhead);
static_assert(TlsfPool::kSizeWordOffset == kStartOffset - offsetof(Block, mSize));
static_assert(TlsfPool::kFlagBits == (kFreeBit | kPrevFreeBit));
static_assert(sizeof(Control) % kAlign == 0);

// Every empty list points here, in every pool. It is only ever compared against, never written,
// so pools on different threads never touch shared memory.
constinit Block gNullBlock = {nullptr, 0, &gNullBlock, &gNullBlock};

constexpr size_t kPoolOverhead = sizeof(Control) + 2 * kOverhead;

int Fls(size_t v) {
    return v ? 63 - __builtin_clzll(v) : -1;
}
int Ffs(uint32_t v) {
    return v ? __builtin_ctz(v) : -1;
}

// A used block's size word is read without the owner's lock by the thread caches in front of a pool
// (the size bits never change while the block is out), while the pool, under the lock, flips the
// word's flag bits when a neighbour is taken or given back: the word is loaded and stored whole.
size_t LoadSize(const Block* b) {
    return std::atomic_ref<size_t>(const_cast<size_t&>(b->mSize)).load(std::memory_order_relaxed);
}
void StoreSize(Block* b, size_t word) {
    std::atomic_ref<size_t>(b->mSize).store(word, std::memory_order_relaxed);
}

size_t SizeOf(const Block* b) {
    return LoadSize(b) & ~(kFreeBit | kPrevFreeBit);
}
void SetSize(Block* b, size_t size) {
    StoreSize(b, size | (LoadSize(b) & (kFreeBit | kPrevFreeBit)));
}
bool IsLast(const Block* b) {
    return SizeOf(b) == 0;
}
bool IsFree(const Block* b) {
    return LoadSize(b) & kFreeBit;
}
bool IsPrevFree(const Block* b) {
    return LoadSize(b) & kPrevFreeBit;
}
void SetFreeBit(Block* b) {
    StoreSize(b, LoadSize(b) | kFreeBit);
}
void ClearFreeBit(Block* b) {
    StoreSize(b, LoadSize(b) & ~kFreeBit);
}
void SetPrevFree(Block* b) {
    StoreSize(b, LoadSize(b) | kPrevFreeBit);
}
void SetPrevUsed(Block* b) {
    StoreSize(b, LoadSize(b) & ~kPrevFreeBit);
}

Block* FromPtr(const void* p) {
    return reinterpret_cast<Block*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(p)) - kStartOffset);
}
void* ToPtr(Block* b) {
    return reinterpret_cast<uint8_t*>(b) + kStartOffset;
}
Block* OffsetToBlock(const void* p, ptrdiff_t offset) {
    return reinterpret_cast<Block*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(p)) + offset);
}
Block* NextBlock(Block* b) {
    return OffsetToBlock(ToPtr(b), static_cast<ptrdiff_t>(SizeOf(b)) - static_cast<ptrdiff_t>(kOverhead));
}
Block* LinkNext(Block* b) {
    Block* next = NextBlock(b);
    next->mpPrevPhys = b;
    return next;
}
void MarkAsFree(Block* b) {
    Block* next = LinkNext(b);
    SetPrevFree(next);
    SetFreeBit(b);
}
void MarkAsUsed(Block* b) {
    Block* next = NextBlock(b);
    SetPrevUsed(next);
    ClearFreeBit(b);
}

size_t AlignUp(size_t x, size_t align) {
    return (x + (align - 1)) & ~(align - 1);
}

// 0 for a request of 0 bytes or of 1 GB or more.
size_t AdjustRequest(size_t size, size_t align) {
    if (size == 0 || size >= TlsfPool::kMaxRequest)
        return 0;
    const size_t aligned = AlignUp(size, align);
    if (aligned >= TlsfPool::kMaxRequest)
        return 0;
    return aligned < kMinBlock ? kMinBlock : aligned;
}

void MappingInsert(size_t size, int* fl, int* sl) {
    if (size < kSmallBlock) {
        *fl = 0;
        *sl = static_cast<int>(size / kAlign);
    } else {
        const int f = Fls(size);
        *sl = static_cast<int>(size >> (f - kSlLog2)) ^ kSlCount;
        *fl = f - (kFlShift - 1);
    }
}

// Rounds up so that any block of the found list is large enough.
void MappingSearch(size_t size, int* fl, int* sl) {
    if (size >= (size_t(1) << kSlLog2))
        size += (size_t(1) << (Fls(size) - kSlLog2)) - 1;
    MappingInsert(size, fl, sl);
}

Block* SearchSuitable(Control* c, int* fl, int* sl) {
    uint32_t slMap = c->mSlBitmap[*fl] & (~0u << *sl);
    if (!slMap) {
        const uint32_t flMap = *fl + 1 < 32 ? c->mFlBitmap & (~0u << (*fl + 1)) : 0u;
        if (!flMap)
            return nullptr;
        *fl = Ffs(flMap);
        slMap = c->mSlBitmap[*fl];
    }
    *sl = Ffs(slMap);
    return c->mpBlocks[*fl][*sl];
}

void RemoveFree(Control* c, Block* b, int fl, int sl) {
    Block* prev = b->mpPrevFree;
    Block* next = b->mpNextFree;
    if (next != &gNullBlock)
        next->mpPrevFree = prev;
    if (prev != &gNullBlock)
        prev->mpNextFree = next;
    if (c->mpBlocks[fl][sl] == b) {
        c->mpBlocks[fl][sl] = next;
        if (next == &gNullBlock) {
            c->mSlBitmap[fl] &= ~(1u << sl);
            if (!c->mSlBitmap[fl])
                c->mFlBitmap &= ~(1u << fl);
        }
    }
}

void InsertFree(Control* c, Block* b, int fl, int sl) {
    Block* current = c->mpBlocks[fl][sl];
    b->mpNextFree = current;
    b->mpPrevFree = &gNullBlock;
    if (current != &gNullBlock)
        current->mpPrevFree = b;
    c->mpBlocks[fl][sl] = b;
    c->mFlBitmap |= 1u << fl;
    c->mSlBitmap[fl] |= 1u << sl;
}

void BlockRemove(Control* c, Block* b) {
    int fl, sl;
    MappingInsert(SizeOf(b), &fl, &sl);
    RemoveFree(c, b, fl, sl);
}

void BlockInsert(Control* c, Block* b) {
    int fl, sl;
    MappingInsert(SizeOf(b), &fl, &sl);
    InsertFree(c, b, fl, sl);
}

bool CanSplit(const Block* b, size_t size) {
    return SizeOf(b) >= sizeof(Block) + size;
}

// Cuts b to size; the rest becomes a new block (flags clear) right after it.
Block* Split(Block* b, size_t size) {
    Block* remaining =
        OffsetToBlock(ToPtr(b), static_cast<ptrdiff_t>(size) - static_cast<ptrdiff_t>(kOverhead));
    const size_t remainSize = SizeOf(b) - (size + kOverhead);
    StoreSize(remaining, remainSize);
    SetSize(b, size);
    MarkAsFree(remaining);
    return remaining;
}

Block* Absorb(Block* prev, Block* b) {
    StoreSize(prev, LoadSize(prev) + SizeOf(b) + kOverhead);
    LinkNext(prev);
    return prev;
}

Block* MergePrev(Control* c, Block* b) {
    if (IsPrevFree(b)) {
        Block* prev = b->mpPrevPhys;
        BlockRemove(c, prev);
        b = Absorb(prev, b);
    }
    return b;
}

Block* MergeNext(Control* c, Block* b) {
    Block* next = NextBlock(b);
    if (IsFree(next)) {
        BlockRemove(c, next);
        b = Absorb(b, next);
    }
    return b;
}

void TrimFree(Control* c, Block* b, size_t size) {
    if (CanSplit(b, size)) {
        Block* remaining = Split(b, size);
        LinkNext(b);
        SetPrevFree(remaining);
        BlockInsert(c, remaining);
    }
}

void TrimUsed(Control* c, Block* b, size_t size) {
    if (CanSplit(b, size)) {
        Block* remaining = Split(b, size);
        SetPrevUsed(remaining);
        remaining = MergeNext(c, remaining);
        BlockInsert(c, remaining);
    }
}

Block* TrimFreeLeading(Control* c, Block* b, size_t size) {
    Block* remaining = b;
    if (CanSplit(b, size - kOverhead)) {
        remaining = Split(b, size - kOverhead);
        SetPrevFree(remaining);
        LinkNext(b);
        BlockInsert(c, b);
    }
    return remaining;
}

Block* LocateFree(Control* c, size_t size) {
    if (!size)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    if (fl >= kFlCount)
        return nullptr;
    Block* b = SearchSuitable(c, &fl, &sl);
    if (b)
        RemoveFree(c, b, fl, sl);
    return b;
}

void* PrepareUsed(Control* c, Block* b, size_t size) {
    if (!b)
        return nullptr;
    TrimFree(c, b, size);
    MarkAsUsed(b);
    return ToPtr(b);
}

Control* ControlOf(TlsfPool* pool) {
    return reinterpret_cast<Control*>(pool);
}
Block* FirstBlock(TlsfPool* pool) {
    return OffsetToBlock(reinterpret_cast<uint8_t*>(pool) + sizeof(Control),
                         -static_cast<ptrdiff_t>(kOverhead));
}

void PrintBlock(void* p, size_t size, int used, void*) {
    char line[96];
    std::snprintf(line, sizeof(line), "\t%p %s size: %x", p, used ? "used" : "free",
                  static_cast<unsigned>(size));
    ConsoleBase::Get().Report(eConsoleInfo, "Memory", line);
}

} // namespace

uint32_t TlsfPool::Overhead() {
    return static_cast<uint32_t>(kPoolOverhead);
}

TlsfPool* TlsfPool::Create(void* memory, size_t bytes) {
    if (!memory || reinterpret_cast<uintptr_t>(memory) % kAlign != 0) {
        ConsoleLine(eConsoleError, "Memory")
            << "tlsf_create: Memory must be aligned to " << kAlign << " bytes.";
        return nullptr;
    }
    const size_t rounded = bytes & ~size_t(kAlign - 1);
    const size_t usable = rounded > kPoolOverhead ? rounded - kPoolOverhead : 0;
    if (usable < kMinBlock || usable > kMaxBlock) {
        char line[96];
        std::snprintf(line, sizeof(line), "tlsf_create: Pool size must be between %d and %d bytes.",
                      static_cast<int>(kPoolOverhead + kMinBlock),
                      static_cast<int>(kPoolOverhead + kMaxBlock + kAlign - 1));
        ConsoleBase::Get().Report(eConsoleError, "Memory", line);
        return nullptr;
    }
    TlsfPool* pool = static_cast<TlsfPool*>(memory);
    Control* c = ControlOf(pool);
    c->mFlBitmap = 0;
    for (int i = 0; i < kFlCount; ++i) {
        c->mSlBitmap[i] = 0;
        for (int j = 0; j < kSlCount; ++j)
            c->mpBlocks[i][j] = &gNullBlock;
    }
    // The first block's previous-physical field lies inside the control structure and is never used.
    Block* b = FirstBlock(pool);
    StoreSize(b, usable);
    SetFreeBit(b);
    SetPrevUsed(b);
    BlockInsert(c, b);
    Block* sentinel = LinkNext(b);
    StoreSize(sentinel, 0);
    ClearFreeBit(sentinel);
    SetPrevFree(sentinel);
    return pool;
}

// Malloc, Free and Realloc take every helper inline: called through functions, the search, split and
// merge steps cost about a fifth more instructions per block taken and given back.
[[gnu::flatten]] void* TlsfPool::Malloc(TlsfPool* pool, uint32_t bytes) {
    Control* c = ControlOf(pool);
    const size_t adjust = AdjustRequest(bytes, kAlign);
    return PrepareUsed(c, LocateFree(c, adjust), adjust);
}

int TlsfPool::MallocRun(TlsfPool* pool, uint32_t firstBytes, uint32_t bytes, int count, void** out) {
    Control* c = ControlOf(pool);
    const size_t first = AdjustRequest(firstBytes, kAlign);
    const size_t adjust = AdjustRequest(bytes, kAlign);
    if (!first || !adjust)
        return 0;
    // Each block past the first brings its own size word.
    const size_t stride = adjust + kOverhead;
    for (int n = count; n > 0; n /= 2) {
        const size_t total = first + size_t(n - 1) * stride;
        if (total > kMaxBlock)
            continue;
        Block* b = LocateFree(c, total);
        if (!b)
            continue;
        TrimFree(c, b, total);
        MarkAsUsed(b);
        if (n > 1) {
            // The rest stays one used block, with both flags clear as its predecessor is used.
            Block* const rest =
                OffsetToBlock(ToPtr(b), static_cast<ptrdiff_t>(first) - static_cast<ptrdiff_t>(kOverhead));
            StoreSize(rest, SizeOf(b) - first - kOverhead);
            SetSize(b, first);
            out[1] = ToPtr(rest);
        }
        out[0] = ToPtr(b);
        return n;
    }
    return 0;
}

void TlsfPool::CutRun(void* rest, uint32_t bytes, int count, void** out) {
    const size_t adjust = AdjustRequest(bytes, kAlign);
    Block* b = FromPtr(rest);
    // Each cut leaves a used block with both flags clear, as its predecessor is used too. Only the
    // block's size word and those inside it change, and no other block's: the pool's other calls read
    // a used block's words only to step past its predecessor, which is the caller's as well.
    for (int i = 0; i < count - 1; ++i) {
        Block* const next =
            OffsetToBlock(ToPtr(b), static_cast<ptrdiff_t>(adjust) - static_cast<ptrdiff_t>(kOverhead));
        StoreSize(next, SizeOf(b) - adjust - kOverhead);
        SetSize(b, adjust);
        out[i] = ToPtr(b);
        b = next;
    }
    out[count - 1] = ToPtr(b);
}

size_t TlsfPool::RunBytes(const void* rest, int count) {
    return SizeOf(FromPtr(rest)) - size_t(count - 1) * kOverhead;
}

void* TlsfPool::Memalign(TlsfPool* pool, uint32_t alignment, uint32_t bytes) {
    Control* c = ControlOf(pool);
    if (alignment & (alignment - 1))
        return nullptr;
    const size_t adjust = AdjustRequest(bytes, kAlign);
    if (!adjust)
        return nullptr;
    if (alignment <= kAlign)
        return PrepareUsed(c, LocateFree(c, adjust), adjust);
    // Room for the request, the alignment and a leading gap large enough to be a free block.
    const size_t gapMinimum = sizeof(Block);
    const size_t withGap = AdjustRequest(adjust + alignment + gapMinimum, alignment);
    Block* b = LocateFree(c, withGap);
    if (b) {
        const uintptr_t ptr = reinterpret_cast<uintptr_t>(ToPtr(b));
        uintptr_t aligned = AlignUp(ptr, alignment);
        size_t gap = aligned - ptr;
        if (gap && gap < gapMinimum) {
            const size_t remain = gapMinimum - gap;
            const size_t offset = remain > alignment ? remain : alignment;
            aligned = AlignUp(aligned + offset, alignment);
            gap = aligned - ptr;
        }
        if (gap)
            b = TrimFreeLeading(c, b, gap);
    }
    return PrepareUsed(c, b, adjust);
}

[[gnu::flatten]] void TlsfPool::Free(TlsfPool* pool, void* p) {
    if (!p)
        return;
    Control* c = ControlOf(pool);
    Block* b = FromPtr(p);
    MarkAsFree(b);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    BlockInsert(c, b);
}

[[gnu::flatten]] void* TlsfPool::Realloc(TlsfPool* pool, void* p, uint32_t bytes) {
    if (!p)
        return Malloc(pool, bytes);
    if (bytes == 0) {
        Free(pool, p);
        return nullptr;
    }
    if (bytes >= kMaxRequest)
        return nullptr;
    Control* c = ControlOf(pool);
    Block* b = FromPtr(p);
    Block* next = NextBlock(b);
    const size_t current = SizeOf(b);
    const size_t combined = current + SizeOf(next) + kOverhead;
    const size_t adjust = AdjustRequest(bytes, kAlign);
    if (IsFree(next) && adjust <= combined) {
        if (adjust > current) {
            MergeNext(c, b);
            MarkAsUsed(b);
        }
        TrimUsed(c, b, adjust);
        return p;
    }
    void* moved = Malloc(pool, bytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, p, current < bytes ? current : bytes);
    Free(pool, p);
    return moved;
}

void TlsfPool::WalkPool(TlsfPool* pool, Walker walker, void* user) {
    if (!walker)
        walker = &PrintBlock;
    Block* b = FirstBlock(pool);
    while (b && !IsLast(b)) {
        walker(ToPtr(b), SizeOf(b), IsFree(b) ? 0 : 1, user);
        b = NextBlock(b);
    }
}

int TlsfPool::Check(TlsfPool* pool) {
    Control* c = ControlOf(pool);
    int faults = 0;
    // Every list agrees with its bitmap bits, and holds free blocks of its own size class.
    for (int i = 0; i < kFlCount; ++i) {
        const bool flBit = c->mFlBitmap & (1u << i);
        if (flBit != (c->mSlBitmap[i] != 0))
            ++faults;
        for (int j = 0; j < kSlCount; ++j) {
            const bool slBit = c->mSlBitmap[i] & (1u << j);
            Block* head = c->mpBlocks[i][j];
            if (slBit != (head != &gNullBlock))
                ++faults;
            for (Block* b = head; b != &gNullBlock; b = b->mpNextFree) {
                int fl, sl;
                MappingInsert(SizeOf(b), &fl, &sl);
                if (!IsFree(b) || fl != i || sl != j || SizeOf(b) < kMinBlock)
                    ++faults;
                if (b->mpNextFree != &gNullBlock && b->mpNextFree->mpPrevFree != b)
                    ++faults;
            }
        }
    }
    // Physically: no two free neighbours, and each block's previous-free bit tells the truth.
    bool prevFree = false;
    for (Block* b = FirstBlock(pool);; b = NextBlock(b)) {
        if (IsPrevFree(b) != prevFree)
            ++faults;
        if (IsLast(b))
            break;
        if (prevFree && IsFree(b))
            ++faults;
        prevFree = IsFree(b);
        if (prevFree && NextBlock(b)->mpPrevPhys != b)
            ++faults;
    }
    return faults;
}
