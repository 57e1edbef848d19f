// Sphere: merging, containment and the cone test.
#include "foundation/Sphere.h"

#include <cmath>

namespace {

// Containment allows the container's radius this relative slack, so a sphere contains itself.
constexpr float kContainSlack = 1.0001f;
// Below this squared length the off-axis part counts as length 1 (the normalisation guard).
constexpr float kTinySquared = 1e-20f;

} // namespace

void Sphere::Merge(const Sphere& other) {
    if (mRadius == 0.0f) {
        *this = other;
        return;
    }
    const float l = (other.mCenter - mCenter).Length();
    if (other.mRadius * kContainSlack >= l + mRadius) {
        *this = other; // other encloses this
        return;
    }
    if (other.mRadius == 0.0f || mRadius * kContainSlack >= l + other.mRadius)
        return; // this encloses other, or other is empty
    // With equal centres one of two spheres of non-negative radius encloses the other; negative radii
    // (damaged data) get here with l = 0, and the centre stays rather than moving by 0/0.
    const float moved = l > 0.0f ? (other.mRadius + l - mRadius) * 0.5f / l : 0.0f;
    mRadius = (l + mRadius + other.mRadius) * 0.5f;
    mCenter += (other.mCenter - mCenter) * moved;
}

bool Sphere::Contains(const Sphere& other) const {
    if (other.mRadius == 0.0f)
        return true;
    return mRadius * kContainSlack >= (other.mCenter - mCenter).Length() + other.mRadius;
}

bool Sphere::IntersectsCone(const Vector3& apex, const Vector3& axis, float height, float cosine) const {
    const Vector3 D = mCenter - apex;
    const float d = D.LengthSquared();
    const float r = mRadius;
    if (d > (r + height) * (r + height))
        return false;
    if (d < r * r)
        return true; // the apex is inside the sphere
    const float h = axis.Dot(D);
    if (-r > h)
        return false;               // behind the apex
    const Vector3 P = D - axis * h; // the part of D off the axis
    const float pl = P.LengthSquared();
    const float t = pl - kTinySquared >= 0.0f ? std::sqrt(pl) : 1.0f;
    const float s = std::sqrt(1.0f - cosine * cosine);
    if (t <= (s / cosine) * h)
        return true; // centre inside the infinite cone
    // The cone's surface line towards the centre, and the point of it nearest the centre.
    const Vector3 e = axis * cosine + (P / t) * s;
    float v = D.Dot(e);
    v = v < 0.0f ? 0.0f : (v > height ? height : v);
    return r * r > (D - e * v).LengthSquared();
}
