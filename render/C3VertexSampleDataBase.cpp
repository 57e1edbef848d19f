// Vertex sample blocks: pooled objects holding their samples through an allocator, and copy on write.
#include "render/C3VertexSampleDataBase.h"

#include <climits>
#include <cstring>

#include "foundation/PoolElementSizes.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/SizeClassPool.h"
#include "foundation/Vector.h"

// Keeps per-vertex samples in one contiguous block that several owners can share until one of them
// needs to write. The object comes from a fixed-size pool and its block from the allocator stored
// in it, so the two are obtained and released separately. A null block always goes with a count of
// 0 here, which lets the accessors test the index alone. Code about to write calls
// MakeUniqueVertexSampleData first and uses the pointer it returns, since the accessors do not
// look at the reference count.
static_assert(sizeof(C3VertexSampleDataBase) <= kC3VertexSampleDataBasePoolElementBytes,
              "a sample block must fit the elements of its pool");
static_assert(sizeof(Vector3) == C3VertexSampleDataBase::kSampleBytes, "a sample is one Vector3");

namespace {

constexpr const char* kPoolName = "C3VertexSampleDataBase";

// The lookup runs once, on the first call, and its result is kept even when null, so the pool has
// to exist before the first block is made.
SizeClassPool* Pool() {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kPoolName);
    return pool;
}

// The allocator takes an int: larger blocks cannot be asked for.
bool BlockBytes(int32_t count, int32_t sampleBytes, int& bytes) {
    // The product is formed in 64 bits so that it cannot wrap before the test: with 12-byte
    // samples 178956970 still fits an int, one more does not.
    if (count < 0 || sampleBytes <= 0 || int64_t(count) * sampleBytes > INT_MAX)
        return false;
    bytes = count * sampleBytes;
    return true;
}

} // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers test the pointer.
void* C3VertexSampleDataBase::operator new(std::size_t bytes) noexcept {
    SizeClassPool* const pool = Pool();
    return pool ? pool->Alloc(static_cast<int>(bytes), kPoolName) : nullptr;
}

void C3VertexSampleDataBase::operator delete(void* p) {
    if (p)
        Pool()->Free(p);
}

C3VertexSampleDataBase::C3VertexSampleDataBase() : mpAllocator(&C3HeapAllocator::Get()) {}

C3VertexSampleDataBase::C3VertexSampleDataBase(IC3Allocator& allocator) : mpAllocator(&allocator) {}

// Failure shows only in the count, which is set last, after the bytes are in place; the sample
// size is taken over either way.
C3VertexSampleDataBase::C3VertexSampleDataBase(IC3Allocator& allocator, const C3VertexSampleDataBase& source)
    : mpAllocator(&allocator), mVertSize(source.mVertSize) {
    int bytes = 0;
    if (!source.mpData || !BlockBytes(source.mNumVerts, source.mVertSize, bytes) || bytes == 0)
        return;
    mpData = static_cast<uint8_t*>(allocator.Alloc(bytes));
    if (!mpData)
        return;
    std::memcpy(mpData, source.mpData, size_t(bytes));
    mNumVerts = source.mNumVerts;
}

C3VertexSampleDataBase::~C3VertexSampleDataBase() {
    FreeData();
}

// The sample size stays, so a later Resize still allocates by it; Clear is the one that resets it.
void C3VertexSampleDataBase::FreeData() {
    if (mpData)
        mpAllocator->Free(mpData);
    mpData = nullptr;
    mNumVerts = 0;
}

void C3VertexSampleDataBase::Clear() {
    FreeData();
    mVertSize = kSampleBytes;
}

bool C3VertexSampleDataBase::Resize(int32_t n) {
    if (n == mNumVerts)
        return true;
    int bytes = 0;
    if (!BlockBytes(n, mVertSize, bytes))
        return false;
    // The new block is complete before the old one goes, so a failed allocation leaves the samples
    // intact. Growing from 4 to 10 samples of 12 bytes allocates 120 zeroed bytes and copies 48; a
    // count of 0 allocates nothing and leaves a null block.
    uint8_t* block = nullptr;
    if (bytes > 0) {
        block = static_cast<uint8_t*>(mpAllocator->Alloc(bytes));
        if (!block)
            return false;
        std::memset(block, 0, size_t(bytes));
        const int32_t kept = n < mNumVerts ? n : mNumVerts;
        if (kept > 0)
            std::memcpy(block, mpData, size_t(kept) * size_t(mVertSize));
    }
    FreeData();
    mpData = block;
    mNumVerts = n;
    return true;
}

Vector3* C3VertexSampleDataBase::GetSample(int32_t i) {
    return i >= 0 && i < mNumVerts ? reinterpret_cast<Vector3*>(mpData + size_t(i) * size_t(mVertSize))
                                   : nullptr;
}

const Vector3* C3VertexSampleDataBase::GetSampleConst(int32_t i) const {
    return i >= 0 && i < mNumVerts ? reinterpret_cast<const Vector3*>(mpData + size_t(i) * size_t(mVertSize))
                                   : nullptr;
}

// Reads a whole sample size from the source, which may be more than the 12 bytes of a Vector3.
bool C3VertexSampleDataBase::SetSample(int32_t i, const void* source) {
    if (i < 0 || i >= mNumVerts || !source)
        return false;
    std::memcpy(mpData + size_t(i) * size_t(mVertSize), source, size_t(mVertSize));
    return true;
}

bool C3VertexSampleDataBase::operator==(const C3VertexSampleDataBase& other) const {
    if (mNumVerts != other.mNumVerts || mVertSize != other.mVertSize)
        return false;
    const size_t bytes = size_t(mNumVerts) * size_t(mVertSize);
    // The bytes are compared, not the floats: 0.0 and -0.0 differ, and equal NaN patterns match.
    // Empty blocks skip memcmp, which must not be given null pointers.
    return bytes == 0 || std::memcmp(mpData, other.mpData, bytes) == 0;
}

void PtrModifyRefCount(C3VertexSampleDataBase* object, int delta) {
    if (!object)
        return;
    object->mRefCount += delta;
    if (object->mRefCount == 0)
        delete object;
}

C3VertexSampleDataBase* GetOrCreateVertexSampleData(Ptr<C3VertexSampleDataBase>& data) {
    if (!data)
        data = new C3VertexSampleDataBase;
    return data.get();
}

C3VertexSampleDataBase* MakeUniqueVertexSampleData(Ptr<C3VertexSampleDataBase>& data) {
    C3VertexSampleDataBase* const shared = data.get();
    if (!shared)
        return GetOrCreateVertexSampleData(data);
    // A count of 1 is this pointer's own, so the block can be written in place.
    if (shared->GetRefCount() < 2)
        return shared;
    C3VertexSampleDataBase* const copy = new C3VertexSampleDataBase(C3HeapAllocator::Get(), *shared);
    if (!copy)
        return nullptr;
    // A count that differs means the copy got no block. No Ptr has counted it yet, so it is
    // deleted directly.
    if (copy->GetNumSamples() != shared->GetNumSamples()) {
        delete copy;
        return nullptr;
    }
    // This drops one count of the old block, which had at least 2, so its other holders keep it.
    data = copy;
    return copy;
}

bool CopyVertexSampleData(Ptr<C3VertexSampleDataBase>& destination,
                          const Ptr<C3VertexSampleDataBase>& source) {
    const int32_t count = source ? source->GetNumSamples() : 0;
    C3VertexSampleDataBase* const d = MakeUniqueVertexSampleData(destination);
    // Resize works with the destination's own sample size, so differing sizes are refused before
    // the byte copy.
    if (!d || (count > 0 && d->GetSampleSize() != source->GetSampleSize()) || !d->Resize(count))
        return false;
    if (count > 0)
        std::memcpy(d->GetFloats(), source->GetFloats(), size_t(count) * size_t(source->GetSampleSize()));
    return true;
}
