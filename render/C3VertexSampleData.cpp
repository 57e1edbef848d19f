// Blending, adding and normalising blocks of vertex samples, four samples a pass.
#include "render/C3VertexSampleData.h"

#include <cmath>

namespace {

constexpr int32_t kFloatsPerSample = 3;
// Twelve floats a pass: the compiler keeps the pass in vector registers.
constexpr int32_t kSamplesPerPass = 4;
constexpr int32_t kFloatsPerPass = kSamplesPerPass * kFloatsPerSample;
// Normals shorter than this (squared) have no direction to keep.
constexpr float kMinNormalLengthSquared = 1e-20f;

// The source's count, with the destination grown to start + count; 0 when there is nothing to do.
int32_t PrepareDestination(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source,
                           int32_t start) {
    const int32_t n = source.GetNumSamples();
    if (n <= 0 || start < 0 || int64_t(start) + n > INT32_MAX)
        return 0;
    if (destination.GetNumSamples() < start + n && !destination.Resize(start + n))
        return 0;
    return n;
}

// d[i] = op(d[i], s[i]) over n samples of three floats.
template <class Op> void ForEachFloat(float* d, const float* s, int32_t n, Op op) {
    const int32_t passes = n / kSamplesPerPass;
    for (int32_t p = 0; p < passes; ++p, d += kFloatsPerPass, s += kFloatsPerPass)
        for (int32_t f = 0; f < kFloatsPerPass; ++f)
            d[f] = op(d[f], s[f]);
    const int32_t rest = (n - passes * kSamplesPerPass) * kFloatsPerSample;
    for (int32_t f = 0; f < rest; ++f)
        d[f] = op(d[f], s[f]);
}

template <class Op>
void Apply(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source, int32_t start, Op op) {
    // The source may be the destination itself: the block must not move under it.
    const int32_t n = &destination == &source ? (start == 0 ? source.GetNumSamples() : 0)
                                              : PrepareDestination(destination, source, start);
    if (n <= 0)
        return;
    ForEachFloat(destination.GetFloats() + int64_t(start) * kFloatsPerSample, source.GetFloats(), n, op);
}

} // namespace

void C3SampleArithmetic::Lerp(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source,
                              float w, int32_t start) {
    Apply(destination, source, start, [w](float d, float s) { return d + (s - d) * w; });
}

void C3SampleArithmetic::AddScaled(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source,
                                   float w, int32_t start) {
    Apply(destination, source, start, [w](float d, float s) { return d + s * w; });
}

void C3SampleArithmetic::Add(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source,
                             int32_t start) {
    Apply(destination, source, start, [](float d, float s) { return d + s; });
}

void C3SampleArithmetic::Subtract(C3VertexSampleDataBase& destination, const C3VertexSampleDataBase& source) {
    Apply(destination, source, 0, [](float d, float s) { return d - s; });
}

void C3NormalSampleData::Normalize(C3VertexSampleDataBase& data) {
    float* f = data.GetFloats();
    for (int32_t i = 0; i < data.GetNumSamples(); ++i, f += kFloatsPerSample) {
        const float lengthSquared = f[0] * f[0] + f[1] * f[1] + f[2] * f[2];
        if (lengthSquared < kMinNormalLengthSquared)
            continue;
        const float scale = 1.0f / std::sqrt(lengthSquared);
        f[0] *= scale;
        f[1] *= scale;
        f[2] *= scale;
    }
}
