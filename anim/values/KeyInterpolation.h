// The per-type rules of sampling keyed values: KeyLerp<T> (the two-key blend, also used with 2.0 to
// extrapolate a missing neighbour), the four-point segment of each type, the value of an empty track,
// the scaling of an additive result by the incoming contribution, and how a sampled value is stored.
#pragma once
#include <cstdint>

#include "anim/AnimOrChore.h"
#include "anim/compressed/StreamSplines.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/DiscreteValueTypes.h"
#include "foundation/Color.h"
#include "foundation/Polar.h"
#include "foundation/QuaternionSlerp.h"
#include "foundation/ScalarMath.h"
#include "foundation/String.h"
#include "object/Handle.h"

// An additive result is scaled only below this contribution (the float 0x3F7FFF58).
inline constexpr float kAdditiveFullContribution = 0.99999f;

// ---- KeyLerp: a + (b - a) t for numbers, a switch at t = 0.5 for discrete values ----

inline float KeyLerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// a + the truncation toward zero of t x (b - a), the difference taken as a float. Sums past the int range
// wrap as the processor's do; a step no int holds gives the processor's indefinite integer.
inline int32_t KeyLerp(int32_t a, int32_t b, float t) {
    const float step = t * float(int64_t(b) - int64_t(a));
    return int32_t(uint32_t(a) + uint32_t(TruncateToInt32(step)));
}
inline bool KeyLerp(bool a, bool b, float t) {
    return t >= 0.5f ? b : a;
}
inline Vector3 KeyLerp(const Vector3& a, const Vector3& b, float t) {
    return {KeyLerp(a.x, b.x, t), KeyLerp(a.y, b.y, t), KeyLerp(a.z, b.z, t)};
}
inline Color KeyLerp(const Color& a, const Color& b, float t) {
    return {KeyLerp(a.r, b.r, t), KeyLerp(a.g, b.g, t), KeyLerp(a.b, b.b, t), KeyLerp(a.a, b.a, t)};
}
// Angles blend as plain numbers: no wrapping.
inline Polar KeyLerp(const Polar& a, const Polar& b, float t) {
    return {KeyLerp(a.mR, b.mR, t), KeyLerp(a.mTheta, b.mTheta, t), KeyLerp(a.mPhi, b.mPhi, t)};
}
// Slerp, not renormalised.
inline Quaternion KeyLerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpedRotation(a, b, t);
}
inline Transform KeyLerp(const Transform& a, const Transform& b, float t) {
    return Transform(KeyLerp(a.mRot, b.mRot, t), KeyLerp(a.mTrans, b.mTrans, t));
}
inline const String& KeyLerp(const String& a, const String& b, float t) {
    return t < 0.5f ? a : b;
}
inline const ScriptEnum& KeyLerp(const ScriptEnum& a, const ScriptEnum& b, float t) {
    return t < 0.5f ? a : b;
}
// The whole value: both halves and the lock state.
inline const AnimOrChore& KeyLerp(const AnimOrChore& a, const AnimOrChore& b, float t) {
    return t < 0.5f ? a : b;
}
// A mouth shape is not blended: the lower key holds through its segment.
inline const PhonemeKey& KeyLerp(const PhonemeKey& a, const PhonemeKey&, float) {
    return a;
}
// A handle switches to the upper key at the start of the segment: t is not read.
template <class T> const Handle<T>& KeyLerp(const Handle<T>&, const Handle<T>& b, float) {
    return b;
}

// ---- Segments: built from four control values P0..P3, running from P1 (t = 0) to P2 (t = 1) ----

class FloatSpline {
public:
    FloatSpline(float p0, float p1, float p2, float p3) { mCubic.Set(p0, p1, p2, p3); }
    float Evaluate(float t) const { return mCubic.At(ClampSegmentParameter(t)); }

private:
    CatmullRomCubic mCubic;
};

// Coefficients kept as integers (each weighted sum computed in float, truncated toward zero); the cubic
// runs in float over them and is truncated toward zero.
class IntSpline {
public:
    IntSpline(int32_t p0, int32_t p1, int32_t p2, int32_t p3);
    int32_t Evaluate(float t) const;

private:
    int32_t mA;
    int32_t mB;
    int32_t mC;
    int32_t mD;
};

class ColorSpline {
public:
    ColorSpline(const Color& p0, const Color& p1, const Color& p2, const Color& p3);
    Color Evaluate(float t) const;

private:
    CatmullRomCubic mR, mG, mB, mA;
};

// Per member, no angle wrapping.
class PolarSpline {
public:
    PolarSpline(const Polar& p0, const Polar& p1, const Polar& p2, const Polar& p3);
    Polar Evaluate(float t) const;

private:
    CatmullRomCubic mR, mTheta, mPhi;
};

// The four rotations of a TransformSpline.
class QuaternionSpline {
public:
    QuaternionSpline(const Quaternion& p0, const Quaternion& p1, const Quaternion& p2, const Quaternion& p3) {
        mSpline.SetRotations(p0, p1, p2, p3);
    }
    Quaternion Evaluate(float t) const { return mSpline.EvaluateRotation(t); }

private:
    TransformSpline mSpline;
};

class TransformKeySpline {
public:
    TransformKeySpline(const Transform& p0, const Transform& p1, const Transform& p2, const Transform& p3) {
        mSpline.Set(p0, p1, p2, p3);
    }
    Transform Evaluate(float t) const { return mSpline.Evaluate(t); }

private:
    TransformSpline mSpline;
};

// The Catmull-Rom coefficients of the four flags (as 0.0 and 1.0), each kept as a bool; true where the
// cubic over those 0/1 coefficients is not 0.
class BoolSpline {
public:
    BoolSpline(bool p0, bool p1, bool p2, bool p3);
    bool Evaluate(float t) const;

private:
    bool mC3;
    bool mC2;
    bool mC1;
    bool mC0;
};

// Discrete values: P1 below t = 0.5, P2 from there on (t not clamped).
template <class T> class SwitchSpline {
public:
    SwitchSpline(const T&, const T& p1, const T& p2, const T&) : mpP1(&p1), mpP2(&p2) {}
    const T& Evaluate(float t) const { return t < 0.5f ? *mpP1 : *mpP2; }

private:
    // The keys themselves: a segment lives only while its value samples.
    const T* mpP1;
    const T* mpP2;
};
using StringSpline = SwitchSpline<String>;
using ScriptEnumSpline = SwitchSpline<ScriptEnum>;
using AnimOrChoreSpline = SwitchSpline<AnimOrChore>;

// Weighted sums of phoneme keys are no keys at all: a segment between keys that are not both knots (nor
// a stepped lower key) shows the default mouth shape.
class PhonemeKeySpline {
public:
    PhonemeKeySpline(const PhonemeKey&, const PhonemeKey&, const PhonemeKey&, const PhonemeKey&) {}
    PhonemeKey Evaluate(float) const { return PhonemeKey(); }
};

// A handle segment answers P3 whatever t is.
template <class T> class HandleSpline {
public:
    HandleSpline(const Handle<T>&, const Handle<T>&, const Handle<T>&, const Handle<T>& p3) : mP3(p3) {}
    const Handle<T>& Evaluate(float) const { return mP3; }

private:
    Handle<T> mP3;
};

// ---- Per-type rules ----

// Spline: the segment type. Empty(): the value of a track without keys (ComputedValue's fresh value: all
// zero, rotations included). ScaleAdditive(v, c): an additive result below full contribution (numbers and
// vectors times c, rotations slerped from the identity by c; the other types unscaled). FinishSegment:
// what a four-point result still needs (rotations are normalised).
template <class T> struct KeySampleRules;
// What every type has unless its rules say otherwise: no additive scaling, nothing after a segment.
struct KeySampleDefaults {
    template <class V> static void ScaleAdditive(V&, float) {}
    template <class V> static void FinishSegment(V&) {}
};
template <> struct KeySampleRules<float> : KeySampleDefaults {
    using Spline = FloatSpline;
    static float Empty() { return 0.0f; }
    static void ScaleAdditive(float& v, float c) { v *= c; }
};
template <> struct KeySampleRules<int32_t> : KeySampleDefaults {
    using Spline = IntSpline;
    static int32_t Empty() { return 0; }
};
template <> struct KeySampleRules<bool> : KeySampleDefaults {
    using Spline = BoolSpline;
    static bool Empty() { return false; }
};
template <> struct KeySampleRules<Vector3> : KeySampleDefaults {
    using Spline = Vector3Spline;
    static Vector3 Empty() { return Vector3(); }
    static void ScaleAdditive(Vector3& v, float c) { v = v * c; }
};
template <> struct KeySampleRules<Color> : KeySampleDefaults {
    using Spline = ColorSpline;
    static Color Empty() { return computed_value::FreshValue<Color>(); }
};
template <> struct KeySampleRules<Polar> : KeySampleDefaults {
    using Spline = PolarSpline;
    static Polar Empty() { return computed_value::FreshValue<Polar>(); }
};
template <> struct KeySampleRules<Quaternion> : KeySampleDefaults {
    using Spline = QuaternionSpline;
    static Quaternion Empty() { return computed_value::FreshValue<Quaternion>(); }
    static void ScaleAdditive(Quaternion& v, float c) { Slerp(v, Quaternion::Identity, v, c); }
    static void FinishSegment(Quaternion& v) { v.Normalize(); }
};
template <> struct KeySampleRules<Transform> : KeySampleDefaults {
    using Spline = TransformKeySpline;
    static Transform Empty() { return computed_value::FreshValue<Transform>(); }
    static void ScaleAdditive(Transform& v, float c) {
        KeySampleRules<Quaternion>::ScaleAdditive(v.mRot, c);
        v.mTrans = v.mTrans * c;
    }
    static void FinishSegment(Transform& v) { v.mRot.Normalize(); }
};
template <> struct KeySampleRules<String> : KeySampleDefaults {
    using Spline = StringSpline;
    static String Empty() { return String(); }
};
template <> struct KeySampleRules<ScriptEnum> : KeySampleDefaults {
    using Spline = ScriptEnumSpline;
    static ScriptEnum Empty() { return ScriptEnum(); }
};
template <> struct KeySampleRules<PhonemeKey> : KeySampleDefaults {
    using Spline = PhonemeKeySpline;
    static PhonemeKey Empty() { return PhonemeKey(); }
};
template <> struct KeySampleRules<AnimOrChore> : KeySampleDefaults {
    using Spline = AnimOrChoreSpline;
    static AnimOrChore Empty() { return AnimOrChore(); }
};
template <class T> struct KeySampleRules<Handle<T>> : KeySampleDefaults {
    using Spline = HandleSpline<T>;
    static Handle<T> Empty() { return Handle<T>(); }
};

// Writes a sampled value: into mValue with the incoming contribution, or, for an additive value, into
// mAdditiveValue (scaled below full contribution) with contribution 0. The other value field is left
// as it was; a transform's two contributions receive the same number.
template <class T>
[[gnu::always_inline]] inline void StoreSampledValue(ComputedValue<T>& record, const T& v, bool additive,
                                                     float c) {
    float contribution = 0.0f;
    if (additive) {
        record.mAdditiveValue = v;
        if (c < kAdditiveFullContribution)
            KeySampleRules<T>::ScaleAdditive(record.mAdditiveValue, c);
    } else {
        record.mValue = v;
        contribution = c;
    }
    if constexpr (requires { record.mRotationContribution; }) {
        record.mTranslationContribution = contribution;
        record.mRotationContribution = contribution;
    } else {
        record.mContribution = contribution;
    }
}

// A track without keys: T's empty value with contribution 0; an additive one is scaled as by a
// contribution of 0, which turns the empty rotation into the identity.
template <class T> void StoreEmptyValue(ComputedValue<T>& record, bool additive) {
    StoreSampledValue(record, KeySampleRules<T>::Empty(), additive, 0.0f);
}
