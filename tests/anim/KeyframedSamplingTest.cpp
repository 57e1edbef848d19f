// Sampling keyframed values: outside the keys, between two knots, after a stepped key, the four-point
// segments of every tangent mode, one key, no keys, additive results scaled by the contribution, and the
// discrete types (bool, String, ScriptEnum, AnimOrChore, PhonemeKey, handles) switching or holding where
// their rules say.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "anim/values/KeyframedValue.h"
#include "anim/values/KeyInterpolation.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"

namespace {

// Two keys at times 0 and 1 with the given modes (set after AddSample, which resolves only mode 0).
template <class T>
void KfTwoKeys(KeyframedValue<T>& value, const T& a, const T& b, int32_t modeA, int32_t modeB) {
    value.AddSample(0.0f, a, modeA);
    value.AddSample(1.0f, b, modeB);
    value.mSamples[0].mTangentMode = modeA;
    value.mSamples[1].mTangentMode = modeB;
}

template <class T>
ComputedValue<T> KfSample(KeyframedValue<T>& value, float time, float contribution = 1.0f) {
    ComputedValue<T> record;
    value.ComputeValue(&record, nullptr, time, &contribution);
    return record;
}

} // namespace

// float keys 0 at time 0 and 10 at time 1 under every pair of modes; a wrong neighbour rule, a missed
// stepped hold or an unclamped time shows as a different number.
TEST(KeyframedSampling, FloatModesAndTimes) {
    struct Case {
        int32_t lowerMode;
        int32_t upperMode;
        float time;
        float expect;
    };
    const Case cases[] = {
        {eTangentKnot, eTangentKnot, 0.25f, 2.5f},
        {eTangentFlat, eTangentFlat, 0.5f, 5.0f},
        {eTangentFlat, eTangentFlat, 0.25f, 1.5625f},
        {eTangentStepped, eTangentKnot, 0.75f, 0.0f},
        {eTangentStepped, eTangentFlat, 0.99f, 0.0f},
        // A stepped upper key is extrapolated like a knot: the straight line.
        {eTangentKnot, eTangentStepped, 0.25f, 2.5f},
        // Unknown never takes the straight short cut, but its extrapolated neighbours give the line.
        {eTangentUnknown, eTangentUnknown, 0.75f, 7.5f},
        {eTangentKnot, eTangentKnot, -1.0f, 0.0f},
        {eTangentKnot, eTangentKnot, 0.0f, 0.0f},
        {eTangentKnot, eTangentKnot, 1.0f, 10.0f},
        {eTangentFlat, eTangentFlat, 5.0f, 10.0f},
    };
    for (const Case& c : cases) {
        KeyframedValue<float> value;
        KfTwoKeys(value, 0.0f, 10.0f, c.lowerMode, c.upperMode);
        const ComputedValue<float> record = KfSample(value, c.time, 0.75f);
        EXPECT_EQ(record.mValue, c.expect) << c.lowerMode << "/" << c.upperMode << " at " << c.time;
        EXPECT_EQ(record.mContribution, 0.75f);
        EXPECT_EQ(record.mPassThrough, 1.0f);
    }
}

// Smooth keys take their real neighbours, and themselves at the ends: keys 0, 10, 30 at times 0, 1, 2.
TEST(KeyframedSampling, SmoothNeighbours) {
    KeyframedValue<float> value;
    value.AddSample(0.0f, 0.0f, eTangentSmooth);
    value.AddSample(1.0f, 10.0f, eTangentSmooth);
    value.AddSample(2.0f, 30.0f, eTangentSmooth);
    // First segment: P0 = P1 = 0, P3 = 30: a = 0, b = 5, c = 5.
    EXPECT_EQ(KfSample(value, 0.5f).mValue, 3.75f);
    // Second segment: P0 = 0, P3 = P2 = 30: a = -15, b = 20, c = 15, d = 10.
    EXPECT_EQ(KfSample(value, 1.5f).mValue, 20.625f);
}

// One key answers at every time; no keys answer the empty value with contribution 0.
TEST(KeyframedSampling, OneKeyAndNoKeys) {
    KeyframedValue<float> one;
    one.AddSample(2.0f, 7.0f, 0);
    for (const float time : {-5.0f, 2.0f, 9.0f})
        EXPECT_EQ(KfSample(one, time).mValue, 7.0f) << time;

    KeyframedValue<float> none;
    const ComputedValue<float> empty = KfSample(none, 1.0f, 0.5f);
    EXPECT_EQ(empty.mValue, 0.0f);
    EXPECT_EQ(empty.mContribution, 0.0f);
    // The contribution is written, not left as the caller prepared it.
    ComputedValue<float> prepared;
    prepared.mValue = 3.0f;
    prepared.mContribution = 0.75f;
    const float half = 0.5f;
    none.ComputeValue(&prepared, nullptr, 1.0f, &half);
    EXPECT_EQ(prepared.mValue, 0.0f);
    EXPECT_EQ(prepared.mContribution, 0.0f);

    KeyframedValue<Color> noColour;
    const ComputedValue<Color> colour = KfSample(noColour, 1.0f);
    EXPECT_EQ(colour.mValue, Color(0.0f, 0.0f, 0.0f, 0.0f));

    // The additive empty rotation is the identity; the plain one is all zero.
    KeyframedValue<Quaternion> noRotation;
    EXPECT_EQ(KfSample(noRotation, 1.0f).mValue, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
    noRotation.mFlags = eValueAdditive;
    const ComputedValue<Quaternion> additive = KfSample(noRotation, 1.0f, 0.5f);
    EXPECT_EQ(additive.mAdditiveValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(additive.mContribution, 0.0f);
}

// Integers truncate toward zero, in the blend and in the cubic.
TEST(KeyframedSampling, IntTruncatesTowardZero) {
    struct Case {
        int32_t upper;
        int32_t lowerMode;
        int32_t upperMode;
        float time;
        int32_t expect;
    };
    const Case cases[] = {
        {10, eTangentKnot, eTangentKnot, 0.25f, 2},
        {-10, eTangentKnot, eTangentKnot, 0.25f, -2},
        {3, eTangentKnot, eTangentKnot, 0.5f, 1},
        {-3, eTangentKnot, eTangentKnot, 0.5f, -1},
        // Flat/Flat 0 to 10: a = -20, b = 30; at 0.25 the cubic is 1.5625.
        {10, eTangentFlat, eTangentFlat, 0.25f, 1},
        {10, eTangentStepped, eTangentKnot, 0.9f, 0},
    };
    for (const Case& c : cases) {
        KeyframedValue<int32_t> value;
        KfTwoKeys<int32_t>(value, 0, c.upper, c.lowerMode, c.upperMode);
        EXPECT_EQ(KfSample(value, c.time).mValue, c.expect) << c.upper << " at " << c.time;
    }
}

// Vectors blend per component; polar angles do not wrap.
TEST(KeyframedSampling, VectorsAndPolar) {
    KeyframedValue<Vector3> vector;
    KfTwoKeys(vector, Vector3(0.0f, 0.0f, 0.0f), Vector3(4.0f, 8.0f, -4.0f), eTangentKnot, eTangentKnot);
    const Vector3 v = KfSample(vector, 0.25f).mValue;
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, -1.0f);
    // Flat ends: x follows 0 to 4 as 0 to 10 scaled: 1.5625 x 0.4.
    KeyframedValue<Vector3> flat;
    KfTwoKeys(flat, Vector3(), Vector3(10.0f, 0.0f, 0.0f), eTangentFlat, eTangentFlat);
    EXPECT_EQ(KfSample(flat, 0.25f).mValue.x, 1.5625f);

    KeyframedValue<Polar> polar;
    KfTwoKeys(polar, Polar(1.0f, 6.0f, 0.0f), Polar(1.0f, 0.0f, 0.0f), eTangentKnot, eTangentKnot);
    EXPECT_EQ(KfSample(polar, 0.5f).mValue.mTheta, 3.0f);
}

// Rotations: two knots slerp without renormalising; a four-point segment is normalised; a quarter turn
// about z sampled half way is an eighth turn.
TEST(KeyframedSampling, Rotations) {
    const float h = std::sqrt(0.5f);
    const Quaternion quarter(0.0f, 0.0f, h, h);
    for (const int32_t mode : {int32_t(eTangentKnot), int32_t(eTangentFlat), int32_t(eTangentSmooth)}) {
        KeyframedValue<Quaternion> value;
        KfTwoKeys(value, Quaternion::Identity, quarter, mode, mode);
        const Quaternion q = KfSample(value, 0.5f).mValue;
        EXPECT_NEAR(q.z, std::sin(0.3926991f), 1e-5f) << mode;
        EXPECT_NEAR(q.w, std::cos(0.3926991f), 1e-5f) << mode;
        EXPECT_NEAR(q.LengthSquared(), 1.0f, 1e-5f) << mode;
    }
    // A transform samples rotation and translation apart and reports both contributions.
    KeyframedValue<Transform> transform;
    KfTwoKeys(transform, Transform(), Transform(quarter, Vector3(2.0f, 0.0f, 0.0f)), eTangentFlat,
              eTangentFlat);
    const ComputedValue<Transform> record = KfSample(transform, 0.5f, 0.4f);
    EXPECT_EQ(record.mValue.mTrans.x, 1.0f);
    EXPECT_NEAR(record.mValue.mRot.z, std::sin(0.3926991f), 1e-5f);
    EXPECT_EQ(record.mTranslationContribution, 0.4f);
    EXPECT_EQ(record.mRotationContribution, 0.4f);
}

// Additive values fill the additive part, scaled only below 0.99999 and only for the types that scale;
// the plain part keeps what the caller put there.
TEST(KeyframedSampling, AdditiveContributions) {
    EXPECT_EQ(std::bit_cast<uint32_t>(kAdditiveFullContribution), 0x3F7FFF58u);
    struct Case {
        float contribution;
        float expect;
    };
    for (const Case& c : {Case{0.5f, 2.0f}, Case{0.999995f, 4.0f}, Case{0.0f, 0.0f}}) {
        KeyframedValue<float> value;
        value.AddSample(0.0f, 4.0f, 0);
        value.mFlags = eValueAdditive;
        ComputedValue<float> record;
        record.mValue = 9.0f;
        record.mContribution = 0.75f;
        value.ComputeValue(&record, nullptr, 0.0f, &c.contribution);
        EXPECT_EQ(record.mAdditiveValue, c.expect) << c.contribution;
        EXPECT_EQ(record.mValue, 9.0f);
        EXPECT_EQ(record.mContribution, 0.0f);
    }
    KeyframedValue<Vector3> vector;
    vector.AddSample(0.0f, Vector3(2.0f, 4.0f, 6.0f), 0);
    vector.mFlags = eValueAdditive;
    EXPECT_EQ(KfSample(vector, 0.0f, 0.5f).mAdditiveValue.z, 3.0f);
    // Colours, polar values and integers are not scaled.
    KeyframedValue<Color> colour;
    colour.AddSample(0.0f, Color(1.0f, 1.0f, 1.0f, 1.0f), 0);
    colour.mFlags = eValueAdditive;
    EXPECT_EQ(KfSample(colour, 0.0f, 0.5f).mAdditiveValue, Color(1.0f, 1.0f, 1.0f, 1.0f));
    KeyframedValue<int32_t> number;
    number.AddSample(0.0f, 8, 0);
    number.mFlags = eValueAdditive;
    EXPECT_EQ(KfSample(number, 0.0f, 0.5f).mAdditiveValue, 8);
    // A rotation is slerped from the identity: half of a quarter turn.
    const float h = std::sqrt(0.5f);
    KeyframedValue<Quaternion> rotation;
    rotation.AddSample(0.0f, Quaternion(0.0f, 0.0f, h, h), 0);
    rotation.mFlags = eValueAdditive;
    EXPECT_NEAR(KfSample(rotation, 0.0f, 0.5f).mAdditiveValue.z, std::sin(0.3926991f), 1e-6f);
}

// Keys 1e-4 or less apart hold the lower key over their segment; just above, the segment interpolates.
TEST(KeyframedSampling, NearlyEqualTimes) {
    KeyframedValue<float> close;
    KfTwoKeys(close, 0.0f, 10.0f, eTangentKnot, eTangentKnot);
    close.mSamples[1].mTime = 0.0001f;
    close.UpdateSampleData();
    EXPECT_EQ(KfSample(close, 0.00005f).mValue, 0.0f);

    KeyframedValue<float> apart;
    KfTwoKeys(apart, 0.0f, 10.0f, eTangentKnot, eTangentKnot);
    apart.mSamples[1].mTime = 0.0002f;
    apart.UpdateSampleData();
    EXPECT_NEAR(KfSample(apart, 0.0001f).mValue, 5.0f, 1e-3f);
}

// Flags switch at the middle between two knots and hold after a stepped key; a smooth segment from false
// to true is true as soon as it leaves the lower key.
TEST(KeyframedSampling, Bool) {
    struct Case {
        int32_t mode;
        float time;
        bool expect;
    };
    const Case cases[] = {
        {eTangentKnot, 0.49f, false},  {eTangentKnot, 0.5f, true},    {eTangentStepped, 0.9f, false},
        {eTangentSmooth, 0.0f, false}, {eTangentSmooth, 0.01f, true}, {eTangentFlat, 0.5f, true},
    };
    for (const Case& c : cases) {
        KeyframedValue<bool> value;
        KfTwoKeys(value, false, true, c.mode, c.mode);
        EXPECT_EQ(KfSample(value, c.time).mValue, c.expect) << c.mode << " at " << c.time;
    }
}

// Text switches to the upper key at t = 0.5 (a stepped lower key holds); every mode but stepped switches.
TEST(KeyframedSampling, String) {
    struct Case {
        int32_t mode;
        float time;
        const char* expect;
    };
    const Case cases[] = {
        {eTangentKnot, 0.4999f, "walk"}, {eTangentKnot, 0.5f, "run"},     {eTangentSmooth, 0.5f, "run"},
        {eTangentFlat, 0.25f, "walk"},   {eTangentStepped, 0.9f, "walk"}, {eTangentStepped, 1.0f, "run"},
    };
    for (const Case& c : cases) {
        KeyframedValue<String> value;
        KfTwoKeys(value, String("walk"), String("run"), c.mode, c.mode);
        EXPECT_EQ(KfSample(value, c.time).mValue, c.expect) << c.mode << " at " << c.time;
    }
    KeyframedValue<String> none;
    EXPECT_EQ(KfSample(none, 0.0f).mValue, "");
}

// Mouth shapes are never blended: between two knots, and after a stepped key, the lower key holds; any
// other pair of modes gives the default (neutral) key, as does a track without keys; a script enumeration
// switches as text does.
TEST(KeyframedSampling, PhonemeKeysAndScriptEnums) {
    PhonemeKey open;
    open.mPhoneme = Symbol("A");
    open.mHoldTime = 0.5f;
    PhonemeKey closed;
    closed.mPhoneme = Symbol("M");
    closed.mTargetContribution = 0.25f;
    const PhonemeKey neutral;
    EXPECT_EQ(neutral.mPhoneme, Symbol("Neutral"));
    struct Case {
        int32_t lowerMode;
        int32_t upperMode;
        float time;
        PhonemeKey expect;
    };
    const Case cases[] = {
        {eTangentKnot, eTangentKnot, 0.75f, open},       {eTangentStepped, eTangentKnot, 0.75f, open},
        {eTangentSmooth, eTangentSmooth, 0.5f, neutral}, {eTangentFlat, eTangentKnot, 0.25f, neutral},
        {eTangentKnot, eTangentKnot, 1.5f, closed},
    };
    for (const Case& c : cases) {
        KeyframedValue<PhonemeKey> value;
        KfTwoKeys(value, open, closed, c.lowerMode, c.upperMode);
        EXPECT_EQ(KfSample(value, c.time).mValue, c.expect) << c.lowerMode << "/" << c.upperMode;
    }
    KeyframedValue<PhonemeKey> none;
    EXPECT_EQ(KfSample(none, 0.0f).mValue, neutral);

    KeyframedValue<ScriptEnum> mood;
    KfTwoKeys(mood, ScriptEnum{"eCalm"}, ScriptEnum{"eAngry"}, eTangentKnot, eTangentKnot);
    EXPECT_EQ(KfSample(mood, 0.4999f).mValue.mCurValue, "eCalm");
    EXPECT_EQ(KfSample(mood, 0.5f).mValue.mCurValue, "eAngry");
}

class KeyframedResourceSampling : public ::testing::Test {
protected:
    HandleObjectInfo* Add(const char* name) {
        MetaClassDescription* const type = GetMetaClassDescription<PropertySet>();
        return mCache.AddObject(String(name), type->New(), type);
    }
    ObjCacheManager mCache;
};

// Handles: between two knots the upper key's handle from the lower key's own time on; a stepped lower key
// holds its handle; a flat upper key gives the lower key's handle; before the keys the first.
TEST_F(KeyframedResourceSampling, Handles) {
    HandleObjectInfo* const first = Add("first.prop");
    HandleObjectInfo* const second = Add("second.prop");
    HandleObjectInfo* const third = Add("third.prop");
    struct Case {
        int32_t lowerMode;
        int32_t upperMode;
        float time;
        HandleObjectInfo* expect;
    };
    const Case cases[] = {
        {eTangentKnot, eTangentKnot, 0.0f, second},   {eTangentKnot, eTangentKnot, 0.99f, second},
        {eTangentKnot, eTangentKnot, -1.0f, first},   {eTangentKnot, eTangentKnot, 2.0f, third},
        {eTangentStepped, eTangentKnot, 0.5f, first}, {eTangentSmooth, eTangentFlat, 0.5f, first},
        {eTangentKnot, eTangentSmooth, 0.5f, third},  {eTangentKnot, eTangentSmooth, 1.5f, third},
    };
    for (const Case& c : cases) {
        KeyframedValue<Handle<PropertySet>> value;
        value.AddSample(0.0f, Handle<PropertySet>(first), c.lowerMode);
        value.AddSample(1.0f, Handle<PropertySet>(second), c.upperMode);
        value.AddSample(2.0f, Handle<PropertySet>(third), eTangentKnot);
        value.mSamples[0].mTangentMode = c.lowerMode;
        const ComputedValue<Handle<PropertySet>> record = KfSample(value, c.time);
        EXPECT_EQ(record.mValue.GetHandleObjectInfo(), c.expect)
            << c.lowerMode << "/" << c.upperMode << " at " << c.time;
    }
    KeyframedValue<Handle<PropertySet>> none;
    EXPECT_TRUE(KfSample(none, 0.0f).mValue.IsEmpty());
}

// AnimOrChore keys switch whole at t = 0.5 and hold after a stepped key.
TEST_F(KeyframedResourceSampling, AnimOrChore) {
    HandleObjectInfo* const idle = Add("idle.prop");
    HandleObjectInfo* const wave = Add("wave.prop");
    AnimOrChore lower;
    lower.mhAnim.SetObject(idle);
    AnimOrChore upper;
    upper.mhChore.SetObject(wave);
    for (const int32_t mode : {int32_t(eTangentKnot), int32_t(eTangentSmooth), int32_t(eTangentStepped)}) {
        KeyframedValue<AnimOrChore> value;
        KfTwoKeys(value, lower, upper, mode, mode);
        const ComputedValue<AnimOrChore> early = KfSample(value, 0.25f);
        EXPECT_EQ(early.mValue.mhAnim.GetHandleObjectInfo(), idle) << mode;
        const ComputedValue<AnimOrChore> late = KfSample(value, 0.5f);
        EXPECT_EQ(late.mValue.mhChore.GetHandleObjectInfo(), mode == eTangentStepped ? nullptr : wave)
            << mode;
        EXPECT_EQ(late.mValue.mhAnim.GetHandleObjectInfo(), mode == eTangentStepped ? idle : nullptr) << mode;
    }
}

namespace {

// Per value type: two distinct keys, the value of a track without keys, exact equality, and the equality
// a segment evaluated at its own key keeps (exact but for rotations).
template <class T> struct KfTypeCase;
template <> struct KfTypeCase<int32_t> {
    static int32_t Lower() { return -7; }
    static int32_t Upper() { return 40; }
    static int32_t Empty() { return 0; }
    static bool Same(int32_t a, int32_t b) { return a == b; }
};
template <> struct KfTypeCase<bool> {
    static bool Lower() { return true; }
    static bool Upper() { return false; }
    static bool Empty() { return false; }
    static bool Same(bool a, bool b) { return a == b; }
};
template <> struct KfTypeCase<Vector3> {
    static Vector3 Lower() { return {1.0f, -2.0f, 3.0f}; }
    static Vector3 Upper() { return {5.0f, 6.0f, -7.0f}; }
    static Vector3 Empty() { return {0.0f, 0.0f, 0.0f}; }
    static bool Same(const Vector3& a, const Vector3& b) { return a == b; }
};
template <> struct KfTypeCase<Quaternion> {
    static Quaternion Lower() { return {0.0f, 0.6f, 0.0f, 0.8f}; }
    static Quaternion Upper() { return {0.8f, 0.0f, 0.0f, 0.6f}; }
    static Quaternion Empty() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static bool Same(const Quaternion& a, const Quaternion& b) { return a == b; }
    // A four-point rotation is normalised and blended on the shorter arc: at its own key it gives the
    // same rotation, possibly with both signs flipped and the last bit changed.
    static bool Near(const Quaternion& a, const Quaternion& b) {
        const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        return d >= 0.999999f && d <= 1.000001f;
    }
};
template <> struct KfTypeCase<Transform> {
    static Transform Lower() { return {Quaternion(0.0f, 0.6f, 0.0f, 0.8f), Vector3(1.0f, 2.0f, 3.0f)}; }
    static Transform Upper() { return {Quaternion(0.8f, 0.0f, 0.0f, 0.6f), Vector3(-4.0f, 0.0f, 9.0f)}; }
    static Transform Empty() { return {Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)}; }
    static bool Same(const Transform& a, const Transform& b) {
        return a.mRot == b.mRot && a.mTrans == b.mTrans;
    }
    static bool Near(const Transform& a, const Transform& b) {
        return KfTypeCase<Quaternion>::Near(a.mRot, b.mRot) && a.mTrans == b.mTrans;
    }
};
template <> struct KfTypeCase<Color> {
    static Color Lower() { return {0.25f, 0.5f, 0.75f, 1.0f}; }
    static Color Upper() { return {1.0f, 0.0f, 0.5f, 0.5f}; }
    static Color Empty() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static bool Same(const Color& a, const Color& b) { return a == b; }
};
template <> struct KfTypeCase<Polar> {
    static Polar Lower() { return {2.0f, 0.5f, -0.25f}; }
    static Polar Upper() { return {4.0f, 6.0f, 1.0f}; }
    static Polar Empty() { return {0.0f, 0.0f, 0.0f}; }
    static bool Same(const Polar& a, const Polar& b) {
        return a.mR == b.mR && a.mTheta == b.mTheta && a.mPhi == b.mPhi;
    }
};
template <> struct KfTypeCase<String> {
    static String Lower() { return "lower"; }
    static String Upper() { return "upper"; }
    static String Empty() { return ""; }
    static bool Same(const String& a, const String& b) { return a == b; }
};

template <> struct KfTypeCase<ScriptEnum> {
    static ScriptEnum Lower() { return {"eLower"}; }
    static ScriptEnum Upper() { return {"eUpper"}; }
    static ScriptEnum Empty() { return {}; }
    static bool Same(const ScriptEnum& a, const ScriptEnum& b) { return a == b; }
};

template <class T> bool KfNear(const T& a, const T& b) {
    if constexpr (requires { KfTypeCase<T>::Near(a, b); })
        return KfTypeCase<T>::Near(a, b);
    else
        return KfTypeCase<T>::Same(a, b);
}

template <class T> class KeyframedTypedSampling : public ::testing::Test {};
using KfSampledTypes =
    ::testing::Types<int32_t, bool, Vector3, Quaternion, Transform, Color, Polar, String, ScriptEnum>;
TYPED_TEST_SUITE(KeyframedTypedSampling, KfSampledTypes);

} // namespace

// Every value type: no keys give the empty value; one key answers at every time;
// outside two keys the nearer key answers, on the first key the segment starts at it; a stepped lower key
// holds over its whole segment.
TYPED_TEST(KeyframedTypedSampling, EmptyOneKeyOutsideAndStepped) {
    using T = TypeParam;
    using C = KfTypeCase<T>;
    KeyframedValue<T> none;
    const ComputedValue<T> empty = KfSample(none, 1.0f, 0.5f);
    EXPECT_TRUE(C::Same(empty.mValue, C::Empty()));

    KeyframedValue<T> one;
    one.AddSample(2.0f, C::Lower(), eTangentKnot);
    for (const float time : {-5.0f, 2.0f, 9.0f})
        EXPECT_TRUE(C::Same(KfSample(one, time).mValue, C::Lower())) << time;

    for (const int32_t mode : {int32_t(eTangentKnot), int32_t(eTangentFlat), int32_t(eTangentSmooth)}) {
        KeyframedValue<T> two;
        KfTwoKeys(two, C::Lower(), C::Upper(), mode, mode);
        EXPECT_TRUE(C::Same(KfSample(two, -0.5f).mValue, C::Lower())) << mode;
        EXPECT_TRUE(KfNear(KfSample(two, 0.0f).mValue, C::Lower())) << mode;
        EXPECT_TRUE(C::Same(KfSample(two, 1.0f).mValue, C::Upper())) << mode;
        EXPECT_TRUE(C::Same(KfSample(two, 3.0f).mValue, C::Upper())) << mode;
    }
    KeyframedValue<T> stepped;
    KfTwoKeys(stepped, C::Lower(), C::Upper(), eTangentStepped, eTangentKnot);
    EXPECT_TRUE(C::Same(KfSample(stepped, 0.9f).mValue, C::Lower()));
}
