// The per-vertex lighting formula: fall-off and wrapped lambert per light, bands 0 and 1 of the ambient
// terms, integer scaling into bytes.
#include "render/objects/VertexLighting.h"

#include <algorithm>
#include <cmath>

#include "foundation/ScalarMath.h"
#include "render/effects/LightParameterBlock.h"

namespace {

// Squared distances below this count as this (a light at the vertex gives no division by zero).
constexpr float kNearestSquared = 1e-6f;
constexpr float kByteRange = 255.0f;
constexpr int32_t kByteMax = 255;

// Wide arithmetic: a colour far above one must not overflow on its way to the clamp.
uint8_t ScaledByte(int64_t value, int32_t scale) {
    // The division drops the fraction: at scale 63, 255 gives 63 and 1020 gives 252; from 1033 up
    // the result stays at 255, and negatives end at 0.
    return uint8_t(std::clamp<int64_t>(value * scale / kByteMax, 0, kByteMax));
}

} // namespace

VertexLightSetup::VertexLightSetup() {
    for (Vector4& c : mLightColors)
        c = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    for (Vector4& c : mSH)
        c = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

// Turns per-light positions into one array per axis, so that index i means the same light in every
// lane array.
void VertexLightSetup::Fill(const CpuLightingRecord& record) {
    for (int32_t i = 0; i < kVertexLightLanes; ++i) {
        mRangeStart[i] = record.mMinDistance[i];
        mRangeScale[i] = record.mInvDeltaDistance[i];
        mWrapScale[i] = record.mWrapAroundA[i];
        mWrapBias[i] = record.mWrapAroundB[i];
        mPositionX[i] = record.mPosition[i].x;
        mPositionY[i] = record.mPosition[i].y;
        mPositionZ[i] = record.mPosition[i].z;
        mLightColors[i] = record.mColor[i];
    }
    for (int32_t i = 0; i < 9; ++i) {
        const float* const c = &record.mSphericalHarmonics[i * 4];
        mSH[i] = Vector4(c[0], c[1], c[2], c[3]);
    }
}

void LightVertex(const VertexLightSetup& s, const Vector3& n, uint8_t out[4], const Vector3& p,
                 const uint8_t source[4], int32_t scale, bool keepAlpha) {
    float c[4];
    const float* const sh0 = &s.mSH[0].x;
    const float* const sh1 = &s.mSH[1].x;
    const float* const sh2 = &s.mSH[2].x;
    const float* const sh3 = &s.mSH[3].x;
    // The linear terms pair with the normal in the order y, z, x. The floor at zero comes before
    // the lights, so negative ambient can't eat into their light.
    for (int j = 0; j < 4; ++j)
        c[j] = std::max(sh0[j] + n.y * sh1[j] + n.z * sh2[j] + n.x * sh3[j], 0.0f);
    for (int32_t i = 0; i < kVertexLightLanes; ++i) {
        const float dx = s.mPositionX[i] - p.x;
        const float dy = s.mPositionY[i] - p.y;
        const float dz = s.mPositionZ[i] - p.z;
        const float q = dx * dx + dy * dy + dz * dz;
        const float r = 1.0f / std::sqrt(std::max(q, kNearestSquared));
        // r is the inverse distance, so r * q is the distance without a second root: q = 4 gives r
        // = 0.5 and 2. At q = 0 the direction is zero and only the wrap bias lights the vertex.
        const float dist = r * q;
        // Full up to the range start, then linear to zero, and squared below: start 2 and scale
        // 0.25 give 0.5 at distance 4, so 0.25 of the light, and nothing from 6 on.
        const float fade = std::max(1.0f - std::max(dist - s.mRangeStart[i], 0.0f) * s.mRangeScale[i], 0.0f);
        const float f = fade * fade;
        const float l =
            std::max((r * dx * n.x + r * dy * n.y + r * dz * n.z) * s.mWrapScale[i] + s.mWrapBias[i], 0.0f) *
            f;
        const float* const colour = &s.mLightColors[i].x;
        for (int j = 0; j < 4; ++j)
            c[j] += l * colour[j];
    }
    // Light is added to the source colour, not multiplied: source 100 and c 0.5 give 227, stored
    // as 56 at scale 63.
    for (int j = 0; j < 3; ++j)
        out[j] = ScaledByte(int64_t(source[j]) + TruncateToInt32(kByteRange * c[j]), scale);
    // A kept alpha is copied unscaled; otherwise the source alpha plays no part.
    out[3] = keepAlpha ? source[3] : ScaledByte(TruncateToInt32(kByteRange * c[3]), scale);
}
