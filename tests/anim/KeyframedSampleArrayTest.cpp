// Arrays of keyframe samples behind the container interface and their reflection operations: growth by
// max(4, capacity), insertion and removal with default samples, resize, the stored form appended to what
// an array holds, the state check counting elements, and equivalence member by member (different sizes,
// a different reciprocal, handles by record, padding never).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "anim/values/KeyframedValue.h"
#include "anim/values/KeyframedValueMeta.h"
#include "foundation/Polar.h"
#include "foundation/Transform.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

using SaFloatSamples = DCArray<KeyframedSample<float>>;

KeyframedSample<float> SaSample(float time, float value, float reciprocal = 1.0f) {
    KeyframedSample<float> s;
    s.mTime = time;
    s.mValue = value;
    s.mRecipTimeToNextSample = reciprocal;
    s.mTangentMode = eTangentKnot;
    return s;
}

template <class Array> bool SaEquivalent(Array& a, Array& b) {
    MetaEquivalence equivalence;
    equivalence.mpOther = &b;
    RunMetaOperation(&a, GetMetaClassDescription<Array>(), nullptr, eMetaOp_Equivalence, &equivalence);
    return equivalence.mbEqual;
}

} // namespace

// Insertion grows the capacity 0, 4, 8, 16; a null value inserts the default sample; inserting at 0
// moves the others up; removal shifts down and an empty array ignores it; the element name is the index.
TEST(KeyframedSampleArray, InsertRemoveAndGrowth) {
    DCArray<KeyframedSample<Quaternion>> rotations;
    ContainerInterface& array = rotations;
    const int expectCapacity[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        array.AddElement(array.GetNumElements(), nullptr, nullptr, nullptr);
        EXPECT_EQ(rotations.GetCapacity(), expectCapacity[i]) << i;
    }
    const KeyframedSample<Quaternion>& fresh = rotations[8];
    EXPECT_EQ(fresh.mTime, 0.0f);
    EXPECT_EQ(fresh.mRecipTimeToNextSample, 1.0f);
    EXPECT_TRUE(fresh.mbInterpolateToNextKey);
    EXPECT_EQ(fresh.mTangentMode, eTangentUnknown);
    EXPECT_EQ(fresh.mValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(DCArray<KeyframedSample<Polar>>().GetSize(), 0);
    EXPECT_EQ(KeyframedSample<Polar>().mValue.mR, 1.0f);
    EXPECT_EQ(array.GetElementName(12), "12");

    SaFloatSamples numbers;
    for (int i = 0; i < 3; ++i)
        numbers.PushBack(SaSample(float(i + 1), 0.0f));
    const KeyframedSample<float> first = SaSample(0.0f, 9.0f);
    numbers.AddElement(0, nullptr, &first, nullptr);
    ASSERT_EQ(numbers.GetSize(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(numbers[i].mTime, float(i)) << i;
    numbers.RemoveElement(0);
    EXPECT_EQ(numbers.GetSize(), 3);
    EXPECT_EQ(numbers[0].mTime, 1.0f);
    SaFloatSamples empty;
    empty.RemoveElement(0);
    EXPECT_EQ(empty.GetSize(), 0);
}

// Removing or resizing away string samples frees their text; Resize(3) on an empty array gives size and
// capacity 3 of default samples.
TEST(KeyframedSampleArray, ResizeAndOwningValues) {
    DCArray<KeyframedSample<String>> lines;
    lines.Resize(3);
    EXPECT_EQ(lines.GetSize(), 3);
    EXPECT_EQ(lines.GetCapacity(), 3);
    EXPECT_EQ(lines[2].mRecipTimeToNextSample, 1.0f);
    lines[0].mValue = "a text too long for the inline buffer of a string";
    lines[2].mValue = "another text too long for the inline buffer";
    lines.RemoveElement(2);
    EXPECT_EQ(lines.GetSize(), 2);
    lines.Resize(0);
    EXPECT_EQ(lines.GetSize(), 0);
    EXPECT_EQ(lines.GetCapacity(), 3);
}

// Writing puts the count and every sample; reading appends to what the array holds; the reciprocal is
// not stored.
TEST(KeyframedSampleArray, StoredFormAppends) {
    RegisterMetaClassDescriptions();
    SaFloatSamples written;
    written.PushBack(SaSample(0.0f, 1.0f, 4.0f));
    written.PushBack(SaSample(0.25f, 2.0f, 4.0f));
    written.PushBack(SaSample(0.5f, 3.0f));
    std::vector<uint8_t> file;
    {
        MetaStream s;
        ASSERT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("a.bin", &file),
                                    MetaStream::eMetaStream_Write));
        EXPECT_TRUE(PerformMetaSerialize(s, &written, GetMetaClassDescription<SaFloatSamples>()));
        s.Close();
    }
    SaFloatSamples read;
    read.PushBack(SaSample(7.0f, 7.0f));
    read.PushBack(SaSample(8.0f, 8.0f));
    MetaStream s;
    ASSERT_TRUE(
        s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("a.bin", file), MetaStream::eMetaStream_Read));
    EXPECT_TRUE(PerformMetaSerialize(s, &read, GetMetaClassDescription<SaFloatSamples>()));
    ASSERT_EQ(read.GetSize(), 5);
    EXPECT_EQ(read[1].mTime, 8.0f);
    EXPECT_EQ(read[3].mTime, 0.25f);
    EXPECT_EQ(read[3].mValue, 2.0f);
    EXPECT_EQ(read[3].mTangentMode, eTangentKnot);
    EXPECT_EQ(read[3].mRecipTimeToNextSample, 1.0f);
}

// A count past the stream's bytes fails before anything is allocated, and the array keeps what it held.
TEST(KeyframedSampleArray, DamagedCount) {
    RegisterMetaClassDescriptions();
    std::vector<uint8_t> file;
    {
        MetaStream s;
        ASSERT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("d.bin", &file),
                                    MetaStream::eMetaStream_Write));
        uint32_t count = 0x10000000u;
        s.Serialize(count);
        float time = 1.0f;
        s.Serialize(time);
        s.Close();
    }
    SaFloatSamples read;
    read.PushBack(SaSample(3.0f, 3.0f));
    MetaStream s;
    ASSERT_TRUE(
        s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("d.bin", file), MetaStream::eMetaStream_Read));
    EXPECT_FALSE(PerformMetaSerialize(s, &read, GetMetaClassDescription<SaFloatSamples>()));
    EXPECT_LE(read.GetCapacity(), 64);
    EXPECT_EQ(read[0].mTime, 3.0f);
}

// The state check visits every sample: the same samples give the same checksum, one more sample another.
TEST(KeyframedSampleArray, CheckVisitsEverySample) {
    RegisterMetaClassDescriptions();
    auto checksum = [](int count) {
        SaFloatSamples samples;
        for (int i = 0; i < count; ++i)
            samples.PushBack(SaSample(float(i), 0.0f));
        MetaCheckState check;
        EXPECT_EQ(RunMetaOperation(&samples, GetMetaClassDescription<SaFloatSamples>(), nullptr,
                                   eMetaOp_CheckState, &check),
                  eMetaOp_Succeed);
        return check.mChecksum;
    };
    EXPECT_EQ(checksum(5), checksum(5));
    EXPECT_NE(checksum(5), checksum(6));
    EXPECT_NE(checksum(0), checksum(1));
}

// Equivalence: sizes first, then every member of every sample, the reciprocal included; padding bytes
// never decide.
TEST(KeyframedSampleArray, Equivalence) {
    SaFloatSamples a, b;
    a.PushBack(SaSample(0.0f, 1.0f, 2.0f));
    b.PushBack(SaSample(0.0f, 1.0f, 2.0f));
    EXPECT_TRUE(SaEquivalent(a, b));
    b.PushBack(SaSample(1.0f, 1.0f));
    EXPECT_FALSE(SaEquivalent(a, b));
    b.PopBack();
    b[0].mRecipTimeToNextSample = 0.5f;
    EXPECT_FALSE(SaEquivalent(a, b));
    b[0].mRecipTimeToNextSample = 2.0f;
    b[0].mbInterpolateToNextKey = false;
    EXPECT_FALSE(SaEquivalent(a, b));

    // Two samples alike but for the bytes between the flag and the mode.
    alignas(KeyframedSample<float>) unsigned char left[sizeof(KeyframedSample<float>)];
    alignas(KeyframedSample<float>) unsigned char right[sizeof(KeyframedSample<float>)];
    std::memset(left, 0x00, sizeof left);
    std::memset(right, 0xA5, sizeof right);
    auto* const l = new (left) KeyframedSample<float>();
    auto* const r = new (right) KeyframedSample<float>();
    l->mValue = r->mValue = 3.0f;
    MetaEquivalence equivalence;
    equivalence.mpOther = r;
    RunMetaOperation(l, GetMetaClassDescription<KeyframedSample<float>>(), nullptr, eMetaOp_Equivalence,
                     &equivalence);
    EXPECT_TRUE(equivalence.mbEqual);
}

// Handle samples are equivalent when they refer to the same record, not merely to equal names.
TEST(KeyframedSampleArray, HandleEquivalenceByRecord) {
    ObjCacheManager cache;
    MetaClassDescription* const type = GetMetaClassDescription<PropertySet>();
    HandleObjectInfo* const one = cache.AddObject(String("one.prop"), type->New(), type);
    HandleObjectInfo* const two = cache.AddObject(String("two.prop"), type->New(), type);
    DCArray<KeyframedSample<Handle<PropertySet>>> a, b;
    a.PushBackDefault().mValue.SetObject(one);
    b.PushBackDefault().mValue.SetObject(one);
    EXPECT_TRUE(SaEquivalent(a, b));
    b[0].mValue.SetObject(two);
    EXPECT_FALSE(SaEquivalent(a, b));
}
