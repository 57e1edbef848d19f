// Vertex sample blocks: pooled objects holding their samples on the heap.
#include "render/C3VertexSampleDataBase.h"

#include "foundation/Vector.h"

#include <new>

// The pool of this name has 20-byte elements aligned for 32-bit pointers: an object holding a 64-bit
// pointer needs 8-byte alignment, so the objects come from the general heap.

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
