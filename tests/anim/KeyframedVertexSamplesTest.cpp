// Keyframed vertex samples: two knots blend into a private block, a stepped key shares its own block, a
// four-point segment answers its first control point (the upper key for a flat lower key, the lower key
// mirrored through the upper one for a knot), normals come back at unit length, a key without samples
// gives way near the upper key, and the keys' own blocks never change.
#include <gtest/gtest.h>

#include "anim/values/KeyframedValue.h"
#include "anim/values/VertexSampleInterpolation.h"

namespace {

C3PositionSamples VsBlock(std::initializer_list<Vector3> samples) {
    C3PositionSamples value;
    value.mpData = new C3VertexSampleDataBase();
    value.mpData->Resize(int32_t(samples.size()));
    int32_t i = 0;
    for (const Vector3& v : samples)
        *value.mpData->GetSample(i++) = v;
    return value;
}

template <class V> std::vector<Vector3> VsSamples(const V& value) {
    std::vector<Vector3> out;
    for (int32_t i = 0; i < value.GetNumSamples(); ++i)
        out.push_back(*value.mpData->GetSample(i));
    return out;
}

void VsExpect(const std::vector<Vector3>& got, std::initializer_list<Vector3> expected, const char* what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    size_t i = 0;
    for (const Vector3& e : expected) {
        EXPECT_NEAR(got[i].x, e.x, 1e-6f) << what << " " << i;
        EXPECT_NEAR(got[i].y, e.y, 1e-6f) << what << " " << i;
        EXPECT_NEAR(got[i].z, e.z, 1e-6f) << what << " " << i;
        ++i;
    }
}

template <class V> ComputedValue<V> VsSample(KeyframedValue<V>& value, float time) {
    const float contribution = 1.0f;
    ComputedValue<V> record;
    value.ComputeValue(&record, nullptr, time, &contribution);
    return record;
}

} // namespace

TEST(KeyframedVertexSamples, PositionSegments) {
    const C3PositionSamples lower = VsBlock({{0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}});
    const C3PositionSamples upper = VsBlock({{4.0f, 0.0f, 0.0f}, {2.0f, 6.0f, 2.0f}});
    struct Case {
        int32_t lowerMode;
        int32_t upperMode;
        std::initializer_list<Vector3> expect;
        bool sharesLower;
    };
    const Case cases[] = {
        {eTangentKnot, eTangentKnot, {{1.0f, 0.0f, 0.0f}, {2.0f, 3.0f, 2.0f}}, false},
        {eTangentStepped, eTangentKnot, {{0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}}, true},
        {eTangentFlat, eTangentKnot, {{4.0f, 0.0f, 0.0f}, {2.0f, 6.0f, 2.0f}}, false},
        {eTangentKnot, eTangentSmooth, {{-4.0f, 0.0f, 0.0f}, {2.0f, -2.0f, 2.0f}}, false},
        {eTangentSmooth, eTangentFlat, {{0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}}, false},
    };
    for (const Case& c : cases) {
        KeyframedValue<C3PositionSamples> value;
        value.AddSample(0.0f, lower, c.lowerMode);
        value.AddSample(1.0f, upper, c.upperMode);
        const ComputedValue<C3PositionSamples> record = VsSample(value, 0.25f);
        VsExpect(VsSamples(record.mValue), c.expect, "segment");
        EXPECT_EQ(record.mValue.mpData.get() == lower.mpData.get(), c.sharesLower) << c.lowerMode;
        EXPECT_NE(record.mValue.mpData.get(), upper.mpData.get()) << c.lowerMode;
        // The keys keep their samples.
        VsExpect(VsSamples(value.mSamples[0].mValue), {{0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}}, "lower key");
        VsExpect(VsSamples(value.mSamples[1].mValue), {{4.0f, 0.0f, 0.0f}, {2.0f, 6.0f, 2.0f}}, "upper key");
    }
}

// A lower key without samples blends from zeros, and near the upper key takes the upper key's block.
TEST(KeyframedVertexSamples, KeyWithoutSamples) {
    const C3PositionSamples upper = VsBlock({{4.0f, 8.0f, 0.0f}});
    KeyframedValue<C3PositionSamples> value;
    value.AddSample(0.0f, C3PositionSamples(), eTangentKnot);
    value.AddSample(1.0f, upper, eTangentKnot);
    VsExpect(VsSamples(VsSample(value, 0.5f).mValue), {{2.0f, 4.0f, 0.0f}}, "half way");
    EXPECT_EQ(VsSample(value, 0.9999999f).mValue.mpData.get(), upper.mpData.get());
    // An upper key without samples leaves a private copy of the lower key, and stays without a block.
    KeyframedValue<C3PositionSamples> toNothing;
    toNothing.AddSample(0.0f, upper, eTangentKnot);
    toNothing.AddSample(1.0f, C3PositionSamples(), eTangentKnot);
    const ComputedValue<C3PositionSamples> held = VsSample(toNothing, 0.5f);
    VsExpect(VsSamples(held.mValue), {{4.0f, 8.0f, 0.0f}}, "toward nothing");
    EXPECT_NE(held.mValue.mpData.get(), upper.mpData.get());
    EXPECT_FALSE(toNothing.mSamples[1].mValue.mpData);
    KeyframedValue<C3PositionSamples> none;
    EXPECT_FALSE(VsSample(none, 0.0f).mValue.mpData);
}

// Normal segments are brought back to unit length; blends between two knots are not.
TEST(KeyframedVertexSamples, Normals) {
    C3NormalSamples lower;
    lower.mpData = VsBlock({{0.0f, 0.0f, 2.0f}}).mpData;
    C3NormalSamples upper;
    upper.mpData = VsBlock({{0.0f, 3.0f, 0.0f}}).mpData;
    KeyframedValue<C3NormalSamples> flat;
    flat.AddSample(0.0f, lower, eTangentFlat);
    flat.AddSample(1.0f, upper, eTangentFlat);
    VsExpect(VsSamples(VsSample(flat, 0.5f).mValue), {{0.0f, 1.0f, 0.0f}}, "flat");
    KeyframedValue<C3NormalSamples> knots;
    knots.AddSample(0.0f, lower, eTangentKnot);
    knots.AddSample(1.0f, upper, eTangentKnot);
    VsExpect(VsSamples(VsSample(knots, 0.5f).mValue), {{0.0f, 1.5f, 1.0f}}, "knots");
}
