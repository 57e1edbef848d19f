// Keys of keyframed values: AddSample keeps times sorted (equal times in the order added) and derives the
// reciprocals, UpdateSampleData resolves unknown tangent modes per type, the answers of an empty value,
// the untyped view's index checks, GetKeys, copies, and the description found behind either interface.
#include <gtest/gtest.h>

#include "anim/values/KeyframedValue.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"

namespace {

struct KeysExpectedSample {
    float time;
    float reciprocal;
};

void KeysExpectSamples(const KeyframedValue<float>& value,
                       std::initializer_list<KeysExpectedSample> expected) {
    ASSERT_EQ(value.mSamples.GetSize(), int(expected.size()));
    int i = 0;
    for (const KeysExpectedSample& e : expected) {
        EXPECT_EQ(value.mSamples[i].mTime, e.time) << i;
        EXPECT_EQ(value.mSamples[i].mRecipTimeToNextSample, e.reciprocal) << i;
        ++i;
    }
}

} // namespace

// Out of order, near-equal and equal times: sorted, with 1 / gap above 1e-4, 0 at or below, 1 on the last.
TEST(KeyframedKeys, AddSampleSortsAndDerives) {
    KeyframedValue<float> value;
    value.AddSample(2.0f, 0.0f, 0);
    KeysExpectSamples(value, {{2.0f, 1.0f}});
    EXPECT_EQ(value.mSamples[0].mTangentMode, eTangentKnot);
    value.AddSample(3.0f, 0.0f, 0);
    value.AddSample(1.0f, 0.0f, 0);
    KeysExpectSamples(value, {{1.0f, 1.0f}, {2.0f, 1.0f}, {3.0f, 1.0f}});

    KeyframedValue<float> near;
    near.AddSample(1.00005f, 0.0f, eTangentFlat);
    near.AddSample(1.0f, 0.0f, eTangentSmooth);
    near.AddSample(1.5f, 0.0f, eTangentKnot);
    KeysExpectSamples(near, {{1.0f, 0.0f}, {1.00005f, 1.0f / (1.5f - 1.00005f)}, {1.5f, 1.0f}});
    EXPECT_EQ(near.mSamples[0].mTangentMode, eTangentSmooth);
    EXPECT_EQ(near.mSamples[1].mTangentMode, eTangentFlat);
}

// Keys at one time stay, adjacent, in the order they were added.
TEST(KeyframedKeys, EqualTimesKeepTheirOrder) {
    KeyframedValue<float> value;
    value.AddSample(1.0f, 10.0f, 0);
    value.AddSample(0.0f, 0.0f, 0);
    value.AddSample(1.0f, 11.0f, 0);
    value.AddSample(1.0f, 12.0f, 0);
    ASSERT_EQ(value.GetNumSamples(), 4);
    EXPECT_EQ(value.mSamples[1].mValue, 10.0f);
    EXPECT_EQ(value.mSamples[2].mValue, 11.0f);
    EXPECT_EQ(value.mSamples[3].mValue, 12.0f);
    EXPECT_EQ(value.mSamples[1].mRecipTimeToNextSample, 0.0f);
    EXPECT_EQ(value.mSamples[2].mRecipTimeToNextSample, 0.0f);
}

// A key added with the value of one of the track's own keys keeps that value when the samples grow.
TEST(KeyframedKeys, AddSampleCopiesOwnKey) {
    const char* const text = "a line too long for the inline buffer of a string";
    KeyframedValue<String> value;
    for (int i = 0; i < 4; ++i)
        value.AddSample(float(i), String(text), 0);
    ASSERT_EQ(value.mSamples.GetCapacity(), 4);
    value.AddSample(9.0f, value.mSamples[0].mValue, 0);
    ASSERT_EQ(value.GetNumSamples(), 5);
    EXPECT_EQ(value.mSamples[4].mValue, text);
    EXPECT_EQ(value.mSamples[0].mValue, text);

    KeyframedValue<float> numbers;
    for (int i = 0; i < 8; ++i)
        numbers.AddSample(float(i), 2.5f, 0);
    numbers.AddSample(20.0f, numbers.mSamples[7].mValue, 0);
    EXPECT_EQ(numbers.mSamples[8].mValue, 2.5f);
}

// Unknown modes: strings step; other types follow "interpolate to next"; flags always step; known modes
// stay.
TEST(KeyframedKeys, UnknownModesResolve) {
    KeyframedValue<float> numbers;
    for (int i = 0; i < 3; ++i)
        numbers.mSamples.PushBackDefault().mTime = float(i);
    numbers.mSamples[1].mbInterpolateToNextKey = false;
    numbers.mSamples[2].mTangentMode = eTangentSmooth;
    numbers.UpdateSampleData();
    EXPECT_EQ(numbers.mSamples[0].mTangentMode, eTangentKnot);
    EXPECT_EQ(numbers.mSamples[1].mTangentMode, eTangentStepped);
    EXPECT_EQ(numbers.mSamples[2].mTangentMode, eTangentSmooth);

    KeyframedValue<String> text;
    text.mSamples.PushBackDefault();
    text.UpdateSampleData();
    EXPECT_EQ(text.mSamples[0].mTangentMode, eTangentStepped);

    KeyframedValue<bool> flags;
    flags.mSamples.PushBackDefault().mTangentMode = eTangentSmooth;
    flags.mSamples.PushBackDefault().mTangentMode = eTangentUnknown;
    flags.UpdateSampleData();
    EXPECT_EQ(flags.mSamples[0].mTangentMode, eTangentStepped);
    EXPECT_EQ(flags.mSamples[1].mTangentMode, eTangentStepped);
}

// Without samples: first key 1,000,000, last 0, constant and empty; one sample: both its time, constant.
TEST(KeyframedKeys, EmptyAndSingleAnswers) {
    KeyframedValue<float> value;
    EXPECT_EQ(value.GetFirstKeyTime(), 1000000.0f);
    EXPECT_EQ(value.GetLastKeyTime(), 0.0f);
    EXPECT_TRUE(value.IsConstant());
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(value.GetKeys(nullptr, nullptr, nullptr), 0);
    value.AddSample(2.5f, 1.0f, 0);
    EXPECT_EQ(value.GetFirstKeyTime(), 2.5f);
    EXPECT_EQ(value.GetLastKeyTime(), 2.5f);
    EXPECT_TRUE(value.IsConstant());
    EXPECT_FALSE(value.IsEmpty());
    value.AddSample(3.0f, 1.0f, 0);
    EXPECT_FALSE(value.IsConstant());
}

// The untyped view answers addresses inside the samples only for indices below the count.
TEST(KeyframedKeys, ViewChecksIndices) {
    KeyframedValue<float> value;
    KeyframedValueInterface& view = value;
    EXPECT_EQ(view.GetSample(0), nullptr);
    value.AddSample(1.0f, 4.0f, 0);
    value.AddSample(2.0f, 5.0f, 0);
    EXPECT_EQ(view.GetNumSamples(), 2);
    EXPECT_EQ(view.GetSample(1), &value.mSamples[1]);
    EXPECT_EQ(view.GetSampleValue(0), &value.mSamples[0].mValue);
    for (const int32_t index : {-1, 2, 1 << 30}) {
        EXPECT_EQ(view.GetSample(index), nullptr) << index;
        EXPECT_EQ(view.GetSampleValue(index), nullptr) << index;
    }
    value.mFlags = eValueAdditive | eValueNameNotCollected | (3u << 24);
    EXPECT_TRUE(view.TestFlags(eValueAdditive));
    view.ClearFlags(eValueNameNotCollected);
    EXPECT_EQ(value.mFlags, eValueAdditive | (3u << 24));
    view.SetFlags(eValueInactive);
    EXPECT_TRUE(value.HasFlags(eValueInactive));
    EXPECT_EQ(view.GetKind(), 3);
    value.mName = Symbol("hand");
    EXPECT_EQ(view.GetName(), Symbol("hand"));
}

// GetKeys fills each array it is given with the samples' times, modes and values; null arrays are skipped.
TEST(KeyframedKeys, GetKeys) {
    KeyframedValue<float> value;
    value.AddSample(1.0f, 4.0f, eTangentFlat);
    value.AddSample(0.5f, 3.0f, 0);
    DCArray<float> times;
    times.PushBack(99.0f);
    DCArray<float> values;
    EXPECT_EQ(value.GetKeys(&times, nullptr, &values), 2);
    ASSERT_EQ(times.GetSize(), 2);
    EXPECT_EQ(times[0], 0.5f);
    EXPECT_EQ(times[1], 1.0f);
    ASSERT_EQ(values.GetSize(), 2);
    EXPECT_EQ(values[1], 4.0f);
    DCArray<int32_t> modes;
    value.GetKeys(nullptr, &modes, nullptr);
    ASSERT_EQ(modes.GetSize(), 2);
    EXPECT_EQ(modes[0], eTangentKnot);
    EXPECT_EQ(modes[1], eTangentFlat);
}

// A copy has the source's name, flags, range, samples and capacity, and changes apart from it.
TEST(KeyframedKeys, Copy) {
    KeyframedValue<String> value;
    value.mName = Symbol("line");
    value.mFlags = eValueAdditive;
    value.mMinVal = "a";
    value.mMaxVal = "z";
    value.mSamples.Reserve(8);
    for (const char* text : {"one", "two", "three"})
        value.AddSample(float(value.GetNumSamples()), String(text), 0);
    KeyframedValue<String> copy(value);
    EXPECT_EQ(copy.mName, Symbol("line"));
    EXPECT_EQ(copy.mFlags, uint32_t(eValueAdditive));
    EXPECT_EQ(copy.mMinVal, "a");
    EXPECT_EQ(copy.mMaxVal, "z");
    EXPECT_EQ(copy.mSamples.GetCapacity(), 8);
    ASSERT_EQ(copy.GetNumSamples(), 3);
    EXPECT_EQ(copy.mSamples[2].mValue, "three");
    copy.mSamples[2].mValue = "four";
    EXPECT_EQ(value.mSamples[2].mValue, "three");
}

// Reached through either interface, the value answers its own description and its start; the description
// names the value type's family and lists the stored members in their order.
TEST(KeyframedKeys, DescriptionBehindEitherInterface) {
    KeyframedValue<float> value;
    AnimationValueInterfaceBase& typed = value;
    KeyframedValueInterface& view = value;
    MetaClassDescription* const description = typed.GetMetaClassDescription();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(view.GetMetaClassDescription(), description);
    EXPECT_EQ(typed.GetDescribedObject(), static_cast<void*>(&value));
    EXPECT_EQ(view.GetDescribedObject(), static_cast<void*>(&value));
    EXPECT_EQ(typed.GetValueDescription(), GetMetaClassDescription<float>());
    EXPECT_STREQ(description->GetTypeName().c_str(), "KeyframedValue<float>");
    const char* const names[] = {"Baseclass_AnimatedValueInterface<T>", "Baseclass_KeyframedValueInterface",
                                 "mMinVal", "mMaxVal", "mSamples"};
    const MetaMemberDescription* member = description->mpFirstMember;
    for (const char* name : names) {
        ASSERT_NE(member, nullptr) << name;
        EXPECT_STREQ(member->mpName, name);
        member = member->mpNextMember;
    }
    EXPECT_EQ(member, nullptr);
    EXPECT_NE(view.GetSampleDescription(), nullptr);
    EXPECT_NE(KeyframedValue<int32_t>().GetMetaClassDescription(), description);
}
