// The cubic segments that keyed values and compressed key streams share: the Catmull-Rom coefficient
// rule, Vector3Spline (positions) and TransformSpline (four rotations and a Vector3Spline).
#pragma once
#include "foundation/Transform.h"

// A segment's parameter clamped into [0, 1]: zero or below gives 0, anything not at most 1 (NaN too)
// gives 1, so that no segment answers outside its two middle points.
inline float ClampSegmentParameter(float t) {
    return t <= 0.0f ? 0.0f : (t <= 1.0f ? t : 1.0f);
}

// One component of the uniform Catmull-Rom segment from p1 (t = 0) to p2 (t = 1). The sums run left to
// right exactly as written (the library is built without contraction), so results are bit-stable.
struct CatmullRomCubic {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    void Set(float p0, float p1, float p2, float p3) {
        a = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
        b = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        c = -0.5f * p0 + 0.5f * p2;
        d = p1;
    }
    // t already clamped.
    float At(float t) const { return ((a * t + b) * t + c) * t + d; }
};

// Four Vector3 coefficients a, b, c, d; value(t) = ((a t + b) t + c) t + d with t clamped.
class Vector3Spline {
public:
    Vector3Spline() = default;
    Vector3Spline(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
        Set(p0, p1, p2, p3);
    }
    void Set(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3);
    Vector3 Evaluate(float t) const;

    Vector3 mA;
    Vector3 mB;
    Vector3 mC;
    Vector3 mD;
};

// Four control rotations Q0..Q3 and the spline of four translations. Users that interpolate rotations
// only set the rotations.
class TransformSpline {
public:
    TransformSpline() = default;
    void SetRotations(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3);
    void Set(const Transform& x0, const Transform& x1, const Transform& x2, const Transform& x3);
    // Rotation by EvaluateRotation, translation by the Vector3Spline, both at t clamped.
    Transform Evaluate(float t) const;
    // The rotation between Q1 (t = 0) and Q2 (t = 1) by three levels of normalised blends on the shorter
    // arc (Quaternion::CatmullRom); a unit quaternion, the identity where a blend collapses.
    Quaternion EvaluateRotation(float t) const;

    Quaternion mQ[4];
    Vector3Spline mTranslation;
};
