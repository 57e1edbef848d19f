// The compressed vector, rotation and transform streams: keys made by our writer decode back, one key
// answers at every time, playing backwards decodes the same values as the first pass, all-zero blocks
// hold (absolute) or keep moving (relative), rotations are renormalised per key, transforms keep width-0
// components exact, and damaged streams fail the read (through an animation with one console line).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "anim/Animation.h"
#include "anim/compressed/CompressedPhonemeKeys.h"
#include "anim/compressed/CompressedVertexKeys.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "foundation/Console.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/anim/CompressedStreamBytes.h"
#include "tests/anim/CompressedStreamKeysBytes.h"

namespace {

using stream_bytes::BitWriter;
using stream_keys::Form;
using stream_keys::Loaded;

template <class T, class V> ComputedValue<T> SkSample(V& value, float time, float contribution = 1.0f) {
    ComputedValue<T> record;
    value.ComputeValue(&record, nullptr, time, &contribution);
    return record;
}

// A value stream header: count, the width-field widths (5 bits each), no range bits, raw ranges, 8-bit
// block lengths, the default mode and no per-block modes.
void SkHeader(BitWriter& w, uint32_t count, int components, int32_t mode = eTangentKnot) {
    w.Put(count, 14);
    for (int i = 0; i < components; ++i)
        w.Put(5, 3);
    w.Put(0, 4);
    w.Put(15, 4);
    w.Put(7, 3);
    w.Put(uint32_t(mode - 1), 2);
    w.Put(0, 1);
}
void SkBlock(BitWriter& w, bool relative, const std::vector<uint32_t>& widths, uint32_t length, float range) {
    w.Put(relative ? 1 : 0, 1);
    bool any = false;
    for (const uint32_t width : widths) {
        w.Put(width, 5);
        any = any || width != 0;
    }
    w.Put(length, 8);
    if (any)
        w.PutFloat(range);
}

class CompressedStreamKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
    }
};

} // namespace

// One key answers at every time, before it, at it and after it (a knot key exactly; through a curve of
// four equal points within rounding).
TEST_F(CompressedStreamKeysTest, OneKeyAtEveryTime) {
    Loaded<CompressedVector3Keys2> curved(
        Form<3>(kVector3KeysLayout, {1.0f, -2.0f, 0.5f}, {0.5f}, {eTangentSmooth}));
    ASSERT_TRUE(curved.mbRead);
    for (const float time : {-5.0f, 0.5f, 0.7f, 100.0f})
        EXPECT_NEAR(SkSample<Vector3>(curved.mValue, time).mValue.y, -2.0f, 1e-4f) << time;
    Loaded<CompressedVector3Keys2> v(
        Form<3>(kVector3KeysLayout, {1.0f, -2.0f, 0.5f}, {0.5f}, {eTangentKnot}));
    ASSERT_TRUE(v.mbRead);
    EXPECT_EQ(v.mValue.GetKeyCount(), 1);
    const Vector3 first = SkSample<Vector3>(v.mValue, 0.5f).mValue;
    EXPECT_NEAR(first.x, 1.0f, 1e-4f);
    EXPECT_NEAR(first.y, -2.0f, 1e-4f);
    EXPECT_NEAR(first.z, 0.5f, 1e-4f);
    for (const float time : {-5.0f, 0.0f, 0.5f, 0.7f, 100.0f, 0.2f})
        EXPECT_EQ(SkSample<Vector3>(v.mValue, time, 0.3f).mValue, first) << time;
    EXPECT_EQ(SkSample<Vector3>(v.mValue, 1.0f, 0.3f).mContribution, 0.3f);
}

// Keys decode within the quantisation of their block; knots interpolate linearly, a stepped key holds.
TEST_F(CompressedStreamKeysTest, WriterKeysDecode) {
    const std::vector<float> keys = {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, -1.0f, 3.0f, 2.0f, 0.0f, 3.0f, 2.0f, 4.0f};
    Loaded<CompressedVector3Keys2> v(Form<3>(kVector3KeysLayout, keys, {0.0f, 1.0f, 2.0f, 3.0f},
                                             {eTangentKnot, eTangentKnot, eTangentStepped, eTangentKnot}));
    ASSERT_TRUE(v.mbRead);
    struct Case {
        float time;
        Vector3 expect;
    };
    const Case cases[] = {
        {-1.0f, Vector3(0.0f, 0.0f, 0.0f)}, {0.5f, Vector3(0.5f, 1.0f, -0.5f)},
        {1.5f, Vector3(2.0f, 2.0f, -0.5f)}, {2.5f, Vector3(3.0f, 2.0f, 0.0f)},
        {2.99f, Vector3(3.0f, 2.0f, 0.0f)}, {5.0f, Vector3(3.0f, 2.0f, 4.0f)},
    };
    for (const Case& c : cases) {
        const Vector3 got = SkSample<Vector3>(v.mValue, c.time).mValue;
        EXPECT_NEAR(got.x, c.expect.x, 2e-3f) << c.time;
        EXPECT_NEAR(got.y, c.expect.y, 2e-3f) << c.time;
        EXPECT_NEAR(got.z, c.expect.z, 2e-3f) << c.time;
    }
}

// Playing backwards into earlier intervals rewinds and decodes the same values as the first pass, for all
// three stream kinds (smooth and flat keys use the ring's outer keys).
TEST_F(CompressedStreamKeysTest, BackwardsEqualsFirstPass) {
    std::vector<float> vectors;
    std::vector<float> rotations;
    std::vector<float> transforms;
    std::vector<float> times;
    std::vector<int32_t> modes;
    const int32_t cycle[] = {eTangentSmooth, eTangentKnot, eTangentFlat, eTangentSmooth, eTangentStepped};
    for (int k = 0; k < 12; ++k) {
        const float a = 0.3f * float(k);
        for (const float f : {std::sin(a), std::cos(a) * 2.0f, float(k) * 0.25f})
            vectors.push_back(f);
        const float r[4] = {std::sin(a / 2.0f), 0.0f, 0.0f, std::cos(a / 2.0f)};
        rotations.insert(rotations.end(), r, r + 4);
        transforms.insert(transforms.end(), r, r + 4);
        transforms.insert(transforms.end(), {float(k), 0.0f, -float(k) * 0.5f});
        times.push_back(float(k) * 0.4f);
        modes.push_back(cycle[k % 5]);
    }
    Loaded<CompressedVector3Keys2> v(Form<3>(kVector3KeysLayout, vectors, times, modes));
    Loaded<CompressedQuaternionKeys2> q(Form<4>(kQuaternionKeysLayout, rotations, times, modes));
    Loaded<CompressedTransformKeys> t(Form<7>(kTransformKeysLayout, transforms, times, modes));
    ASSERT_TRUE(v.mbRead && q.mbRead && t.mbRead);
    std::vector<float> steps;
    for (float time = -0.2f; time < 5.0f; time += 0.07f)
        steps.push_back(time);
    std::vector<Vector3> firstV;
    std::vector<Quaternion> firstQ;
    std::vector<Transform> firstT;
    for (const float time : steps) {
        firstV.push_back(SkSample<Vector3>(v.mValue, time).mValue);
        firstQ.push_back(SkSample<Quaternion>(q.mValue, time).mValue);
        firstT.push_back(SkSample<Transform>(t.mValue, time).mValue);
    }
    for (size_t i = steps.size(); i-- > 0;) {
        EXPECT_EQ(SkSample<Vector3>(v.mValue, steps[i]).mValue, firstV[i]) << steps[i];
        EXPECT_EQ(SkSample<Quaternion>(q.mValue, steps[i]).mValue, firstQ[i]) << steps[i];
        const Transform back = SkSample<Transform>(t.mValue, steps[i]).mValue;
        EXPECT_EQ(back.mRot, firstT[i].mRot) << steps[i];
        EXPECT_EQ(back.mTrans, firstT[i].mTrans) << steps[i];
    }
    // A copy reads the same bytes and gives the same values.
    CompressedTransformKeys copy(t.mValue);
    EXPECT_EQ(SkSample<Transform>(copy, steps[30]).mValue.mTrans, firstT[30].mTrans);
}

// All-zero widths: an absolute block repeats a zero delta (the value stays), a relative block keeps
// adding the last delta (constant velocity).
TEST_F(CompressedStreamKeysTest, ZeroWidthBlocks) {
    for (const bool relative : {false, true}) {
        BitWriter w;
        SkHeader(w, 4, 3);
        SkBlock(w, false, {1, 0, 0}, 1, 2.0f);
        w.Put(1, 1); // x = +2
        SkBlock(w, relative, {0, 0, 0}, 3, 0.0f);
        Loaded<CompressedVector3Keys2> v(
            CompressedStreamForm(w.Bytes(), EncodeCompressedKeyTimes({0.0f, 1.0f, 2.0f, 3.0f})));
        ASSERT_TRUE(v.mbRead);
        EXPECT_EQ(SkSample<Vector3>(v.mValue, -1.0f).mValue, Vector3(2.0f, 0.0f, 0.0f));
        const float last = SkSample<Vector3>(v.mValue, 9.0f).mValue.x;
        const float middle = SkSample<Vector3>(v.mValue, 1.5f).mValue.x;
        if (relative) {
            EXPECT_EQ(last, 8.0f);
            EXPECT_NEAR(middle, 5.0f, 1e-3f);
        } else {
            EXPECT_EQ(last, 2.0f);
            EXPECT_EQ(middle, 2.0f);
        }
    }
}

// Rotation keys are renormalised as they decode: identity + (1, 0, 0, 0) is a quarter turn about x; a
// sum of zero is the identity. An additive rotation at 0.25 is a quarter of the way from the identity.
TEST_F(CompressedStreamKeysTest, RotationsRenormalised) {
    BitWriter w;
    SkHeader(w, 2, 4, eTangentStepped);
    SkBlock(w, false, {1, 0, 0, 0}, 1, 1.0f);
    w.Put(1, 1); // x + 1
    SkBlock(w, false, {0, 0, 0, 1}, 1, 1.0f);
    w.Put(0, 1); // w - 1: (1, 0, 0, 0) / sqrt 2 + (0, 0, 0, -1) is not a rotation either, then normalised
    Loaded<CompressedQuaternionKeys2> q(
        CompressedStreamForm(w.Bytes(), EncodeCompressedKeyTimes({0.0f, 1.0f})));
    ASSERT_TRUE(q.mbRead);
    const Quaternion first = SkSample<Quaternion>(q.mValue, 0.0f).mValue;
    EXPECT_NEAR(first.x, 0.70710677f, 1e-6f);
    EXPECT_EQ(first.y, 0.0f);
    EXPECT_NEAR(first.w, 0.70710677f, 1e-6f);
    const Quaternion second = SkSample<Quaternion>(q.mValue, 5.0f).mValue;
    EXPECT_NEAR(second.x, 0.92387953f, 1e-6f); // (0.7071, 0, 0, -0.2929) normalised
    EXPECT_NEAR(second.w, -0.38268343f, 1e-6f);

    BitWriter zero;
    SkHeader(zero, 1, 4);
    SkBlock(zero, false, {0, 0, 0, 1}, 1, 1.0f);
    zero.Put(0, 1); // identity + (0, 0, 0, -1): nothing left
    Loaded<CompressedQuaternionKeys2> z(CompressedStreamForm(zero.Bytes(), EncodeCompressedKeyTimes({0.0f})));
    ASSERT_TRUE(z.mbRead);
    EXPECT_EQ(SkSample<Quaternion>(z.mValue, 0.0f).mValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));

    q.mValue.mFlags |= eValueAdditive;
    const ComputedValue<Quaternion> quarter = SkSample<Quaternion>(q.mValue, 0.0f, 0.25f);
    EXPECT_NEAR(quarter.mAdditiveValue.x, 0.19509032f, 1e-5f);
    EXPECT_NEAR(quarter.mAdditiveValue.w, 0.98078528f, 1e-5f);
    EXPECT_EQ(quarter.mContribution, 0.0f);

    Loaded<CompressedQuaternionKeys2> none(CompressedStreamForm({}, {}));
    ASSERT_TRUE(none.mbRead);
    EXPECT_EQ(SkSample<Quaternion>(none.mValue, 1.0f).mValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(SkSample<Quaternion>(none.mValue, 1.0f).mContribution, 0.0f);
}

// A transform component of width 0 is exactly 0 while the others use the block's range; both
// contribution fields carry the incoming contribution; an additive transform is scaled whole.
TEST_F(CompressedStreamKeysTest, TransformWidthZeroAndContributions) {
    const float turn = 0.70710677f;
    Loaded<CompressedTransformKeys> t(
        Form<7>(kTransformKeysLayout,
                {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 3.0f, 0.0f, turn, 0.0f, turn, 2.0f, 0.0f, 1.0f},
                {0.0f, 1.0f}, {eTangentKnot, eTangentKnot}));
    ASSERT_TRUE(t.mbRead);
    for (const float time : {0.0f, 0.5f, 1.0f}) {
        const ComputedValue<Transform> r = SkSample<Transform>(t.mValue, time, 0.3f);
        EXPECT_EQ(r.mValue.mTrans.y, 0.0f) << time;
        EXPECT_EQ(r.mValue.mRot.x, 0.0f) << time;
        EXPECT_EQ(r.mValue.mRot.z, 0.0f) << time;
        EXPECT_EQ(r.mTranslationContribution, 0.3f);
        EXPECT_EQ(r.mRotationContribution, 0.3f);
    }
    const Transform end = SkSample<Transform>(t.mValue, 1.0f).mValue;
    EXPECT_NEAR(end.mTrans.x, 2.0f, 1e-3f);
    EXPECT_NEAR(end.mRot.y, turn, 1e-3f);
    t.mValue.mFlags |= eValueAdditive;
    const ComputedValue<Transform> half = SkSample<Transform>(t.mValue, 1.0f, 0.5f);
    EXPECT_NEAR(half.mAdditiveValue.mTrans.x, 1.0f, 1e-3f);
    EXPECT_NEAR(half.mAdditiveValue.mRot.y, 0.38268343f, 1e-3f);
    EXPECT_EQ(half.mTranslationContribution, 0.0f);
    EXPECT_EQ(half.mRotationContribution, 0.0f);
}

// Damaged streams: a length past the buffer's room, a key count past the bytes, a block cut short, a
// time stream with fewer keys than the values. Each fails the read and leaves no keys.
TEST_F(CompressedStreamKeysTest, DamagedStreams) {
    const std::vector<float> keys = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 2.0f, 0.0f, 2.0f};
    const std::vector<int32_t> modes = {eTangentKnot, eTangentKnot, eTangentKnot};
    const std::vector<uint8_t> values = EncodePackedKeys<3>(kVector3KeysLayout, keys.data(), modes.data(), 3);
    const std::vector<uint8_t> times = EncodeCompressedKeyTimes({0.0f, 1.0f, 2.0f});
    std::vector<uint8_t> counted = values;
    counted[0] = 40; // 40 keys in the bytes of 3
    std::vector<uint8_t> cut(values.begin(), values.end() - 4);
    std::vector<uint8_t> fewTimes = EncodeCompressedKeyTimes({0.0f});
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        uint32_t buffer;
    };
    const Case cases[] = {
        {"length past the buffer", CompressedStreamForm(values, times), 16},
        {"no buffer", CompressedStreamForm(values, times), 0},
        {"count past the bytes", CompressedStreamForm(counted, times), 4096},
        {"block cut short", CompressedStreamForm(cut, times), 4096},
        {"times cut short", CompressedStreamForm(values, fewTimes), 4096},
        {"stream past the bytes left", std::vector<uint8_t>{200, 1, 2, 3}, 4096},
    };
    for (const Case& c : cases) {
        Loaded<CompressedVector3Keys2> v(c.body, c.buffer);
        EXPECT_FALSE(v.mbRead) << c.what;
        EXPECT_TRUE(v.mStream.HasError()) << c.what;
        EXPECT_EQ(v.mValue.GetKeyCount(), 0) << c.what;
    }
    Loaded<CompressedVector3Keys2> sound(CompressedStreamForm(values, times));
    EXPECT_TRUE(sound.mbRead);
}

// Inside an animation: a sound stream loads; a key count past the bytes fails the load with one console
// error.
TEST_F(CompressedStreamKeysTest, InsideAnAnimation) {
    const std::vector<float> keys = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f,
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f, 2.0f};
    std::vector<uint8_t> values = EncodePackedKeys<4>(kQuaternionKeysLayout, keys.data(),
                                                      std::vector<int32_t>(6, eTangentKnot).data(), 6);
    const std::vector<uint8_t> times = EncodeCompressedKeyTimes({0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    for (const bool damaged : {false, true}) {
        if (damaged)
            values[1] |= 0x3F; // the count's high bits: thousands of keys
        animtest::RawStoredForm form(GetMetaClassDescription<CompressedQuaternionKeys2>(),
                                     CompressedStreamForm(values, times));
        form.mName = Symbol("bone1");
        animtest::LayoutKnobs knobs;
        knobs.mSampleStorage = 96; // the two streams, each share rounded up to 4 bytes
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        Animation animation;
        const bool read = animtest::ReadAnimation(animtest::LayAnimation({&form}, knobs), animation);
        EXPECT_EQ(read, !damaged);
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), damaged ? 1u : 0u);
        if (!damaged) {
            ASSERT_EQ(animation.GetValueCount(), 1);
            EXPECT_EQ(animation.GetValue(0)->GetMetaClassDescription(),
                      GetMetaClassDescription<CompressedQuaternionKeys2>());
        }
    }
}

// An empty stream takes nothing of the value buffer: an animation whose compressed values all hold empty
// streams (the form every compressed value writes, its keys never being written) loads them without keys
// also when it declares no buffer, and so does such an animation saved and read back.
TEST_F(CompressedStreamKeysTest, EmptyStreamsNeedNoValueBuffer) {
    const std::vector<uint8_t> twoEmptyStreams = {0, 0};
    const std::vector<uint8_t> emptyVertexKeys = {0, 0, 0, 0, 0, 0, 0};
    const std::pair<MetaClassDescription*, std::vector<uint8_t>> cases[] = {
        {GetMetaClassDescription<CompressedVector3Keys2>(), twoEmptyStreams},
        {GetMetaClassDescription<CompressedQuaternionKeys2>(), twoEmptyStreams},
        {GetMetaClassDescription<CompressedTransformKeys>(), twoEmptyStreams},
        {GetMetaClassDescription<CompressedPhonemeKeys>(), twoEmptyStreams},
        {GetMetaClassDescription<CompressedVertexPositionKeys>(), emptyVertexKeys},
        {GetMetaClassDescription<CompressedVertexNormalKeys>(), emptyVertexKeys},
    };
    for (const auto& [type, body] : cases) {
        const std::string name = type->GetTypeName().c_str();
        animtest::RawStoredForm form(type, body);
        form.mName = Symbol("track");
        const animtest::LayoutKnobs noBuffer;
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        Animation animation;
        ASSERT_TRUE(animtest::ReadAnimation(animtest::LayAnimation({&form}, noBuffer), animation)) << name;
        ASSERT_EQ(animation.GetValueCount(), 1) << name;
        EXPECT_EQ(animation.GetValue(0)->GetMetaClassDescription(), type) << name;
        Animation again;
        EXPECT_TRUE(animtest::ReadAnimation(animtest::WriteAnimation(animation), again)) << name;
        EXPECT_EQ(again.GetValueCount(), 1) << name;
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), 0u) << name;
    }
}

// The three stream types' descriptions: the stored names, animated values an animation file may name.
TEST_F(CompressedStreamKeysTest, Descriptions) {
    struct Case {
        const char* name;
        MetaClassDescription* type;
    };
    const Case cases[] = {{"CompressedVector3Keys2", GetMetaClassDescription<CompressedVector3Keys2>()},
                          {"CompressedQuaternionKeys2", GetMetaClassDescription<CompressedQuaternionKeys2>()},
                          {"CompressedTransformKeys", GetMetaClassDescription<CompressedTransformKeys>()}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.type->GetTypeName(), c.name);
        EXPECT_TRUE(c.type->IsDerivedFrom(GetMetaClassDescription<AnimationValueInterfaceBase>())) << c.name;
        EXPECT_EQ(MetaClassDescription::FindBySymbol(c.type->GetTypeSymbol().GetCRC()), c.type) << c.name;
    }
    CompressedTransformKeys keys;
    EXPECT_EQ(keys.GetValueDescription(), GetMetaClassDescription<Transform>());
    EXPECT_EQ(keys.GetFirstKeyTime(), 10000.0f);
}
