// The stored form of animated vertex samples: a value is written as its own private block (an empty one
// as 0 samples of 12 bytes, holding that empty block afterwards), and keyframed vertex-normal values read
// back with empty and filled keys.
#include <gtest/gtest.h>

#include <vector>

#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValueImpl.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"

namespace {

C3NormalSamples SfNormals(std::initializer_list<Vector3> samples) {
    C3NormalSamples value;
    value.mpData = new C3VertexSampleDataBase();
    value.mpData->Resize(int32_t(samples.size()));
    int32_t i = 0;
    for (const Vector3& v : samples)
        *value.mpData->GetSample(i++) = v;
    return value;
}

class VertexSampleStoredForm : public ::testing::Test {
protected:
    VertexSampleStoredForm() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
    }
};

} // namespace

// An empty value writes 0 samples of 12 bytes, then holds an empty block of its own.
TEST_F(VertexSampleStoredForm, EmptyValueWritesAnEmptyBlock) {
    C3NormalSamples empty;
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(empty);
    ASSERT_GE(bytes.size(), 8u);
    const std::vector<uint8_t> tail(bytes.end() - 8, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0, 0, 0, 0, 12, 0, 0, 0}));
    ASSERT_NE(empty.mpData.get(), nullptr);
    EXPECT_EQ(empty.mpData->GetNumSamples(), 0);
    EXPECT_EQ(empty.mpData->GetSampleSize(), 12);

    // A shared block is written from a private copy: the other holder keeps its own.
    C3PositionSamples shared;
    shared.mpData = new C3VertexSampleDataBase();
    shared.mpData->Resize(1);
    const C3PositionSamples other = shared;
    cvtest::WriteDescribedChecked(shared);
    EXPECT_NE(shared.mpData.get(), other.mpData.get());
    C3PositionSamples read;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(shared), read));
    EXPECT_EQ(read.GetNumSamples(), 1);
}

// A keyframed vertex-normal value with empty bounds, an empty key and a key of two normals reads back the
// same: the empty key empty, the other's samples exact, the reciprocal recomputed.
TEST_F(VertexSampleStoredForm, KeyframedNormalsReadBack) {
    KeyframedValue<C3NormalSamples> written;
    written.mName = Symbol("normals");
    written.AddSample(0.0f, C3NormalSamples(), eTangentKnot);
    written.AddSample(0.5f, SfNormals({{0, 0, 1}, {0.6f, 0.8f, 0}}), eTangentFlat);
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(written);
    KeyframedValue<C3NormalSamples> read;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    EXPECT_EQ(read.mName, Symbol("normals"));
    EXPECT_EQ(read.mMinVal.GetNumSamples(), 0);
    ASSERT_EQ(read.mSamples.GetSize(), 2);
    EXPECT_EQ(read.mSamples[0].mValue.GetNumSamples(), 0);
    ASSERT_EQ(read.mSamples[1].mValue.GetNumSamples(), 2);
    EXPECT_EQ(*read.mSamples[1].mValue.mpData->GetSample(1), Vector3(0.6f, 0.8f, 0));
    EXPECT_EQ(read.mSamples[1].mTangentMode, eTangentFlat);
    EXPECT_FLOAT_EQ(read.mSamples[0].mRecipTimeToNextSample, 2.0f);
}
