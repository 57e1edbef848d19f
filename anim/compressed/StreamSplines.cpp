// The cubic segments shared by keyed values and compressed key streams.
#include "anim/compressed/StreamSplines.h"

void Vector3Spline::Set(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    CatmullRomCubic x, y, z;
    x.Set(p0.x, p1.x, p2.x, p3.x);
    y.Set(p0.y, p1.y, p2.y, p3.y);
    z.Set(p0.z, p1.z, p2.z, p3.z);
    mA = {x.a, y.a, z.a};
    mB = {x.b, y.b, z.b};
    mC = {x.c, y.c, z.c};
    mD = {x.d, y.d, z.d};
}

Vector3 Vector3Spline::Evaluate(float t) const {
    // Clamped once for all three axes, because At expects a clamped parameter.
    t = ClampSegmentParameter(t);
    const CatmullRomCubic x{mA.x, mB.x, mC.x, mD.x};
    const CatmullRomCubic y{mA.y, mB.y, mC.y, mD.y};
    const CatmullRomCubic z{mA.z, mB.z, mC.z, mD.z};
    return {x.At(t), y.At(t), z.At(t)};
}

// Leaves mTranslation untouched, so a spline set up this way is meant for EvaluateRotation.
void TransformSpline::SetRotations(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2,
                                   const Quaternion& q3) {
    mQ[0] = q0;
    mQ[1] = q1;
    mQ[2] = q2;
    mQ[3] = q3;
}

void TransformSpline::Set(const Transform& x0, const Transform& x1, const Transform& x2,
                          const Transform& x3) {
    SetRotations(x0.mRot, x1.mRot, x2.mRot, x3.mRot);
    mTranslation.Set(x0.mTrans, x1.mTrans, x2.mTrans, x3.mTrans);
}

Transform TransformSpline::Evaluate(float t) const {
    return Transform(EvaluateRotation(t), mTranslation.Evaluate(t));
}

Quaternion TransformSpline::EvaluateRotation(float t) const {
    Quaternion out;
    return Quaternion::CatmullRom(mQ[0], mQ[1], mQ[2], mQ[3], t, out);
}
