// The sampling rules of animated vertex samples (positions and normals): the blend of two keys' sample
// blocks, the segment that answers its first control point, and the private block every blended result
// gets before it is written.
#pragma once
#include "anim/values/KeyInterpolation.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "render/C3VertexSampleData.h"

// Above this weight a key without samples gives way to the other key's block.
inline constexpr float kVertexSampleTakeUpper = 0.999999f; // the float 0x3F7FFFEF

// The result refers to a's block; blended toward b (weight t, from sample 0) in a private copy. At a
// weight above kVertexSampleTakeUpper an a without block answers b's block. A b without block leaves the
// copy of a as it is (the keys themselves are never changed). When no memory can be had the result keeps
// sharing a's block.
template <class D, class A>
C3VertexBufferSample<D, A> KeyLerp(const C3VertexBufferSample<D, A>& a, const C3VertexBufferSample<D, A>& b,
                                   float t) {
    C3VertexBufferSample<D, A> result = a;
    if (t > kVertexSampleTakeUpper && !a.mpData) {
        result = b;
        return result;
    }
    C3VertexSampleDataBase* const own = MakeUniqueVertexSampleData(result.mpData);
    if (own && b.mpData)
        D::Lerp(*own, *b.mpData, t, 0);
    return result;
}

// Every coefficient is P0: the segment answers P0's samples whatever t is.
template <class D, class A> class VertexSampleSpline {
public:
    VertexSampleSpline(const C3VertexBufferSample<D, A>& p0, const C3VertexBufferSample<D, A>&,
                       const C3VertexBufferSample<D, A>&, const C3VertexBufferSample<D, A>&)
        : mP0(p0) {}
    const C3VertexBufferSample<D, A>& Evaluate(float) const { return mP0; }

private:
    C3VertexBufferSample<D, A> mP0;
};

// No scaling; an empty track has no block. A segment's result gets a private block (normals are then
// brought back to unit length).
template <class D, class A> struct KeySampleRules<C3VertexBufferSample<D, A>> : KeySampleDefaults {
    using Spline = VertexSampleSpline<D, A>;
    static C3VertexBufferSample<D, A> Empty() { return {}; }
    static void FinishSegment(C3VertexBufferSample<D, A>& v) {
        C3VertexSampleDataBase* const own = MakeUniqueVertexSampleData(v.mpData);
        if constexpr (requires { D::Normalize(*own); })
            if (own)
                D::Normalize(*own);
    }
};
