// Vertex sample blocks: pooled objects holding their samples on the heap.
#include "render/C3VertexSampleDataBase.h"

#include "foundation/SizeClassPool.h"
#include "foundation/Vector.h"

#include <new>

namespace {
constexpr const char* kPoolName = "C3VertexSampleDataBase";
} // namespace

static_assert(sizeof(C3VertexSampleDataBase) <= 20, "a sample block fits the elements of its pool");

void* C3VertexSampleDataBase::operator new(size_t bytes) noexcept {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kPoolName);
    return pool ? pool->Alloc(int(bytes), kPoolName) : nullptr;
}

void C3VertexSampleDataBase::operator delete(void* p) {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kPoolName);
    if (p && pool)
        pool->Free(p);
}

C3VertexSampleDataBase::~C3VertexSampleDataBase() {
    delete[] mpSamples;
}

bool C3VertexSampleDataBase::Resize(int32_t n) {
    delete[] mpSamples;
    mpSamples = nullptr;
    mNumSamples = 0;
    if (n <= 0)
        return n == 0;
    mpSamples = new (std::nothrow) Vector3[size_t(n)]();
    if (!mpSamples)
        return false;
    mNumSamples = n;
    return true;
}

Vector3* C3VertexSampleDataBase::GetSample(int32_t i) {
    return i >= 0 && i < mNumSamples ? &mpSamples[i] : nullptr;
}

void PtrModifyRefCount(C3VertexSampleDataBase* object, int delta) {
    if (!object)
        return;
    object->mRefCount += delta;
    if (object->mRefCount == 0)
        delete object;
}
