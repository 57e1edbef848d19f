// The camera helpers and the installed spherical-harmonics accumulation.
#include "render/effects/RenderInputs.h"

#include <cmath>

namespace {

// The pixel scale's share of the half-angle tangent times depth.
constexpr float kPixelScaleFactor = 0.2f;

SphericalHarmonicsAccumulator gAccumulator = nullptr;

} // namespace

float GetCameraPixelScale(RenderCamera& camera, const Vector3& worldPoint, float maxDepth, float minDepth) {
    float depth = (worldPoint * camera.GetViewMatrix()).z;
    // The limits act on the magnitude and the sign returns afterwards, so a point in front of the
    // camera, with negative z, gives a negative scale. With a vertical angle of 90 degrees, depth
    // -10 and maxDepth 5, the result is 1 * -5 * 0.2 = -1.
    const float sign = depth < 0.0f ? -1.0f : 1.0f;
    float magnitude = std::fabs(depth);
    if (maxDepth != 0.0f && magnitude > maxDepth)
        magnitude = maxDepth;
    // Applied second, so minDepth wins when it exceeds maxDepth.
    if (minDepth != 0.0f && magnitude < minDepth)
        magnitude = minDepth;
    depth = sign * magnitude;
    return std::tan(camera.GetFOVRadians().y * 0.5f) * depth * kPixelScaleFactor;
}

float GetCameraProjectedDepth(RenderCamera& camera, float distance) {
    const Vector4 clip = Vector4{0.0f, 0.0f, -distance, 1.0f} * camera.GetProjectionMatrix();
    // Under a perspective projection w is zero for a point in the camera's own plane; 0 then
    // replaces the undefined quotient.
    return clip.w != 0.0f ? clip.z / clip.w : 0.0f;
}

void GetCameraFrustumSliceCorners(RenderCamera& camera, float nearDistance, float farDistance,
                                  Vector3 corners[8]) {
    Matrix4 world;
    camera.GetViewMatrix().Inverse(world);
    const Vector2 fov = camera.GetFOVRadians();
    const float slopeX = std::tan(fov.x * 0.5f);
    const float slopeY = std::tan(fov.y * 0.5f);
    const float distances[2] = {nearDistance, farDistance};
    for (int plane = 0; plane < 2; ++plane) {
        const float d = distances[plane];
        // Half extents grow linearly with distance: with both angles at 90 degrees and d = 10, the
        // first corner is (-10, 10, -10) in view space before the inverse view matrix takes it to
        // the world.
        const float h = d * slopeY;
        const float w = d * slopeX;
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
