// Compressed phoneme keys: fields of width 0 take their defaults, keys hold step-wise (a time exactly on
// a key still shows the key before while playing forward), indices past the mouth-shape table read as
// "Default", every key can be handed out, additive values write the key unscaled, and damaged streams
// fail the read with one console line.
#include <gtest/gtest.h>

#include <bit>

#include "anim/compressed/CompressedPhonemeKeys.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/CompressedStreamKeysBytes.h"
#include "tests/anim/PhonemeVertexKeysBytes.h"

namespace {

using lipvertex_bytes::FrameTimes;
using lipvertex_bytes::PhonemeBlock;
using lipvertex_bytes::PhonemeStream;
using LoadedPhonemeKeys = stream_keys::Loaded<CompressedPhonemeKeys>;

// One 30th of a second as the time stream steps it.
const float kFrame = std::bit_cast<float>(0x3D088889u);

std::vector<uint8_t> PkForm(const std::vector<PhonemeBlock>& blocks, uint32_t keys) {
    return CompressedStreamForm(PhonemeStream(blocks), FrameTimes(keys));
}

ComputedValue<PhonemeKey> PkSample(CompressedPhonemeKeys& value, float time, float contribution = 1.0f) {
    ComputedValue<PhonemeKey> record;
    value.ComputeValue(&record, nullptr, time, &contribution);
    return record;
}

// Three keys 1/30 s apart: "AA", "EE", "I", each with its own hold.
PhonemeBlock ThreeKeys() {
    PhonemeBlock b;
    b.mWidths[1] = 2;
    b.mRange = 3.0f;
    b.mKeys = {{0, {0, 1, 0, 0}}, {1, {0, 2, 0, 0}}, {2, {0, 3, 0, 0}}};
    return b;
}

class CompressedPhonemeKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
    }
};

} // namespace

// A field of width 0 takes its default from the block: fade-in and fade-out the range, hold 0,
// contribution 1; fields with widths scale the range (the contribution 1).
TEST_F(CompressedPhonemeKeysTest, FieldsAndTheirDefaults) {
    PhonemeBlock zero;
    zero.mRange = 0.5f;
    zero.mKeys = {{3, {}}};
    PhonemeBlock wide;
    for (uint32_t& w : wide.mWidths)
        w = 4;
    wide.mRange = 2.0f;
    wide.mKeys = {{6, {15, 5, 0, 3}}};
    LoadedPhonemeKeys v(PkForm({zero, wide}, 2));
    ASSERT_TRUE(v.mbRead);
    ASSERT_EQ(v.mValue.GetKeyCount(), 2u);
    const PhonemeKey first = PkSample(v.mValue, 0.0f).mValue;
    EXPECT_EQ(first.mPhoneme, Symbol("O"));
    EXPECT_FLOAT_EQ(first.mFadeInTime, 0.5f);
    EXPECT_FLOAT_EQ(first.mHoldTime, 0.0f);
    EXPECT_FLOAT_EQ(first.mFadeOutTime, 0.5f);
    EXPECT_FLOAT_EQ(first.mTargetContribution, 1.0f);
    const PhonemeKey second = PkSample(v.mValue, 1.0f).mValue;
    EXPECT_EQ(second.mPhoneme, Symbol("FV"));
    EXPECT_FLOAT_EQ(second.mFadeInTime, 2.0f);
    EXPECT_NEAR(second.mHoldTime, 0.6666667f, 1e-6f);
    EXPECT_FLOAT_EQ(second.mFadeOutTime, 0.0f);
    EXPECT_NEAR(second.mTargetContribution, 0.2f, 1e-6f);
}

// Step sampling: before key 0 key 0, after the last the last; playing forward, a time exactly on key 1
// still shows key 0, and once the stream stands on the next interval the same time shows key 1; going
// back rewinds.
TEST_F(CompressedPhonemeKeysTest, KeysHoldStepWise) {
    LoadedPhonemeKeys v(PkForm({ThreeKeys()}, 3));
    ASSERT_TRUE(v.mbRead);
    struct Case {
        float mTime;
        const char* mPhoneme;
        float mHold;
    };
    const Case cases[] = {
        {-1.0f, "AA", 1.0f},         {0.5f * kFrame, "AA", 1.0f}, {kFrame, "AA", 1.0f},
        {1.5f * kFrame, "EE", 2.0f}, {kFrame, "EE", 2.0f},        {5.0f, "I", 3.0f},
        {0.2f * kFrame, "AA", 1.0f}, {2.5f * kFrame, "I", 3.0f},
    };
    for (const Case& c : cases) {
        const ComputedValue<PhonemeKey> r = PkSample(v.mValue, c.mTime, 0.3f);
        EXPECT_EQ(r.mValue.mPhoneme, Symbol(c.mPhoneme)) << c.mTime;
        EXPECT_FLOAT_EQ(r.mValue.mHoldTime, c.mHold) << c.mTime;
        EXPECT_FLOAT_EQ(r.mContribution, 0.3f) << c.mTime;
    }
}

// Indices 13 and above are past the table: they read as "Default"; 11 and 12 are the table's own.
TEST_F(CompressedPhonemeKeysTest, IndicesPastTheTableReadAsDefault) {
    PhonemeBlock b;
    b.mRange = 1.0f;
    b.mKeys = {{11, {}}, {12, {}}, {13, {}}, {15, {}}};
    LoadedPhonemeKeys v(PkForm({b}, 4));
    ASSERT_TRUE(v.mbRead);
    DCArray<PhonemeKey> keys;
    ASSERT_EQ(v.mValue.GetKeys(nullptr, nullptr, &keys), 4);
    const char* const expected[] = {"Default", "Neutral", "Default", "Default"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(keys[i].mPhoneme, Symbol(expected[i])) << i;
}

// GetKeys answers the count with every array null; times come 1e-6 late, every mode is flat, and the
// keys are those the sampler shows. Sampling afterwards rewinds to the key it needs.
TEST_F(CompressedPhonemeKeysTest, GetKeysHandsOutEveryKey) {
    LoadedPhonemeKeys v(PkForm({ThreeKeys()}, 3));
    ASSERT_TRUE(v.mbRead);
    EXPECT_EQ(PkSample(v.mValue, 1.5f * kFrame).mValue.mPhoneme, Symbol("EE"));
    EXPECT_EQ(v.mValue.GetKeys(nullptr, nullptr, nullptr), 3);
    DCArray<float> times;
    DCArray<int32_t> modes;
    DCArray<PhonemeKey> keys;
    ASSERT_EQ(v.mValue.GetKeys(&times, &modes, &keys), 3);
    ASSERT_EQ(times.GetSize(), 3);
    ASSERT_EQ(modes.GetSize(), 3);
    ASSERT_EQ(keys.GetSize(), 3);
    const float expectedTimes[] = {1e-6f, kFrame + 1e-6f, 2.0f * kFrame + 1e-6f};
    const char* const phonemes[] = {"AA", "EE", "I"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(times[i], expectedTimes[i]) << i;
        EXPECT_EQ(modes[i], 4) << i;
        EXPECT_EQ(keys[i].mPhoneme, Symbol(phonemes[i])) << i;
        EXPECT_FLOAT_EQ(keys[i].mHoldTime, float(i + 1)) << i;
    }
    EXPECT_EQ(PkSample(v.mValue, 0.0f).mValue.mPhoneme, Symbol("AA"));
}

// An additive value writes the key as its additive value, unscaled, with contribution 0; without keys
// the default key shows with contribution 0.
TEST_F(CompressedPhonemeKeysTest, AdditiveAndEmptyValues) {
    LoadedPhonemeKeys v(PkForm({ThreeKeys()}, 3));
    ASSERT_TRUE(v.mbRead);
    v.mValue.mFlags |= eValueAdditive;
    const ComputedValue<PhonemeKey> additive = PkSample(v.mValue, 1.5f * kFrame, 0.4f);
    EXPECT_EQ(additive.mAdditiveValue.mPhoneme, Symbol("EE"));
    EXPECT_FLOAT_EQ(additive.mAdditiveValue.mHoldTime, 2.0f);
    EXPECT_FLOAT_EQ(additive.mContribution, 0.0f);
    EXPECT_EQ(additive.mValue.mPhoneme, Symbol("Neutral"));

    LoadedPhonemeKeys empty(CompressedStreamForm({}, {}));
    ASSERT_TRUE(empty.mbRead);
    const ComputedValue<PhonemeKey> none = PkSample(empty.mValue, 0.5f, 0.7f);
    EXPECT_EQ(none.mValue, PhonemeKey());
    EXPECT_FLOAT_EQ(none.mValue.mTargetContribution, 1.0f);
    EXPECT_FLOAT_EQ(none.mContribution, 0.0f);
}

// A copy reads the same keys as its source.
TEST_F(CompressedPhonemeKeysTest, CopyReadsTheSameKeys) {
    LoadedPhonemeKeys v(PkForm({ThreeKeys()}, 3));
    ASSERT_TRUE(v.mbRead);
    PkSample(v.mValue, 5.0f);
    CompressedPhonemeKeys copy(v.mValue);
    EXPECT_EQ(PkSample(copy, 1.5f * kFrame).mValue.mPhoneme, Symbol("EE"));
    EXPECT_EQ(PkSample(copy, 0.0f).mValue.mPhoneme, Symbol("AA"));
}

// Damaged streams fail the read with one console line and leave no keys: a key stream cut short, a
// width no field has, a header shorter than 32 bits, fewer key times than keys, a block length past the
// bytes left.
TEST_F(CompressedPhonemeKeysTest, DamagedStreamsFailCleanly) {
    std::vector<uint8_t> cut = PhonemeStream({ThreeKeys()});
    cut.resize(cut.size() - 2);
    PhonemeBlock tooWide;
    tooWide.mWidths[0] = 40;
    tooWide.mRange = 1.0f;
    tooWide.mKeys = {{0, {1, 0, 0, 0}}};
    std::vector<uint8_t> longBlock = CompressedStreamForm(PhonemeStream({ThreeKeys()}), FrameTimes(3));
    longBlock.resize(longBlock.size() - 1);
    const std::vector<std::vector<uint8_t>> forms = {
        CompressedStreamForm(cut, FrameTimes(3)),
        CompressedStreamForm(PhonemeStream({tooWide}, 4, 6), FrameTimes(1)),
        CompressedStreamForm({3, 0, 0}, FrameTimes(3)),
        CompressedStreamForm(PhonemeStream({ThreeKeys()}), {0x05}),
        longBlock,
    };
    for (size_t i = 0; i < forms.size(); ++i) {
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        LoadedPhonemeKeys v(forms[i]);
        EXPECT_FALSE(v.mbRead) << i;
        EXPECT_TRUE(v.mStream.HasError()) << i;
        EXPECT_EQ(v.mValue.GetKeyCount(), 0u) << i;
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), 1u) << i;
        EXPECT_EQ(PkSample(v.mValue, 0.0f).mContribution, 0.0f) << i;
    }
}
