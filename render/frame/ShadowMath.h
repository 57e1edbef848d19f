// The geometry of shadow maps: cascade splits of the view range, light cameras fitted around casters or
// frustum slices, bounds snapped to the map's texel grid, and the depth range of a caster box clipped to
// a map's sides. Every division is guarded: a near clip of 0 or a flat extent gives finite results.
#pragma once
#include <cstdint>

#include "foundation/Matrix4.h"
#include "foundation/Vector.h"

class RenderCamera;

// Shadow map sizes (square), and the cascade count a light may ask for.
inline constexpr int32_t kShadowMapSize = 1024;
inline constexpr int32_t kMaxShadowCascades = 10;

// A light's camera for one shadow map: a right-handed view looking down -z and an orthographic projection.
struct ShadowCamera {
    Matrix4 mViewMatrix;
    Matrix4 mProjectionMatrix;
    Matrix4 mWorldTransform; // the inverse of the view
    Vector3 mMin;            // the orthographic bounds in light view space
    Vector3 mMax;
    float mNearClip = 0.0f;
    float mFarClip = 1.0f;

    void LookAt(const Vector3& eye, const Vector3& target);
    void SetOrthographic(float left, float right, float bottom, float top, float nearClip, float farClip);
};

// n cascades (1..10) between nearClip and farClip: nearSplits and farSplits hold n + 1 values each. The
// split j mixes the even and the logarithmic split by 0.4; each far split overlaps the next near one by
// half a percent; the last far split and both splits at n are farClip.
void ComputeCascadeSplits(float nearClip, float farClip, int32_t cascades, float* nearSplits,
                          float* farSplits);
// Widens the bounds by half a texel on each side and aligns them to whole texels of a size-texel map, so
// the texel grid stays fixed in light space while the camera moves. A flat axis stays as it is.
void SnapShadowBounds(Vector3& min, Vector3& max, int32_t size);
// The depth range (near = -largest z, far = -smallest z) of the caster box's 12 triangles (corners in
// light view space, bit 0 x, bit 1 y, bit 2 z) clipped to min.x <= x <= max.x, min.y <= y <= max.y.
// False, with near 3.4028235e38 and far -3.4028235e38, when nothing of the box lies inside.
bool ClippedCasterDepthRange(float& nearOut, float& farOut, const Vector3& min, const Vector3& max,
                             const Vector3 casterCorners[8]);
// A per-mesh shadow camera: backed off from the mesh centre against the light direction by 0.7 x the
// bounds' diagonal (corner 0 to corner 7), fitted and snapped around the 8 corners; without hardware
// shadow maps the depth range is at least 5.
void FitShadowCamera(const Vector3& centre, const Vector3& direction, const Vector3 corners[8],
                     bool hardwareShadowMaps, ShadowCamera& camera);
// A cascade's camera: x and y around the view frustum slice between the splits, depth from the casters.
void FitCascadeCamera(RenderCamera& view, const Vector3 casterCorners[8], ShadowCamera& camera,
                      const Vector3& lightPosition, const Vector3& centre, float nearSplit, float farSplit);
