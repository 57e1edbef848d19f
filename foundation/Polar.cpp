// Polar: a length with a heading about the up axis and a pitch (radians), and its Vector3 conversions.
#include "foundation/Polar.h"

#include <cmath>
#include <cstdio>

#include "foundation/Quaternion.h"
#include "foundation/Vector.h"

namespace {

constexpr float kEquivalence = 1e-6f;

// The rotation by `angle` about a unit axis, normalised by the quaternion convention.
Quaternion AxisRotation(const Vector3& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    Quaternion q{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
    return q.Normalize();
}

bool Within(float a, float b) {
    return std::fabs(a - b) <= kEquivalence;
}

} // namespace

Polar& Polar::FromVector3(const Vector3& v) {
    const float s = v.LengthSquared();
    const float r = s - 1e-20f >= 0.0f ? std::sqrt(s) : 1.0f;
    mR = r;
    mTheta = float(std::atan2(double(v.x / r), double(v.z / r)));
    // Rounding can put |y|/r a hair above 1, where asin has no answer.
    const float sine = v.y / r;
    mPhi = -std::asin(sine > 1.0f ? 1.0f : (sine < -1.0f ? -1.0f : sine));
    return *this;
}

Vector3& Polar::ToVector3(Vector3& out) const {
    Vector3 pitched;
    Quaternion::RotateVector(pitched, Vector3(0.0f, 0.0f, mR), AxisRotation(Vector3::Left, mPhi));
    return Quaternion::RotateVector(out, pitched, AxisRotation(Vector3::Up, mTheta));
}

bool Polar::IsEquivalent(const Polar& o) const {
    return Within(mR, o.mR) && Within(mTheta, o.mTheta) && Within(mPhi, o.mPhi);
}

std::string Polar::ToString() const {
    char buf[256];
    std::snprintf(buf, sizeof(buf), "%f,%f,%f", double(mR), double(mTheta), double(mPhi));
    return buf;
}

Polar Polar::FromString(std::string_view text) {
    float v[3];
    ParseCommaSeparatedFloats(text, v, 3);
    return {v[0], v[1], v[2]};
}
