// Transform: a rotation followed by a translation; a local point v maps to mRot(v) + mTrans.
#pragma once
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"

struct Transform {
    Quaternion mRot;
    Vector3 mTrans;

    Transform() = default;
    constexpr Transform(const Quaternion& rot, const Vector3& trans) : mRot(rot), mTrans(trans) {}

    Vector3 ToWorld(const Vector3& local) const { return mRot.Rotate(local) + mTrans; }
    // The inverse mapping: subtract the translation, then rotate by the conjugate.
    Vector3 ToLocal(const Vector3& world) const { return mRot.Conjugate().Rotate(world - mTrans); }
};
