// Quaternion: rotations (x, y, z vector part, w scalar part), interpolation, Euler angles and text forms.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Vector.h"

// The Hamilton product a * o (o applied first) and v turned by the rotation q, for any quaternion type
// with x, y, z, w members and vector type with x, y, z (Quaternion and Vector3, or four of each side by
// side in QuaternionLanes.h): one formula, so that every form computes the same products and sums in the
// same order and gives the same bits.
template <class Q> inline Q QuaternionProduct(const Q& a, const Q& o) {
    return {a.w * o.x + a.x * o.w + a.y * o.z - a.z * o.y, a.w * o.y - a.x * o.z + a.y * o.w + a.z * o.x,
            a.w * o.z + a.x * o.y - a.y * o.x + a.z * o.w, a.w * o.w - a.x * o.x - a.y * o.y - a.z * o.z};
}
template <class V, class Q> inline V QuaternionRotate(const Q& q, const V& v) {
    const V u{q.x, q.y, q.z};
    const V t = CrossProduct(u, v) * 2.0f;
    return v + t * q.w + CrossProduct(u, t);
}

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    Quaternion() = default;
    constexpr Quaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    static const Quaternion Identity;

    bool operator==(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    // Hamilton product: o is applied first. Inline, like RotateVector: both sit in the inner loops of
    // posing and skinning.
    Quaternion operator*(const Quaternion& o) const { return QuaternionProduct(*this, o); }
    Quaternion operator-() const { return {-x, -y, -z, -w}; }
    float Dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const;
    // Unit length when the squared length minus 1e-20 is not negative; else becomes (0, 0, 0, 1).
    Quaternion& Normalize();
    Quaternion Conjugate() const { return {-x, -y, -z, w}; }

    // Spherical interpolation from this towards `other`; t is not clamped, the result not normalised.
    Quaternion& Slerp(const Quaternion& other, float t, Quaternion& out) const;
    static Vector3& RotateVector(Vector3& out, const Vector3& v, const Quaternion& q) {
        out = QuaternionRotate(q, v);
        return out;
    }
    Vector3 Rotate(const Vector3& v) const {
        Vector3 out;
        return RotateVector(out, v, *this);
    }

    // Rz(c) * Ry(b) * Rx(a): x first, then y, then z (radians).
    void SetEuler(float xAngle, float yAngle, float zAngle);
    // Angles of q = Ry(y) * Rz(z) * Rx(x): not the inverse of SetEuler in general.
    void GetEuler(float& xAngle, float& yAngle, float& zAngle) const;
    // The rotation that turns +x, +y and +z onto the given axes (orthonormal and right-handed).
    static Quaternion FromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis);
    // Yaw and pitch turning +z onto `direction`; a direction not of unit length leaves this unchanged.
    void SetDirection(const Vector3& direction);
    void GetAxisAngle(Vector3& axis, float& angle) const;
    Quaternion& SetRotationVector(const Vector3& v);
    Vector3& GetRotationVector(Vector3& out) const;
    bool IsUnit() const;
    bool IsClose(const Quaternion& other) const;
    bool IsCloseWithin(const Quaternion& other, float tolerance) const;

    // Uniform Catmull-Rom through four consecutive keys, the segment running from p1 to p2.
    static Quaternion& CatmullRom(const Quaternion& p0, const Quaternion& p1, const Quaternion& p2,
                                  const Quaternion& p3, float t, Quaternion& out);

    // Equal only when all four components are exactly equal.
    bool IsEquivalent(const Quaternion& o) const { return *this == o; }
    std::string ToString() const; // "%f,%f,%f,%f"
    static Quaternion FromString(std::string_view text);

    // A unit rotation in 32 bits: the signs of x, y, z, an 11-bit code of w and an 18-bit index of the
    // axis direction. Stored in files. Normalises this in place; w < 0 encodes the negation.
    uint32_t Pack32();
    Quaternion& Unpack32(uint32_t word);
    // 64 bits (a 12-bit code of w, a 32-bit direction index); keeps all four signs; this is unchanged.
    uint64_t Pack64() const;
    Quaternion& Unpack64(uint64_t word);
};

// The free form of Quaternion::Slerp.
Quaternion& Slerp(Quaternion& out, const Quaternion& from, const Quaternion& to, float t);
