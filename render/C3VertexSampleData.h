// The arithmetic of vertex sample blocks (C3PositionSampleData, C3NormalSampleData) and the value type
// that animated vertices carry, C3VertexBufferSample<D, C3HeapAllocator>: one shared sample block.
#pragma once
#include <cstdint>

#include "render/C3VertexSampleDataBase.h"

class C3HeapAllocator;

// Operations on a destination block from the source's samples 0..n-1 (n the source's count), three
// floats a sample. Nothing happens for n <= 0 or a negative start; a destination with fewer than
// start + n samples first grows to that many (nothing happens when it cannot). The loops take four
// samples a pass and the rest one by one; the result is that of one float at a time.
struct C3SampleArithmetic {
    // d = d + (s - d) x w, from destination sample `start`.
    static void Lerp(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source, float w,
                     int32_t start = 0);
    // d = d + s x w, from destination sample `start`.
    static void AddScaled(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source, float w,
                          int32_t start = 0);
    // d = d + s, from destination sample `start`.
    static void Add(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source,
                    int32_t start = 0);
    // d = d - s, from sample 0.
    static void Subtract(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source);
};

// Positions and normals blend alike; normals can also be brought back to unit length.
struct C3PositionSampleData : C3SampleArithmetic {};
struct C3NormalSampleData : C3SampleArithmetic {
    // Each sample scaled to length 1; one whose squared length is below 1e-20 stays as it is.
    static void Normalize(C3VertexSampleDataBase& data);
};

// One reference to a sample block (none: no samples). Copies share the block; writers make it unique.
template <class D, class A> struct C3VertexBufferSample {
    using SampleData = D;

    Ptr<C3VertexSampleDataBase> mpData;

    // This value's block made private, sized to the source's count and holding its samples. False when
    // no memory can be had.
    bool CopySamples(const C3VertexBufferSample& source) {
        return CopyVertexSampleData(mpData, source.mpData);
    }
    int32_t GetNumSamples() const { return mpData ? mpData->GetNumSamples() : 0; }
};

using C3PositionSamples = C3VertexBufferSample<C3PositionSampleData, C3HeapAllocator>;
using C3NormalSamples = C3VertexBufferSample<C3NormalSampleData, C3HeapAllocator>;
