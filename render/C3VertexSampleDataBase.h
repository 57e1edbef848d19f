// C3VertexSampleDataBase: a counted block of 12-byte vertex samples (the undeformed positions or normals
// of a mesh's animated vertices).
#pragma once
#include <cstddef>
#include <cstdint>

struct Vector3;

class C3VertexSampleDataBase {
public:
    C3VertexSampleDataBase() = default;
    ~C3VertexSampleDataBase();
    C3VertexSampleDataBase(const C3VertexSampleDataBase&) = delete;
    C3VertexSampleDataBase& operator=(const C3VertexSampleDataBase&) = delete;

    // n zeroed samples (the old ones go); false, with none, for n < 0 or when the heap cannot serve.
    bool Resize(int32_t n);
    // Null outside 0..GetNumSamples()-1.
    Vector3* GetSample(int32_t i);
    int32_t GetNumSamples() const { return mNumSamples; }

    // Counted through Ptr: the last release deletes.
    friend void PtrModifyRefCount(C3VertexSampleDataBase* object, int delta);

private:
    Vector3* mpSamples = nullptr;
    int32_t mNumSamples = 0;
    int32_t mRefCount = 0;
};
