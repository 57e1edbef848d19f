// FixedRangeHeap: accounting around a TLSF pool laid over a caller's range, and the bins of small
// blocks given back.
#include "foundation/FixedRangeHeap.h"

#include "foundation/TlsfPool.h"

#include <cstring>

namespace {

// Bins a request may take from: its own size's and the next three (up to 24 bytes more).
constexpr uint64_t kFitMask =
    (uint64_t(1) << ((TlsfPool::kBlockHeaderSize - TlsfPool::kAlignment) / TlsfPool::kAlignment + 1)) - 1;

// The block the pool cuts for a request of 1 to kMaxBinnedBlock bytes.
uint32_t BlockSizeFor(uint32_t bytes) {
    const uint32_t rounded = (bytes + TlsfPool::kAlignment - 1) & ~(TlsfPool::kAlignment - 1);
    return rounded < TlsfPool::kMinBlockSize ? TlsfPool::kMinBlockSize : rounded;
}

// A binned block's first word links it to the next of its bin.
void* NextBinned(const void* p) {
    void* next;
    std::memcpy(&next, p, sizeof(next));
    return next;
}
void LinkBinned(void* p, void* next) {
    std::memcpy(p, &next, sizeof(next));
}

} // namespace

bool FixedRangeHeap::Init(int tag, void* first, void* last, FreedBlocks freed) {
    mTag = tag;
    mbBinning = freed == FreedBlocks::kBinned;
    mBinnedBytes = 0;
    mNonEmptyBins = 0;
    for (void*& head : mpBins)
        head = nullptr;
    mpFirst = static_cast<uint8_t*>(first);
    mpLast = static_cast<uint8_t*>(last);
    const bool ordered = mpFirst && mpLast && mpLast > mpFirst;
    mSize = ordered ? static_cast<int>(mpLast - mpFirst) : 0;
    mpPool = ordered ? TlsfPool::Create(first, static_cast<size_t>(mpLast - mpFirst)) : nullptr;
    if (!mpPool) {
        mpFirst = mpLast = nullptr;
        mSize = 0;
        mUsedBytes = 0;
        return false;
    }
    mUsedBytes = static_cast<int>(TlsfPool::Overhead());
    return true;
}

void* FixedRangeHeap::TakeBinned(uint32_t bytes) {
    // The pool itself hands out a block up to a free header minus a word larger than it cuts, when the
    // rest would be too small to split off; freed, such a block waits in its own size's bin. The request
    // takes the smallest binned block in that span.
    const int first = int(BlockSizeFor(bytes) / TlsfPool::kAlignment);
    const uint64_t fitting = (mNonEmptyBins >> first) & kFitMask;
    if (fitting == 0)
        return nullptr;
    const int bin = first + __builtin_ctzll(fitting);
    void* const p = mpBins[bin];
    mpBins[bin] = NextBinned(p);
    if (!mpBins[bin])
        mNonEmptyBins &= ~(uint64_t(1) << bin);
    mBinnedBytes -= uint32_t(bin) * TlsfPool::kAlignment;
    return p;
}

bool FixedRangeHeap::Bin(void* p, uint32_t blockSize) {
    if (blockSize > kMaxBinnedBlock || mBinnedBytes + blockSize > kBinnedBytes)
        return false;
    const int bin = int(blockSize / TlsfPool::kAlignment);
    LinkBinned(p, mpBins[bin]);
    mpBins[bin] = p;
    mNonEmptyBins |= uint64_t(1) << bin;
    mBinnedBytes += blockSize;
    return true;
}

bool FixedRangeHeap::GiveBackBinned() {
    if (mBinnedBytes == 0)
        return false;
    for (void*& head : mpBins) {
        while (void* const p = head) {
            head = NextBinned(p);
            TlsfPool::Free(mpPool, p);
        }
    }
    mBinnedBytes = 0;
    mNonEmptyBins = 0;
    return true;
}

void* FixedRangeHeap::Alloc(uint32_t bytes) {
    if (!mpPool)
        return nullptr;
    void* p = mbBinning && bytes != 0 && bytes <= kMaxBinnedBlock ? TakeBinned(bytes) : nullptr;
    if (!p) {
        p = TlsfPool::Malloc(mpPool, bytes);
        if (!p && bytes != 0 && GiveBackBinned())
            p = TlsfPool::Malloc(mpPool, bytes);
    }
    if (p)
        mUsedBytes += static_cast<int>(TlsfPool::BlockSize(p)) + kBlockCharge;
    return p;
}

int FixedRangeHeap::AllocRun(uint32_t firstBytes, uint32_t bytes, int count, void** out) {
    if (!mpPool)
        return 0;
    int n = TlsfPool::MallocRun(mpPool, firstBytes, bytes, count, out);
    if (n == 0 && GiveBackBinned())
        n = TlsfPool::MallocRun(mpPool, firstBytes, bytes, count, out);
    if (n > 0)
        mUsedBytes += static_cast<int>(TlsfPool::BlockSize(out[0])) + kBlockCharge;
    if (n > 1)
        mUsedBytes += static_cast<int>(TlsfPool::RunBytes(out[1], n - 1)) + (n - 1) * kBlockCharge;
    return n;
}

void* FixedRangeHeap::Memalign(uint32_t alignment, uint32_t bytes) {
    if (!mpPool)
        return nullptr;
    void* p = TlsfPool::Memalign(mpPool, alignment, bytes);
    if (!p && GiveBackBinned())
        p = TlsfPool::Memalign(mpPool, alignment, bytes);
    if (p)
        mUsedBytes += static_cast<int>(TlsfPool::BlockSize(p)) + kBlockCharge;
    return p;
}

void* FixedRangeHeap::Realloc(void* p, uint32_t bytes) {
    if (!mpPool)
        return nullptr;
    if (!p)
        return Alloc(bytes);
    if (bytes == 0) {
        Free(p);
        return nullptr;
    }
    const int oldMeasure = static_cast<int>(TlsfPool::BlockSize(p)) + kBlockCharge;
    void* np = TlsfPool::Realloc(mpPool, p, bytes);
    if (!np && GiveBackBinned())
        np = TlsfPool::Realloc(mpPool, p, bytes);
    if (np)
        mUsedBytes += static_cast<int>(TlsfPool::BlockSize(np)) + kBlockCharge - oldMeasure;
    return np;
}

void FixedRangeHeap::Free(void* p) {
    if (!p || !mpPool)
        return;
    const uint32_t size = TlsfPool::BlockSize(p);
    mUsedBytes -= static_cast<int>(size) + kBlockCharge;
    if (mbBinning && Bin(p, size))
        return;
    TlsfPool::Free(mpPool, p);
}

uint32_t FixedRangeHeap::GetBlockSize(const void* p) const {
    return TlsfPool::BlockSize(p);
}

float FixedRangeHeap::GetFillRatio() const {
    return mSize > 0 ? static_cast<float>(mUsedBytes) / static_cast<float>(mSize) : 0.0f;
}
