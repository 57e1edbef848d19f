// Camera view and projection matrices, frustum planes, culling tests and frustum corners.
#include <algorithm>
#include <cmath>

#include "foundation/BoundingBox.h"
#include "foundation/Sphere.h"
#include "scene/Camera.h"

namespace {

// The clip-space corners in the order of the view-space ones: near plane first.
constexpr Vector4 kClipCorners[Camera::kFrustumCornerCount] = {
    {-1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}, {1, -1, 0, 1},
    {-1, -1, 1, 1}, {-1, 1, 1, 1}, {1, 1, 1, 1}, {1, -1, 1, 1},
};

// The eight corners of a box (min or max per axis) through M.
void BoxCorners(const BoundingBox& box, const Matrix4& m, Vector3 out[8]) {
    // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side: i = 5 (binary 101) gives
    // max x, min y, max z.
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner((i & 1) ? box.mMax.x : box.mMin.x, (i & 2) ? box.mMax.y : box.mMin.y,
                             (i & 4) ? box.mMax.z : box.mMin.z);
        out[i] = corner * m;
    }
}

// With the unit normals GetFrustum builds, this is the signed distance to the plane, positive on
// the inner side.
float PlaneValue(const CameraPlane& plane, const Vector3& p) {
    return plane.mNormal.Dot(p) + plane.mDistance;
}

} // namespace

const Matrix4& Camera::GetViewMatrix() {
    if (mbViewDirty) {
        const Transform& t = WorldTransform();
        // The camera looks along its own +z, while the right-handed view matrix puts what is ahead
        // at negative z. Code that works in view space therefore negates distances.
        const Vector3 forward = t.mRot.Rotate(Vector3(0.0f, 0.0f, 1.0f));
        const Vector3 up = t.mRot.Rotate(Vector3(0.0f, 1.0f, 0.0f));
        Matrix4::LookAtRH(mViewMatrix, t.mTrans, t.mTrans + forward, up);
        mbViewDirty = false;
    }
    return mViewMatrix;
}

void Camera::BuildProjectionMatrix(Matrix4& out, float nearClip, float farClip) const {
    // Equal limits span no depth to project, so they stand for the camera's own clip planes.
    // GetWorldFrustumCorners hands its limits on unchecked and relies on this.
    if (nearClip == farClip) {
        nearClip = mNearClip;
        farClip = mFarClip;
    }
    if (mbOrthographic)
        Matrix4::OrthoOffCenterRH(out, mOrthoLeft, mOrthoRight, mOrthoBottom, mOrthoTop, nearClip, farClip);
    else
        Matrix4::PerspectiveFovRH(out, VerticalAngle(), GetAspectRatio(), nearClip, farClip);
}

const Matrix4& Camera::GetProjectionMatrix() {
    if (mbProjectionDirty) {
        if (mbOrthographic)
            BuildProjectionMatrix(mProjectionMatrix, mOrthoNear, mOrthoFar);
        else
            BuildProjectionMatrix(mProjectionMatrix, mNearClip, mFarClip);
        mbProjectionDirty = false;
    }
    return mProjectionMatrix;
}

float Camera::GetProjectedDepth(float distance) {
    const auto& m = GetProjectionMatrix().m;
    const float z = -distance;
    // This is the row vector (0, 0, z, 1) times the matrix, keeping only clip z and clip w, then
    // the divide by w. The near limit maps to 0 and the far one to 1.
    return (m[2][2] * z + m[3][2]) / (m[2][3] * z + m[3][3]);
}

const CameraPlane* Camera::GetFrustum() {
    if (!mbFrustumDirty)
        return mFrustum;
    const Transform& t = WorldTransform();
    CameraPlane local[kPlaneCount];
    // Planes are first set up in camera space with normals pointing inwards, so a point is inside
    // where normal.p + distance >= 0. With a near clip of 0.5, a point at z = 2 gives 1.5 and one
    // at z = 0.2 gives -0.3.
    local[ePlane_Near] = {Vector3(0.0f, 0.0f, 1.0f), -mNearClip};
    if (mbOrthographic) {
        // Camera-space +x runs to the left of the screen, so the left plane keeps x <=
        // |mOrthoLeft|: a left limit of -5 gives the value 5 - x.
        local[ePlane_Left] = {Vector3(-1.0f, 0.0f, 0.0f), std::fabs(mOrthoLeft)};
        local[ePlane_Right] = {Vector3(1.0f, 0.0f, 0.0f), std::fabs(mOrthoRight)};
        local[ePlane_Top] = {Vector3(0.0f, -1.0f, 0.0f), std::fabs(mOrthoTop)};
        local[ePlane_Bottom] = {Vector3(0.0f, 1.0f, 0.0f), std::fabs(mOrthoBottom)};
    } else {
        // The side planes lean in by half the horizontal angle h = v x aspect, the top and bottom ones by
        // half of v. h is the product, not the exact angle, so once it reaches 180 degrees the side
        // planes turn over and face outwards; that is how cameras have always culled and is kept.
        float h = 0.0f;
        float v = 0.0f;
        GetFOVRadians(h, v);
        const float ch = std::cos(h * 0.5f), sh = std::sin(h * 0.5f);
        const float cv = std::cos(v * 0.5f), sv = std::sin(v * 0.5f);
        // The side planes pass through the camera, hence distance 0. For h = 90 degrees the point
        // (1, 0, 1) lies on the left plane (-0.707 + 0.707 = 0) and (2, 0, 1) falls outside it.
        local[ePlane_Left] = {Vector3(-ch, 0.0f, sh), 0.0f};
        local[ePlane_Right] = {Vector3(ch, 0.0f, sh), 0.0f};
        local[ePlane_Top] = {Vector3(0.0f, -cv, sv), 0.0f};
        local[ePlane_Bottom] = {Vector3(0.0f, cv, sv), 0.0f};
    }
    local[ePlane_Far] = {Vector3(0.0f, 0.0f, -1.0f), mFarClip};
    for (int i = 0; i < kPlaneCount; ++i) {
        // A unit normal times minus the distance is a point on the plane. That point is moved to
        // the world and the distance taken again from it: a near clip of 0.5 on an unrotated
        // camera at z = 10 gives the point z = 10.5 and the distance -10.5.
        const Vector3 onPlane = t.ToWorld(local[i].mNormal * -local[i].mDistance);
        const Vector3 normal = t.mRot.Rotate(local[i].mNormal);
        mFrustum[i] = {normal, -normal.Dot(onPlane)};
    }
    mbFrustumDirty = false;
    return mFrustum;
}

// A point exactly on a plane counts as visible, since only a negative value rejects it.
bool Camera::IsPointVisible(const Vector3& point) {
    const CameraPlane* const planes = GetFrustum();
    for (int i = 0; i < kPlaneCount; ++i)
        if (PlaneValue(planes[i], point) < 0.0f)
            return false;
    return true;
}

bool Camera::IsSphereVisible(const Sphere& sphere, const Transform& transform, const Vector3& scale) {
    const CameraPlane* const planes = GetFrustum();
    const Vector3 centre = transform.ToWorld(sphere.mCenter);
    // The largest axis scale keeps the sphere big enough for a stretched object: radius 2 with
    // scale (1, 3, 1) becomes 6, and the sphere is dropped once its centre is more than 6 outside
    // a plane.
    const float radius = sphere.mRadius * std::max({scale.x, scale.y, scale.z});
    for (int i = 0; i < kPlaneCount; ++i)
        if (PlaneValue(planes[i], centre) < -radius)
            return false;
    return true;
}

bool Camera::IsBoundingBoxVisible(const BoundingBox& box, const Transform& transform, const Vector3& scale) {
    if (!mbCullObjects)
        return true;
    const CameraPlane* const planes = GetFrustum();
    Matrix4 m;
    Matrix4::TransformationScaled(m, scale, transform.mRot, transform.mTrans);
    Vector3 corners[8];
    BoxCorners(box, m, corners);
    for (int i = 0; i < kPlaneCount; ++i) {
        // A box is dropped only when a single plane has all eight corners on or behind it. Corners
        // outside different planes prove nothing, as a large box can surround the whole frustum,
        // so some boxes just outside an edge are kept too.
        bool anyInside = false;
        for (const Vector3& c : corners)
            if (PlaneValue(planes[i], c) > 0.0f) {
                anyInside = true;
                break;
            }
        if (!anyInside)
            return false;
    }
    return true;
}

// Unlike the visibility test, this ignores mbCullObjects and lets a corner touch a plane. One
// corner behind one plane is enough to fail.
bool Camera::IsBoundingBoxInside(const BoundingBox& box, const Transform& transform, const Vector3& scale) {
    const CameraPlane* const planes = GetFrustum();
    Matrix4 m;
    Matrix4::TransformationScaled(m, scale, transform.mRot, transform.mTrans);
    Vector3 corners[8];
    BoxCorners(box, m, corners);
    for (int i = 0; i < kPlaneCount; ++i)
        for (const Vector3& c : corners)
            if (PlaneValue(planes[i], c) < 0.0f)
                return false;
    return true;
}

void Camera::GetViewFrustumCorners(Vector3 out[kFrustumCornerCount], float nearClip, float farClip) const {
    if (nearClip == farClip) {
        nearClip = mNearClip;
        farClip = mFarClip;
    }
    const float a = GetAspectRatio();
    // Half the height at distance 1. With a vertical angle of 90 degrees, aspect 2 and near clip
    // 1, hn is 1 and wn is 2, so out[0] is (-2, -1, -1).
    const float t = std::tan(VerticalAngle() * 0.5f);
    const float hn = t * nearClip, wn = hn * a;
    const float hf = t * farClip, wf = hf * a;
    out[0] = {-wn, -hn, -nearClip};
    out[1] = {-wn, hn, -nearClip};
    out[2] = {wn, hn, -nearClip};
    out[3] = {wn, -hn, -nearClip};
    out[4] = {-wf, -hf, -farClip};
    out[5] = {-wf, hf, -farClip};
    out[6] = {wf, hf, -farClip};
    out[7] = {wf, -hf, -farClip};
}

void Camera::GetWorldFrustumCorners(Vector3 out[kFrustumCornerCount], float nearClip, float farClip) {
    Matrix4 projection;
    BuildProjectionMatrix(projection, nearClip, farClip);
    Matrix4 inverse;
    (GetViewMatrix() * projection).Inverse(inverse);
    for (int i = 0; i < kFrustumCornerCount; ++i) {
        // The inverse of view times projection takes clip space straight back to the world. The
        // result is homogeneous, so it becomes a point only after the divide by w.
        const Vector4 p = kClipCorners[i] * inverse;
        out[i] = Vector3(p.x, p.y, p.z) / p.w;
    }
}

void Camera::GetFrustumCorners(Vector3 corners[kFrustumCornerCount]) {
    // Equal limits select the camera's own clip planes.
    GetWorldFrustumCorners(corners, 0.0f, 0.0f);
}
