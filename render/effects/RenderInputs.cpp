// The camera's pixel scale and the installed spherical-harmonics accumulation.
#include "render/effects/RenderInputs.h"

#include <cmath>

namespace {

// The pixel scale's share of the half-angle tangent times depth.
constexpr float kPixelScaleFactor = 0.2f;

SphericalHarmonicsAccumulator gAccumulator = nullptr;

} // namespace

float RenderCamera::GetPixelScale(const Vector3& worldPoint, float maxDepth, float minDepth) const {
    float depth = (worldPoint * mViewMatrix).z;
    const float sign = depth < 0.0f ? -1.0f : 1.0f;
    float magnitude = std::fabs(depth);
    if (maxDepth != 0.0f && magnitude > maxDepth)
        magnitude = maxDepth;
    if (minDepth != 0.0f && magnitude < minDepth)
        magnitude = minDepth;
    depth = sign * magnitude;
    return std::tan(mFOVRadians * 0.5f) * depth * kPixelScaleFactor;
}

float RenderCamera::GetProjectedDepth(float distance) const {
    const Vector4 clip = Vector4{0.0f, 0.0f, -distance, 1.0f} * mProjectionMatrix;
    return clip.w != 0.0f ? clip.z / clip.w : 0.0f;
}

void RenderCamera::GetFrustumSliceCorners(float nearDistance, float farDistance, Vector3 corners[8]) const {
    Matrix4 world;
    mViewMatrix.Inverse(world);
    const float slope = std::tan(mFOVRadians * 0.5f);
    const float distances[2] = {nearDistance, farDistance};
    for (int plane = 0; plane < 2; ++plane) {
        const float d = distances[plane];
        const float h = d * slope;
        const float w = h * mAspectRatio;
        const Vector3 inView[4] = {{-w, h, -d}, {w, h, -d}, {-w, -h, -d}, {w, -h, -d}};
        for (int i = 0; i < 4; ++i)
            corners[plane * 4 + i] = inView[i] * world;
    }
}

void SetSphericalHarmonicsAccumulator(SphericalHarmonicsAccumulator accumulator) {
    gAccumulator = accumulator;
}

SphericalHarmonicsAccumulator GetSphericalHarmonicsAccumulator() {
    return gAccumulator;
}
