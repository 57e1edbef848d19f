// Quaternion: rotations (x, y, z vector part, w scalar part), interpolation, Euler angles and text forms.
#include "foundation/Quaternion.h"

#include <cmath>
#include <cstdio>

#include "foundation/ScalarMath.h"

const Quaternion Quaternion::Identity{0.0f, 0.0f, 0.0f, 1.0f};

namespace {

// Linear blend on the shorter arc, normalised.
Quaternion Blend(const Quaternion& a, const Quaternion& b, float s) {
    const float sign = a.Dot(b) >= 0.0f ? 1.0f : -1.0f;
    Quaternion r{sign * a.x + (b.x - sign * a.x) * s, sign * a.y + (b.y - sign * a.y) * s,
                 sign * a.z + (b.z - sign * a.z) * s, sign * a.w + (b.w - sign * a.w) * s};
    return r.Normalize();
}

bool AxesWithin(const Quaternion& a, const Quaternion& b, float limitDegrees) {
    const Vector3 axes[3] = {Vector3::Left, Vector3::Up, Vector3::Forward};
    for (const Vector3& axis : axes) {
        const float d = a.Rotate(axis).Dot(b.Rotate(axis));
        if (d < 1.0f) {
            // Rounding can push opposite axes just past -1; keep acos defined.
            const float angle = std::acos(d < -1.0f ? -1.0f : d) * kRadToDeg;
            if (angle > limitDegrees)
                return false;
        }
    }
    return true;
}

// The interpolation's angle and sines, as polynomials: the arc between two unit rotations lies within
// a quarter turn once the shorter way is taken, where these are as close as float arithmetic allows,
// without the library's range reduction and calls. Each polynomial is p(x) = x + x^3 P(x^2), P
// interpolating (f(x) - x) / x^3 at the Chebyshev nodes of its range of x^2 (relative error in exact
// arithmetic: arc sine below 1e-9, sine below 1.1e-10).
constexpr float kArcSineTerms[] = {0.166666663f,  0.0750009454f, 0.0445994015f,
                                   0.0311006628f, 0.0171492383f, 0.0336908473f}; // x in [0, 1/2]
constexpr float kSineTerms[] = {-0.166666667f, 0.00833333277f, -0.000198410866f, 2.75364635e-06f,
                                -2.40801902e-08f}; // x in [0, pi/2]
// Below this a cosine's angle comes from asin x directly, above it from the half angle.
constexpr float kHalfAngleFrom = 0.5f;

typedef float SineLanes __attribute__((vector_size(16)));

// asin x for x in [0, 1/2].
float ArcSineSmall(float x) {
    const float z = x * x;
    float p = kArcSineTerms[5];
    for (int i = 4; i >= 0; --i)
        p = p * z + kArcSineTerms[i];
    return x + x * z * p;
}

// acos d for d in [0, 1]: pi/2 - asin d up to 1/2, then 2 asin sqrt((1 - d) / 2), whose 1 - d is exact.
float ArcCosineOfDot(float d) {
    if (d <= kHalfAngleFrom)
        return kHalfPi - ArcSineSmall(d);
    return 2.0f * ArcSineSmall(std::sqrt((1.0f - d) * 0.5f));
}

// sin of each lane, every lane within [0, pi/2].
SineLanes SinesOfQuarterTurns(const SineLanes& x) {
    const SineLanes z = x * x;
    SineLanes p = SineLanes{} + kSineTerms[4];
    for (int i = 3; i >= 0; --i)
        p = p * z + kSineTerms[i];
    return x + x * z * p;
}

} // namespace

float Quaternion::Length() const {
    return std::sqrt(LengthSquared());
}

Quaternion& Quaternion::Normalize() {
    const float s = LengthSquared();
    if (s - 1e-20f >= 0.0f) {
        const float k = 1.0f / std::sqrt(s);
        x *= k;
        y *= k;
        z *= k;
        w *= k;
    } else {
        x = y = z = 0.0f;
        w = 1.0f;
    }
    return *this;
}

Quaternion& Slerp(Quaternion& out, const Quaternion& from, const Quaternion& toIn, float t) {
    Quaternion to = toIn;
    float d = from.Dot(to);
    if (d < 0.0f) {
        to = -to;
        d = -d;
    }
    float k0 = 1.0f - t;
    float k1 = t;
    if (1.0f - d > 1e-6f) {
        if (t >= 0.0f && t <= 1.0f) {
            // The three angles lie within [0, pi/2]: the sines of all three in one pass. At t = 0 and
            // t = 1 one angle is 0 and the other the whole arc, so the weights are exactly 1 and 0.
            const float theta = ArcCosineOfDot(d);
            const SineLanes s = SinesOfQuarterTurns(SineLanes{theta, (1.0f - t) * theta, t * theta, theta});
            k0 = s[1] / s[0];
            k1 = s[2] / s[0];
        } else {
            // Extrapolating (or a NaN t) takes angles past a quarter turn: the library's functions.
            const float theta = std::acos(d);
            const float s = std::sin(theta);
            k0 = std::sin((1.0f - t) * theta) / s;
            k1 = std::sin(t * theta) / s;
        }
    }
    out = {k0 * from.x + k1 * to.x, k0 * from.y + k1 * to.y, k0 * from.z + k1 * to.z,
           k0 * from.w + k1 * to.w};
    return out;
}

Quaternion& Quaternion::Slerp(const Quaternion& other, float t, Quaternion& out) const {
    return ::Slerp(out, *this, other, t);
}

void Quaternion::SetEuler(float a, float b, float c) {
    const float s1 = std::sin(a * 0.5f), c1 = std::cos(a * 0.5f);
    const float s2 = std::sin(b * 0.5f), c2 = std::cos(b * 0.5f);
    const float s3 = std::sin(c * 0.5f), c3 = std::cos(c * 0.5f);
    x = s1 * c2 * c3 - c1 * s2 * s3;
    y = c1 * s2 * c3 + s1 * c2 * s3;
    z = c1 * c2 * s3 - s1 * s2 * c3;
    w = c1 * c2 * c3 + s1 * s2 * s3;
    Normalize();
}

void Quaternion::GetEuler(float& xAngle, float& yAngle, float& zAngle) const {
    const float test = x * y + z * w;
    if (test > 0.499f) {
        xAngle = 0.0f;
        yAngle = 2.0f * std::atan2(x, w);
        zAngle = kHalfPi;
    } else if (test < -0.499f) {
        xAngle = 0.0f;
        yAngle = -2.0f * std::atan2(x, w);
        zAngle = -kHalfPi;
    } else {
        xAngle = std::atan2(2.0f * x * w - 2.0f * y * z, 1.0f - 2.0f * x * x - 2.0f * z * z);
        yAngle = std::atan2(2.0f * y * w - 2.0f * x * z, 1.0f - 2.0f * y * y - 2.0f * z * z);
        zAngle = std::asin(2.0f * test);
    }
}

Quaternion Quaternion::FromAxes(const Vector3& a, const Vector3& b, const Vector3& c) {
    // The rotation matrix has the axes as its columns; the quaternion comes from its largest diagonal
    // term, so that the square root never takes a small number.
    const float trace = a.x + b.y + c.z;
    Quaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(b.z - c.y) / s, (c.x - a.z) / s, (a.y - b.x) / s, 0.25f * s};
    } else if (a.x > b.y && a.x > c.z) {
        const float s = std::sqrt(1.0f + a.x - b.y - c.z) * 2.0f;
        q = {0.25f * s, (b.x + a.y) / s, (c.x + a.z) / s, (b.z - c.y) / s};
    } else if (b.y > c.z) {
        const float s = std::sqrt(1.0f + b.y - a.x - c.z) * 2.0f;
        q = {(b.x + a.y) / s, 0.25f * s, (c.y + b.z) / s, (c.x - a.z) / s};
    } else {
        const float s = std::sqrt(1.0f + c.z - a.x - b.y) * 2.0f;
        q = {(c.x + a.z) / s, (c.y + b.z) / s, 0.25f * s, (a.y - b.x) / s};
    }
    q.Normalize();
    return q;
}

void Quaternion::SetDirection(const Vector3& d) {
    const float len = d.Length();
    if (len >= 0.999999f && len <= 1.000001f)
        SetEuler(-std::asin(d.y), std::atan2(d.x, d.z), 0.0f);
}

void Quaternion::GetAxisAngle(Vector3& axis, float& angle) const {
    angle = 2.0f * std::acos(w);
    if ((angle > -1e-6f && angle < 1e-6f) || (angle > 6.2831845f && angle < 6.2831864f)) {
        axis = Vector3::Right;
        return;
    }
    axis = Vector3{x, y, z} / std::sin(angle * 0.5f);
    axis.Normalize();
}

Quaternion& Quaternion::SetRotationVector(const Vector3& v) {
    const float theta = v.Length();
    w = std::cos(theta * 0.5f);
    const float s =
        theta < 0.06499675f ? 0.5f - theta * theta * 0.020833334f : std::sin(theta * 0.5f) / theta;
    x = s * v.x;
    y = s * v.y;
    z = s * v.z;
    return *this;
}

Vector3& Quaternion::GetRotationVector(Vector3& out) const {
    out = {x, y, z};
    const double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    if (len < 0.001) {
        out = {0.0f, 0.0f, 0.0f};
        return out;
    }
    const float cw = w < -1.0f ? -1.0f : (w > 1.0f ? 1.0f : w);
    out *= float(2.0 * std::acos(double(cw)) / len);
    return out;
}

bool Quaternion::IsUnit() const {
    const float len = Length();
    return len >= 0.95f && len <= 1.05f;
}

bool Quaternion::IsClose(const Quaternion& other) const {
    return AxesWithin(*this, other, 89.0f);
}

bool Quaternion::IsCloseWithin(const Quaternion& other, float tolerance) const {
    return AxesWithin(*this, other, 0.015f * tolerance);
}

Quaternion& Quaternion::CatmullRom(const Quaternion& p0, const Quaternion& p1, const Quaternion& p2,
                                   const Quaternion& p3, float t, Quaternion& out) {
    if (!(t > 0.0f))
        t = 0.0f; // NaN included
    else if (t > 1.0f)
        t = 1.0f;
    const Quaternion a1 = Blend(p0, p1, t + 1.0f);
    const Quaternion a2 = Blend(p1, p2, t);
    const Quaternion a3 = Blend(p2, p3, t - 1.0f);
    const Quaternion b1 = Blend(a1, a2, (t + 1.0f) * 0.5f);
    const Quaternion b2 = Blend(a2, a3, t * 0.5f);
    out = Blend(b1, b2, t);
    return out;
}

std::string Quaternion::ToString() const {
    char buf[256];
    std::snprintf(buf, sizeof(buf), "%f,%f,%f,%f", double(x), double(y), double(z), double(w));
    return buf;
}

Quaternion Quaternion::FromString(std::string_view text) {
    float v[4];
    ParseCommaSeparatedFloats(text, v, 4);
    return {v[0], v[1], v[2], v[3]};
}
