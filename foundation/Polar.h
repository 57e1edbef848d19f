// Polar: a length with a heading about the up axis and a pitch (radians), and its Vector3 conversions.
#pragma once
#include <string>
#include <string_view>

struct Vector3;

struct Polar {
    float mR = 1.0f;
    float mTheta = 0.0f; // heading about +y, 0 along +z
    float mPhi = 0.0f;   // pitch

    Polar() = default;
    constexpr Polar(float r, float theta, float phi) : mR(r), mTheta(theta), mPhi(phi) {}

    // Stores the pitch as -asin(y/r), so ToVector3 of the result mirrors y: each direction has its
    // own callers. A (near) zero vector gives (1, 0, 0).
    Polar& FromVector3(const Vector3& v);
    // (mR cos(phi) sin(theta), mR sin(phi), mR cos(phi) cos(theta)), through two axis rotations.
    Vector3& ToVector3(Vector3& out) const;

    // Equal when each component lies within 1e-6 of the other's (inclusive).
    bool IsEquivalent(const Polar& o) const;
    std::string ToString() const; // "%f,%f,%f" of mR, mTheta, mPhi
    static Polar FromString(std::string_view text);
};
