// FixedRangeHeap: accounting around a TLSF pool laid over a caller's range.
#include "foundation/FixedRangeHeap.h"

#include "foundation/TlsfPool.h"

bool FixedRangeHeap::Init(int tag, void* first, void* last) {
    mTag = tag;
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

void* FixedRangeHeap::Alloc(uint32_t bytes) {
    if (!mpPool)
        return nullptr;
    void* p = TlsfPool::Malloc(mpPool, bytes);
    if (p)
        mUsedBytes += static_cast<int>(TlsfPool::BlockSize(p)) + kBlockCharge;
    return p;
}

int FixedRangeHeap::AllocRun(uint32_t firstBytes, uint32_t bytes, int count, void** out) {
    if (!mpPool)
        return 0;
    const int n = TlsfPool::MallocRun(mpPool, firstBytes, bytes, count, out);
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
    if (p)
        mUsedBytes += static_cast<int>(TlsfPool::BlockSize(p)) + kBlockCharge;
    return p;
}

void* FixedRangeHeap::Realloc(void* p, uint32_t bytes) {
    if (!mpPool)
        return nullptr;
    const int oldMeasure = p ? static_cast<int>(TlsfPool::BlockSize(p)) + kBlockCharge : 0;
    void* np = TlsfPool::Realloc(mpPool, p, bytes);
    if (np)
        mUsedBytes += static_cast<int>(TlsfPool::BlockSize(np)) + kBlockCharge - oldMeasure;
    else if (bytes == 0)
        mUsedBytes -= oldMeasure;
    return np;
}

void FixedRangeHeap::Free(void* p) {
    if (!p || !mpPool)
        return;
    mUsedBytes -= static_cast<int>(TlsfPool::BlockSize(p)) + kBlockCharge;
    TlsfPool::Free(mpPool, p);
}

bool FixedRangeHeap::Contains(const void* p) const {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return mpFirst && q >= mpFirst && q <= mpLast - 1;
}

uint32_t FixedRangeHeap::GetBlockSize(const void* p) const {
    return TlsfPool::BlockSize(p);
}

float FixedRangeHeap::GetFillRatio() const {
    return mSize > 0 ? static_cast<float>(mUsedBytes) / static_cast<float>(mSize) : 0.0f;
}
