// Tests between two bounding volumes that each carry a Transform: collision and containment of agents.
#include "foundation/VolumeTests.h"

#include <cmath>

#include "foundation/BoundingBox.h"
#include "foundation/Sphere.h"
#include "foundation/Transform.h"

namespace {

bool InsideInclusive(const Vector3& p, const Vector3& min, const Vector3& max) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// The box's axes in the world: the rows of its rotation matrix, in the homogeneous form that does not
// assume a unit quaternion.
void WorldAxes(const Quaternion& q, Vector3 (&axes)[3]) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    axes[0] = {w * w + x * x - y * y - z * z, 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)};
    axes[1] = {2.0f * (x * y - z * w), w * w - x * x + y * y - z * z, 2.0f * (y * z + x * w)};
    axes[2] = {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), w * w - x * x - y * y + z * z};
}

// The distance from the box's origin to its farthest corner. That corner takes, per axis, the bound of
// larger magnitude: for a box off its origin it can be neither the min nor the max corner, and a
// shorter reach would reject boxes that overlap.
float Reach(const BoundingBox& box) {
    const auto larger = [](float lo, float hi) { return std::fmax(std::fabs(lo), std::fabs(hi)); };
    return Vector3(larger(box.mMin.x, box.mMax.x), larger(box.mMin.y, box.mMax.y),
                   larger(box.mMin.z, box.mMax.z))
        .Length();
}

} // namespace

bool SpheresIntersect(const Sphere& a, const Transform& ta, const Sphere& b, const Transform& tb) {
    const float distance = (ta.ToWorld(a.mCenter) - tb.ToWorld(b.mCenter)).Length();
    return a.mRadius + b.mRadius > distance;
}

bool SphereContainsSphere(const Sphere& a, const Transform& ta, const Sphere& b, const Transform& tb) {
    const float distance = (ta.ToWorld(a.mCenter) - tb.ToWorld(b.mCenter)).Length();
    return a.mRadius - b.mRadius > distance;
}

bool SphereIntersectsBox(const BoundingBox& box, const Transform& tbox, const Sphere& s,
                         const Transform& ts) {
    const Vector3 c = tbox.ToLocal(ts.ToWorld(s.mCenter));
    const Vector3 r{s.mRadius, s.mRadius, s.mRadius};
    return InsideInclusive(c, box.mMin - r, box.mMax + r);
}

bool BoxContainsSphere(const BoundingBox& box, const Transform& tbox, const Sphere& s, const Transform& ts) {
    const Vector3 c = tbox.ToLocal(ts.ToWorld(s.mCenter));
    const Vector3 r{s.mRadius, s.mRadius, s.mRadius};
    return InsideInclusive(c, box.mMin + r, box.mMax - r);
}

bool SphereContainsBox(const Sphere& s, const Transform& ts, const BoundingBox& box, const Transform& tbox) {
    const Vector3 c = tbox.ToLocal(ts.ToWorld(s.mCenter));
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? box.mMin.x : box.mMax.x, (i & 2) ? box.mMin.y : box.mMax.y,
                             (i & 4) ? box.mMin.z : box.mMax.z};
        if ((corner - c).Length() >= s.mRadius)
            return false;
    }
    return true;
}

bool BoxContainsBox(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb) {
    const Quaternion toA = ta.mRot.Conjugate();
    const Quaternion q = toA * tb.mRot;
    const Vector3 o = toA.Rotate(tb.mTrans - ta.mTrans);
    // Every corner of B goes into A's frame: mixing the coordinates of the images of B's min and max
    // corners reaches B's other corners only when the two frames differ by quarter turns.
    const Vector3& m = b.mMin;
    const Vector3& M = b.mMax;
    const Vector3 corners[8] = {{m.x, m.y, m.z}, {m.x, m.y, M.z}, {m.x, M.y, M.z}, {m.x, M.y, m.z},
                                {M.x, m.y, m.z}, {M.x, m.y, M.z}, {M.x, M.y, M.z}, {M.x, M.y, m.z}};
    for (const Vector3& corner : corners)
        if (!InsideInclusive(q.Rotate(corner) + o, a.mMin, a.mMax))
            return false;
    return true;
}

bool BoxesIntersect(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb) {
    if ((ta.mTrans - tb.mTrans).Length() >= Reach(a) + Reach(b))
        return false; // the spheres around the boxes' origins are apart
    Vector3 axesA[3], axesB[3];
    WorldAxes(ta.mRot, axesA);
    WorldAxes(tb.mRot, axesB);
    const Vector3 T = tb.ToWorld(b.GetCenter()) - ta.ToWorld(a.GetCenter());
    const Vector3 halfA = (a.mMax - a.mMin) * 0.5f, halfB = (b.mMax - b.mMin) * 0.5f;
    const float extentA[3] = {halfA.x, halfA.y, halfA.z};
    const float extentB[3] = {halfB.x, halfB.y, halfB.z};
    const auto separates = [&](const Vector3& L) {
        float reach = 0.0f;
        for (int i = 0; i < 3; ++i)
            reach += extentA[i] * std::fabs(axesA[i].Dot(L)) + extentB[i] * std::fabs(axesB[i].Dot(L));
        return std::fabs(T.Dot(L)) > reach;
    };
    for (int i = 0; i < 3; ++i)
        if (separates(axesA[i]) || separates(axesB[i]))
            return false;
    // Parallel edges give a zero cross product, which never separates.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separates(axesA[i].Cross(axesB[j])))
                return false;
    return true;
}
