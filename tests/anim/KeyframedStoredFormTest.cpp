// The stored form of keyframed values read back: reciprocals derived while reading (0 for keys too close,
// 1.0 on the last), the older four-byte flag, and a sample count past the bytes refused.
#include <gtest/gtest.h>

#include <vector>

#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValueImpl.h"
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

} // namespace
} // namespace cvtest
