// The stored form of keyframed values read back: reciprocals derived while reading (0 for keys too close,
// 1.0 on the last), the older four-byte flag, a sample count past the bytes refused, keys of the chosen
// types, and every family found by its name after start-up registration.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValueImpl.h"
#include "anim/values/SingleValue.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"

namespace cvtest {
namespace {

class KeyframedStoredForm : public ::testing::Test {
protected:
    KeyframedStoredForm() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
    }
};

// Times 0, 0.5, 0.5 and 2: the repeated time gives 0, never an infinite reciprocal.
TEST_F(KeyframedStoredForm, ReciprocalsAreDerivedWhileReading) {
    KeyframedValue<float> written;
    for (const float t : {0.0f, 0.5f, 0.5f, 2.0f})
        written.AddSample(t, t * 3.0f, eTangentKnot);
    const std::vector<uint8_t> bytes = WriteDescribedChecked(written);
    KeyframedValue<float> read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    ASSERT_EQ(read.mSamples.GetSize(), 4);
    EXPECT_EQ(read.mSamples[0].mRecipTimeToNextSample, 2.0f);
    EXPECT_EQ(read.mSamples[1].mRecipTimeToNextSample, 0.0f);
    EXPECT_FLOAT_EQ(read.mSamples[2].mRecipTimeToNextSample, 0.6666667f);
    EXPECT_EQ(read.mSamples[3].mRecipTimeToNextSample, 1.0f);
    EXPECT_EQ(read.mSamples[3].mValue, 6.0f);

    KeyframedValue<float> single;
    single.AddSample(1.0f, 5.0f, eTangentKnot);
    KeyframedValue<float> readSingle;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(single), readSingle));
    ASSERT_EQ(readSingle.mSamples.GetSize(), 1);
    EXPECT_EQ(readSingle.mSamples[0].mRecipTimeToNextSample, 1.0f);
}

// A flag byte other than '0' or '1' starts an older four-byte flag: three more bytes are taken and the
// flag is true; the mode and value after it still read right.
TEST_F(KeyframedStoredForm, FourByteFlagOfOlderData) {
    KeyframedValue<float> written;
    written.AddSample(0.25f, 7.0f, eTangentStepped);
    written.mSamples[0].mbInterpolateToNextKey = false;
    std::vector<uint8_t> bytes = WriteDescribedChecked(written);
    // The one sample ends the stream: time, flag, mode, value.
    const size_t flag = bytes.size() - 9;
    ASSERT_EQ(bytes[flag], 0x30);
    bytes[flag] = 0x02;
    bytes.insert(bytes.begin() + std::ptrdiff_t(flag) + 1, {0x00, 0x00, 0x00});
    KeyframedValue<float> read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    ASSERT_EQ(read.mSamples.GetSize(), 1);
    EXPECT_TRUE(read.mSamples[0].mbInterpolateToNextKey);
    EXPECT_EQ(read.mSamples[0].mTangentMode, eTangentStepped);
    EXPECT_EQ(read.mSamples[0].mValue, 7.0f);
}

// A sample count that the bytes left cannot hold fails the read instead of sizing a huge array.
TEST_F(KeyframedStoredForm, SampleCountPastTheBytesFails) {
    KeyframedValue<float> written;
    written.AddSample(0.0f, 1.0f, eTangentKnot);
    std::vector<uint8_t> bytes = WriteDescribedChecked(written);
    // The count sits before the one 13-byte sample.
    const size_t count = bytes.size() - 13 - 4;
    ASSERT_EQ(bytes[count], 1);
    bytes[count + 3] = 0x10;
    KeyframedValue<float> read;
    EXPECT_FALSE(ReadDescribed(bytes, read));
    EXPECT_EQ(read.mSamples.GetSize(), 0);
}

// Start-up registration builds every family by its stored type name, so that a file naming one finds it.
TEST_F(KeyframedStoredForm, RegistrationBuildsEveryFamilyByName) {
    const char* const names[] = {
        "KeyframedValue<PhonemeKey>",    "SingleValue<PhonemeKey>",      "KeyframedValue<ScriptEnum>",
        "SingleValue<ScriptEnum>",       "KeyframedValue<String>",       "KeyframedValue<Transform>",
        "AnimatedValueInterface<Polar>", "SingleValue<Handle<D3DMesh>>",
    };
    for (const char* name : names)
        EXPECT_NE(MetaClassDescription::FindBySymbol(Symbol(name).GetCRC()), nullptr) << name;
}

// A description asked for before start-up registration is the one registration keeps: running it again
// adds no second serialise operation; the abstract base makes no objects.
TEST_F(KeyframedStoredForm, RegistrationAddsNoOperationTwice) {
    RegisterAllAnimatedValueDescriptions();
    for (MetaClassDescription* const description :
         {GetMetaClassDescription<KeyframedValue<float>>(),
          GetMetaClassDescription<KeyframedValue<PhonemeKey>>(), GetSingleValueDescription<ScriptEnum>()}) {
        int serialisers = 0;
        for (const MetaOperation* o = description->mpFirstOperation; o; o = o->mpNext)
            serialisers += o->id == eMetaOp_Serialize;
        EXPECT_EQ(serialisers, 1) << description->GetTypeName().c_str();
    }
    EXPECT_EQ(GetMetaClassDescription<AnimationValueInterfaceBase>()->New(), nullptr);
}

// Keys of the chosen types read back as written: mouth shapes with their times, enumeration texts.
TEST_F(KeyframedStoredForm, PhonemeAndEnumerationKeysReadBack) {
    KeyframedValue<PhonemeKey> mouth;
    PhonemeKey open;
    open.mPhoneme = Symbol("A");
    open.mFadeInTime = 0.125f;
    open.mTargetContribution = 0.5f;
    mouth.AddSample(0.0f, open, eTangentKnot);
    mouth.AddSample(0.5f, PhonemeKey(), eTangentStepped);
    KeyframedValue<PhonemeKey> mouthRead;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(mouth), mouthRead));
    ASSERT_EQ(mouthRead.mSamples.GetSize(), 2);
    EXPECT_EQ(mouthRead.mSamples[0].mValue, open);
    EXPECT_EQ(mouthRead.mSamples[1].mValue, PhonemeKey());
    EXPECT_EQ(mouthRead.mSamples[0].mRecipTimeToNextSample, 2.0f);

    KeyframedValue<ScriptEnum> mood;
    mood.AddSample(1.0f, ScriptEnum{"eAngry"}, eTangentStepped);
    KeyframedValue<ScriptEnum> moodRead;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(mood), moodRead));
    ASSERT_EQ(moodRead.mSamples.GetSize(), 1);
    EXPECT_EQ(moodRead.mSamples[0].mValue.mCurValue, "eAngry");
}

// The reader keeps every stored tangent mode: a bool pair of knots switches halfway through its segment
// (it is not turned into a step), and an unresolved key samples as one (its straight run on), not as the
// step its flag would resolve it to.
TEST_F(KeyframedStoredForm, StoredTangentModesReadBackAsWritten) {
    KeyframedValue<bool> lamp;
    for (const bool on : {false, true}) {
        KeyframedSample<bool>& sample = lamp.mSamples.PushBackDefault();
        sample.mTime = on ? 1.0f : 0.0f;
        sample.mValue = on;
        sample.mTangentMode = eTangentKnot;
    }
    KeyframedValue<bool> lampRead;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(lamp), lampRead));
    ASSERT_EQ(lampRead.mSamples.GetSize(), 2);
    EXPECT_EQ(lampRead.mSamples[0].mTangentMode, eTangentKnot);
    EXPECT_EQ(lampRead.mSamples[1].mTangentMode, eTangentKnot);
    const float whole = 1.0f;
    for (const auto& [time, expected] :
         {std::pair{0.25f, false}, std::pair{0.5f, true}, std::pair{0.75f, true}}) {
        ComputedValue<bool> record;
        lampRead.ComputeValue(&record, nullptr, time, &whole);
        EXPECT_EQ(record.mValue, expected) << time;
    }

    KeyframedValue<float> ramp;
    for (const float t : {0.0f, 2.0f}) {
        KeyframedSample<float>& sample = ramp.mSamples.PushBackDefault();
        sample.mTime = t;
        sample.mValue = t * 5.0f;
        sample.mbInterpolateToNextKey = false;
        sample.mTangentMode = t == 0.0f ? eTangentUnknown : eTangentKnot;
    }
    KeyframedValue<float> rampRead;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(ramp), rampRead));
    ASSERT_EQ(rampRead.mSamples.GetSize(), 2);
    EXPECT_EQ(rampRead.mSamples[0].mTangentMode, eTangentUnknown);
    EXPECT_EQ(rampRead.mSamples[0].mRecipTimeToNextSample, 0.5f);
    ComputedValue<float> record;
    rampRead.ComputeValue(&record, nullptr, 1.0f, &whole);
    EXPECT_FLOAT_EQ(record.mValue, 5.0f);
}

} // namespace
} // namespace cvtest
