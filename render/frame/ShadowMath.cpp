// Cascade splits, shadow camera fitting, texel snapping and the clipped caster depth range.
#include "render/frame/ShadowMath.h"

#include "render/effects/RenderInputs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The share of the logarithmic split in each cascade split.
constexpr float kSplitBlend = 0.4f;
// Each cascade reaches this far into the next one, so their seams overlap.
constexpr float kCascadeOverlap = 1.005f;
// The light sits this many bounds diagonals behind the centre.
constexpr float kLightBackOff = 0.7f;
// Without hardware shadow maps a narrower depth range loses too much precision in the colour target.
constexpr float kMinSoftwareDepthRange = 5.0f;

void BoundsOf(const Vector3* points, int32_t count, Vector3& min, Vector3& max) {
    min = {FLT_MAX, FLT_MAX, FLT_MAX};
    max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int32_t i = 0; i < count; ++i) {
        min = {std::min(min.x, points[i].x), std::min(min.y, points[i].y), std::min(min.z, points[i].z)};
        max = {std::max(max.x, points[i].x), std::max(max.y, points[i].y), std::max(max.z, points[i].z)};
    }
}

// One half-plane: keep points with sign x (axis value - limit) >= 0.
struct ClipPlane {
    int axis; // 0 x, 1 y
    float limit;
    float sign;
    float Distance(const Vector3& p) const { return ((axis == 0 ? p.x : p.y) - limit) * sign; }
};

// Clips a convex polygon (at most 3 + 4 vertices after four planes) against one half-plane.
int ClipPolygon(const Vector3* in, int count, Vector3* out, const ClipPlane& plane) {
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const Vector3& a = in[i];
        const Vector3& b = in[(i + 1) % count];
        const float da = plane.Distance(a);
        const float db = plane.Distance(b);
        if (da >= 0.0f)
            out[written++] = a;
        if ((da >= 0.0f) != (db >= 0.0f))
            out[written++] = a + (b - a) * (da / (da - db));
    }
    return written;
}

// The 12 triangles of a box with corners numbered bit 0 x, bit 1 y, bit 2 z.
constexpr int kBoxTriangles[12][3] = {
    {0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, // z min, z max
    {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6}, // y min, y max
    {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}, // x min, x max
};

} // namespace

void ShadowCamera::LookAt(const Vector3& eye, const Vector3& target) {
    const Vector3 forward = (target - eye).Normalized();
    // A light looking straight up or down takes x as its up axis.
    const Vector3 up = std::fabs(forward.y) > 0.999f ? Vector3::Right : Vector3::Up;
    Matrix4::LookAtRH(mViewMatrix, eye, target, up);
    mViewMatrix.Inverse(mWorldTransform);
}

void ShadowCamera::SetOrthographic(float left, float right, float bottom, float top, float nearClip,
                                   float farClip) {
    mMin = {left, bottom, -farClip};
    mMax = {right, top, -nearClip};
    mNearClip = nearClip;
    mFarClip = farClip;
    Matrix4::OrthoOffCenterRH(mProjectionMatrix, left, right, bottom, top, nearClip, farClip);
}

void ComputeCascadeSplits(float nearClip, float farClip, int32_t cascades, float* nearSplits,
                          float* farSplits) {
    const int32_t n = std::clamp(cascades, 1, kMaxShadowCascades);
    std::fill(nearSplits, nearSplits + n + 1, 0.0f);
    std::fill(farSplits, farSplits + n + 1, 0.0f);
    nearSplits[0] = nearClip;
    // near x (far / near)^t written as near^(1 - t) x far^t: the same value, and 0 rather than 0 x infinity
    // for a near clip of 0.
    const float logNear = std::max(nearClip, 0.0f);
    const float logFar = std::max(farClip, 0.0f);
    for (int32_t j = 1; j < n; ++j) {
        const float t = float(j) / float(n);
        const float even = nearClip + (farClip - nearClip) * t;
        const float logarithmic = std::pow(logNear, 1.0f - t) * std::pow(logFar, t);
        nearSplits[j] = (1.0f - kSplitBlend) * even + kSplitBlend * logarithmic;
        farSplits[j - 1] = nearSplits[j] * kCascadeOverlap;
    }
    farSplits[n - 1] = farClip;
    nearSplits[n] = farSplits[n] = farClip;
}

void SnapShadowBounds(Vector3& min, Vector3& max, int32_t size) {
    if (size <= 0)
        return;
    float* const lo[3] = {&min.x, &min.y, &min.z};
    float* const hi[3] = {&max.x, &max.y, &max.z};
    for (int axis = 0; axis < 3; ++axis) {
        const float e = (*hi[axis] - *lo[axis]) * 0.5f / float(size);
        *hi[axis] += e;
        *lo[axis] -= e;
        const float texel = (*hi[axis] - *lo[axis]) / float(size);
        if (!(texel > 0.0f) || !std::isfinite(texel))
            continue;
        *lo[axis] = std::floor(*lo[axis] / texel) * texel;
        *hi[axis] = std::floor(*hi[axis] / texel) * texel;
    }
}

bool ClippedCasterDepthRange(float& nearOut, float& farOut, const Vector3& min, const Vector3& max,
                             const Vector3 casterCorners[8]) {
    const ClipPlane planes[4] = {{0, min.x, 1.0f}, {0, max.x, -1.0f}, {1, min.y, 1.0f}, {1, max.y, -1.0f}};
    float largest = -FLT_MAX;
    float smallest = FLT_MAX;
    bool any = false;
    for (const auto& triangle : kBoxTriangles) {
        Vector3 a[8] = {casterCorners[triangle[0]], casterCorners[triangle[1]], casterCorners[triangle[2]]};
        Vector3 b[8];
        int count = 3;
        for (const ClipPlane& plane : planes) {
            count = ClipPolygon(a, count, b, plane);
            std::copy(b, b + count, a);
        }
        for (int i = 0; i < count; ++i) {
            largest = std::max(largest, a[i].z);
            smallest = std::min(smallest, a[i].z);
            any = true;
        }
    }
    nearOut = -largest;
    farOut = -smallest;
    return any;
}

void FitShadowCamera(const Vector3& centre, const Vector3& direction, const Vector3 corners[8],
                     bool hardwareShadowMaps, ShadowCamera& camera) {
    const float diagonal = (corners[0] - corners[7]).Length();
    const Vector3 eye = centre - direction * (diagonal * kLightBackOff);
    camera.LookAt(eye, centre);
    Vector3 inView[8];
    for (int i = 0; i < 8; ++i)
        inView[i] = corners[i] * camera.mViewMatrix;
    Vector3 min, max;
    BoundsOf(inView, 8, min, max);
    SnapShadowBounds(min, max, kShadowMapSize);
    const float nearClip = -max.z;
    float farClip = -min.z;
    if (!hardwareShadowMaps)
        farClip = nearClip + std::max(kMinSoftwareDepthRange, farClip - nearClip);
    camera.SetOrthographic(min.x, max.x, min.y, max.y, nearClip, farClip);
}

void FitCascadeCamera(RenderCamera& view, const Vector3 casterCorners[8], ShadowCamera& camera,
                      const Vector3& lightPosition, const Vector3& centre, float nearSplit, float farSplit) {
    camera.LookAt(lightPosition, centre);
    Vector3 slice[8];
    GetCameraFrustumSliceCorners(view, nearSplit, farSplit, slice);
    for (Vector3& corner : slice)
        corner = corner * camera.mViewMatrix;
    Vector3 casters[8];
    for (int i = 0; i < 8; ++i)
        casters[i] = casterCorners[i] * camera.mViewMatrix;
    Vector3 min, max;
    BoundsOf(slice, 8, min, max);
    SnapShadowBounds(min, max, kShadowMapSize);
    float nearClip, farClip;
    ClippedCasterDepthRange(nearClip, farClip, min, max, casters);
    camera.SetOrthographic(min.x, max.x, min.y, max.y, nearClip, farClip);
}
