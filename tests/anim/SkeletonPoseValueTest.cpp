// The skeleton pose value: one sample holds at every time, stepped bones hold, flat-to-knot curves leave
// with zero slope, knots interpolate, additive values apply a share of each bone, the pose's coverage
// follows the contributions, bones resolve by name, copies keep capacities, and stored values whose
// samples do not match their bones fail the read.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/SkeletonPose.h"
#include "anim/SkeletonPoseValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/Console.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Set.h"
#include "foundation/Thread.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/object/StreamTestSupport.h"

namespace {

const Quaternion kSpQuarterZ(0, 0, 0.70710678f, 0.70710678f);

// Bones "bone2", "bone0" and one the skeleton lacks; one sample a time, each bone with the same mode.
SkeletonPoseValue SpValue(const std::vector<float>& times, const std::vector<Transform>& values,
                          int32_t mode) {
    SkeletonPoseValue v;
    for (const char* name : {"bone2", "bone0", "missing"}) {
        SkeletonPoseValue::BoneEntry bone;
        bone.mName = Symbol(name);
        v.mBones.PushBack(bone);
    }
    for (size_t i = 0; i < times.size(); ++i) {
        SkeletonPoseValue::Sample s;
        s.mTime = times[i];
        for (int b = 0; b < 3; ++b) {
            s.mValues.PushBack(values[i]);
            s.mTangents.PushBack(mode);
        }
        v.mSamples.PushBack(s);
    }
    v.RecomputeSampleTimes();
    return v;
}

class SkeletonPoseValueTest : public ::testing::Test {
protected:
    SkeletonPoseValueTest() : mSkeleton(cvtest::MakeChainSkeleton(4)) {
        // Poses and the value's scratch come from the main thread's scratch buffer.
        RecordMainThread();
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
        mMark = FastTempBuffer::GetMark();
    }
    ~SkeletonPoseValueTest() override { FastTempBuffer::Release(mMark); }

    SkeletonPose Pose(SkeletonPoseValue& value, float time, float weight = 1.0f) {
        SkeletonPose pose(&mSkeleton);
        EXPECT_TRUE(pose.ResetWithAdditive());
        for (int b = 0; b < 4; ++b)
            mWeights[b] = weight;
        value.ComputeValue(&pose, nullptr, time, mWeights);
        return pose;
    }

    Skeleton mSkeleton;
    float mWeights[4] = {};
    int mMark = 0;
};

} // namespace

// One sample: its transforms at every time, on the bones the skeleton has; the unknown bone is skipped.
TEST_F(SkeletonPoseValueTest, OneSampleIsConstant) {
    SkeletonPoseValue v = SpValue({0.5f}, {Transform(kSpQuarterZ, Vector3(1, 2, 3))}, eTangentKnot);
    for (const float time : {-1.0f, 0.5f, 7.0f}) {
        const SkeletonPose pose = Pose(v, time, 0.6f);
        const Transform bone2 = SkeletonPose::GetBoneTransform(pose.mpValue, 2);
        EXPECT_NEAR(bone2.mTrans.y, 2.0f, 1e-6f) << time;
        EXPECT_NEAR(bone2.mRot.z, 0.70710678f, 1e-6f) << time;
        EXPECT_NEAR(SkeletonPose::GetBoneTransform(pose.mpValue, 0).mTrans.x, 1.0f, 1e-6f) << time;
        EXPECT_FLOAT_EQ(pose.mpContribution[2], 0.6f) << time;
        EXPECT_FLOAT_EQ(pose.mpContribution[1], 0.0f) << time;
    }
    EXPECT_EQ(v.mBones[0].mSkeletonIndex, 2);
    EXPECT_EQ(v.mBones[1].mSkeletonIndex, 0);
    EXPECT_EQ(v.mBones[2].mSkeletonIndex, -1);
}

// Between two samples by mode (translation x from 0 to 1): knots interpolate, a stepped lower sample
// holds until the upper one's time, a flat lower sample before a knot follows -u^3 + 2u^2 (it leaves with
// zero slope toward the mirrored point 2); at an inner sample's time u is 0 on the interval it starts.
TEST_F(SkeletonPoseValueTest, InterpolationByMode) {
    const Transform a(Quaternion(), Vector3(0, 0, 0));
    const Transform c(Quaternion(), Vector3(1, 0, 0));
    struct Case {
        int32_t mLow;
        int32_t mHigh;
        float mTime;
        float mX;
    };
    const Case cases[] = {
        {eTangentKnot, eTangentKnot, 0.25f, 0.25f}, {eTangentStepped, eTangentKnot, 0.99f, 0.0f},
        {eTangentFlat, eTangentKnot, 0.5f, 0.375f}, {eTangentFlat, eTangentKnot, 0.25f, 0.109375f},
        {eTangentKnot, eTangentKnot, 1.0f, 1.0f},   {eTangentStepped, eTangentStepped, 1.0f, 1.0f},
    };
    for (const Case& k : cases) {
        SkeletonPoseValue v = SpValue({0.0f, 1.0f}, {a, c}, eTangentKnot);
        for (int b = 0; b < 3; ++b) {
            v.mSamples[0].mTangents[b] = k.mLow;
            v.mSamples[1].mTangents[b] = k.mHigh;
        }
        const SkeletonPose pose = Pose(v, k.mTime);
        EXPECT_NEAR(SkeletonPose::GetBoneTransform(pose.mpValue, 2).mTrans.x, k.mX, 1e-6f)
            << k.mLow << " " << k.mHigh << " " << k.mTime;
    }
    SkeletonPoseValue three =
        SpValue({0.0f, 1.0f, 2.0f}, {a, c, Transform(Quaternion(), Vector3(5, 0, 0))}, eTangentKnot);
    EXPECT_NEAR(SkeletonPose::GetBoneTransform(Pose(three, 1.0f).mpValue, 0).mTrans.x, 1.0f, 1e-6f);
    EXPECT_NEAR(SkeletonPose::GetBoneTransform(Pose(three, 1.5f).mpValue, 0).mTrans.x, 3.0f, 1e-6f);
}

// An additive value at 0.5 applies half of each bone's rotation (slerped from the identity) and half of
// its translation, leaves the contributions alone and sets the coverage to none.
TEST_F(SkeletonPoseValueTest, AdditiveAppliesAShare) {
    SkeletonPoseValue v = SpValue({0.0f}, {Transform(kSpQuarterZ, Vector3(2, 0, 0))}, eTangentKnot);
    v.mFlags |= eValueAdditive;
    SkeletonPose pose(&mSkeleton);
    ASSERT_TRUE(pose.ResetWithAdditive());
    pose.mCoverage = eCoveragePartial;
    pose.mpContribution[2] = 0.25f;
    const float weights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    v.ComputeValue(&pose, nullptr, 0.0f, weights);
    const Transform added = SkeletonPose::GetBoneTransform(pose.mpAdditiveValue, 2);
    EXPECT_NEAR(added.mRot.z, 0.3826834f, 1e-6f);
    EXPECT_NEAR(added.mRot.w, 0.9238795f, 1e-6f);
    EXPECT_NEAR(added.mTrans.x, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(pose.mpContribution[2], 0.25f);
    EXPECT_EQ(pose.mCoverage, eCoverageNone);
}

// Covering every bone at contribution 1 marks the pose complete; at 0.5 each partial; covering none of
// them (all weights 0) leaves the coverage as it was.
TEST_F(SkeletonPoseValueTest, CoverageFollowsTheContributions) {
    SkeletonPoseValue v;
    for (int b = 0; b < 4; ++b) {
        SkeletonPoseValue::BoneEntry bone;
        bone.mName = Symbol(("bone" + std::to_string(b)).c_str());
        v.mBones.PushBack(bone);
    }
    SkeletonPoseValue::Sample s;
    for (int b = 0; b < 4; ++b) {
        s.mValues.PushBack(Transform());
        s.mTangents.PushBack(eTangentKnot);
    }
    v.mSamples.PushBack(s);
    EXPECT_EQ(Pose(v, 0.0f, 1.0f).mCoverage, eCoverageFull);
    EXPECT_EQ(Pose(v, 0.0f, 0.5f).mCoverage, eCoveragePartial);
    EXPECT_EQ(Pose(v, 0.0f, 0.0f).mCoverage, eCoverageNone);
}

// Names: flagged bones are not collected. Sample times: reciprocal gaps, 0 for 1e-4 or less, 1 on the
// last; bone indices become places.
TEST_F(SkeletonPoseValueTest, NamesAndSampleTimes) {
    SkeletonPoseValue v = SpValue({0.0f, 0.5f, 0.50005f, 2.0f},
                                  {Transform(), Transform(), Transform(), Transform()}, eTangentKnot);
    v.mBones[1].mFlags = eValueNameNotCollected;
    Set<Symbol> names;
    v.CollectNames(names);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names.count(Symbol("bone0")), 0u);
    EXPECT_FLOAT_EQ(v.mSamples[0].mRecipTimeToNextSample, 2.0f);
    EXPECT_FLOAT_EQ(v.mSamples[1].mRecipTimeToNextSample, 0.0f);
    EXPECT_NEAR(v.mSamples[2].mRecipTimeToNextSample, 0.6666889f, 1e-5f);
    EXPECT_FLOAT_EQ(v.mSamples[3].mRecipTimeToNextSample, 1.0f);
    EXPECT_EQ(v.mBones[2].mSkeletonIndex, 2);
}

// A copy keeps both arrays' capacities, also when they are empty; a new bone entry made by its
// description holds -1 as its index; the stored form reads back with unresolved bones.
TEST_F(SkeletonPoseValueTest, CopiesDescriptionsAndStoredForm) {
    SkeletonPoseValue empty;
    empty.mBones.Reserve(7);
    empty.mSamples.Reserve(5);
    const SkeletonPoseValue emptyCopy(empty);
    EXPECT_EQ(emptyCopy.mBones.GetCapacity(), 7);
    EXPECT_EQ(emptyCopy.mSamples.GetCapacity(), 5);
    SkeletonPoseValue v =
        SpValue({0.0f, 1.0f}, {Transform(), Transform(kSpQuarterZ, Vector3(0, 4, 0))}, eTangentSmooth);
    v.mSamples.Reserve(9);
    const SkeletonPoseValue copy(v);
    EXPECT_EQ(copy.mSamples.GetCapacity(), 9);
    EXPECT_EQ(copy.mSamples[1].mValues[1].mTrans.y, 4.0f);

    MetaClassDescription* const boneType = GetMetaClassDescription<SkeletonPoseValue::BoneEntry>();
    void* const made = boneType->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<SkeletonPoseValue::BoneEntry*>(made)->mSkeletonIndex, -1);
    EXPECT_EQ(static_cast<SkeletonPoseValue::BoneEntry*>(made)->mFlags, 0u);
    boneType->Delete(made);

    Pose(v, 0.5f);
    std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(v);
    SkeletonPoseValue read;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    ASSERT_EQ(read.mBones.GetSize(), 3);
    ASSERT_EQ(read.mSamples.GetSize(), 2);
    EXPECT_EQ(read.mBones[0].mName, Symbol("bone2"));
    EXPECT_EQ(read.mBones[0].mSkeletonIndex, -1);
    EXPECT_FLOAT_EQ(read.mSamples[0].mRecipTimeToNextSample, 1.0f);
    EXPECT_EQ(read.mSamples[1].mTangents[2], eTangentSmooth);
    EXPECT_NEAR(read.mSamples[1].mValues[0].mRot.z, 0.70710678f, 1e-6f);
}

// Read as an animation reads its values: a sample short of a bone, or times that go back, fail with one
// console line and leave no bones or samples; a sound value reads.
TEST_F(SkeletonPoseValueTest, DamagedValuesFailTheRead) {
    SkeletonPoseValue shortSample = SpValue({0.0f, 1.0f}, {Transform(), Transform()}, eTangentKnot);
    shortSample.mSamples[1].mTangents.Clear();
    shortSample.mSamples[1].mTangents.PushBack(eTangentKnot);
    shortSample.mSamples[1].mTangents.PushBack(eTangentKnot);
    SkeletonPoseValue backwards = SpValue({1.0f, 0.5f}, {Transform(), Transform()}, eTangentKnot);
    SkeletonPoseValue sound = SpValue({0.0f, 1.0f}, {Transform(), Transform()}, eTangentKnot);
    struct Case {
        SkeletonPoseValue* mpValue;
        bool mbSound;
    };
    for (const Case& c : {Case{&shortSample, false}, Case{&backwards, false}, Case{&sound, true}}) {
        std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(*c.mpValue);
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenRead(s, bytes));
        AnimationSerializeContext context;
        context.mpStream = &s;
        SkeletonPoseValue read;
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        EXPECT_EQ(read.Serialize(context, 0) == eMetaOp_Succeed, c.mbSound);
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), c.mbSound ? 0u : 1u);
        EXPECT_EQ(read.mSamples.GetSize(), c.mbSound ? 2 : 0);
        EXPECT_EQ(read.mBones.GetSize(), c.mbSound ? 3 : 0);
    }
}
