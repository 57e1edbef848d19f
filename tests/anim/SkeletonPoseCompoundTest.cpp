// The skeleton pose compound value: which bone values it gathers, how it resolves them to a skeleton's
// bones and what a pose evaluated through it holds.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/SkeletonPose.h"
#include "anim/SkeletonPoseCompoundValue.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/ScratchBuffer.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/SkeletonBytes.h"

namespace {

using BoneValue = KeyframedValue<Transform>;

// A bone curve from (i, 0, 0) at time 0 to (i, 2i, 0) turned about z at time 1, homogeneous.
std::unique_ptr<BoneValue> MakeBoneValue(int i, bool additive = false) {
    auto value = std::make_unique<BoneValue>();
    value->mName = Symbol(("bone" + std::to_string(i)).c_str());
    // AddEntry refuses a value without this flag, as the gathering test shows by clearing it, so
    // the curves made here are acceptable by default.
    value->mFlags |= eValueNameNotCollected;
    if (additive)
        value->mFlags |= eValueAdditive;
    value->AddSample(0.0f, Transform(Quaternion(0, 0, 0, 1), Vector3(float(i), 0, 0)), eTangentKnot);
    // The rotation is unit length (0.36 + 0.64 = 1). The end height depends on the bone: bone2
    // reaches y = 4 and bone5 y = 10, so a value written to the wrong bone shows up in a y check.
    value->AddSample(1.0f, Transform(Quaternion(0, 0, 0.6f, 0.8f), Vector3(float(i), 2.0f * i, 0)),
                     eTangentKnot);
    return value;
}

// Runs one curve through its own ComputeValue, with no compound involved. The record is the
// reference the compound's output for that bone is compared with.
ComputedValue<Transform> SampleAlone(BoneValue& value, float time, float weight) {
    ComputedValue<Transform> record;
    value.ComputeValue(&record, nullptr, time, &weight);
    return record;
}

// Compares component by component, so q and -q count as different even though they turn a bone the
// same way.
void ExpectTransformEq(const Transform& a, const Transform& b) {
    EXPECT_FLOAT_EQ(a.mTrans.x, b.mTrans.x);
    EXPECT_FLOAT_EQ(a.mTrans.y, b.mTrans.y);
    EXPECT_FLOAT_EQ(a.mTrans.z, b.mTrans.z);
    EXPECT_FLOAT_EQ(a.mRot.x, b.mRot.x);
    EXPECT_FLOAT_EQ(a.mRot.y, b.mRot.y);
    EXPECT_FLOAT_EQ(a.mRot.z, b.mRot.z);
    EXPECT_FLOAT_EQ(a.mRot.w, b.mRot.w);
}

class SkeletonPoseCompoundTest : public animtest::MixerTest {
protected:
    SkeletonPoseCompoundTest() : mSkeleton(cvtest::MakeChainSkeleton(60)) {
        // Poses take their arrays from the scratch buffer. The mark is taken before the first of
        // them and released in the destructor, so a pose returned by Evaluate stays readable until
        // the test ends.
        mMark = FastTempBuffer::GetMark();
    }
    ~SkeletonPoseCompoundTest() override { FastTempBuffer::Release(mMark); }

    // Bone values 0 .. count-1, each added with `weight`.
    void AddBones(int count, float weight = 1.0f) {
        for (int i = 0; i < count; ++i) {
            mValues.push_back(MakeBoneValue(i));
            // ASSERT_TRUE returns from this helper only; the calling test carries on after a
            // failure here.
            ASSERT_TRUE(mCompound.AddEntry(mValues.back().get(), weight));
        }
    }
    // Values outlive the compound, which reads them until it goes.
    BoneValue* Keep(std::unique_ptr<BoneValue> value) {
        mValues.push_back(std::move(value));
        return mValues.back().get();
    }
    SkeletonPose Evaluate(float time, const Skeleton& skeleton, int32_t coverageBefore = eCoverageNone) {
        SkeletonPose pose(&skeleton);
        EXPECT_TRUE(pose.ResetWithAdditive());
        pose.mCoverage = coverageBefore;
        // With all-ones weights coming in, a bone's contribution in the result is set by the
        // weight its entry was added with.
        mCompound.ComputeValue(&pose, nullptr, time, GetAllOnesBoneWeights());
        return pose;
    }

    Skeleton mSkeleton;
    // Declared before mCompound because members are destroyed in reverse order: the compound goes
    // first, while the curves it points to still exist. Holding them by unique_ptr keeps their
    // addresses fixed when the vector grows.
    std::vector<std::unique_ptr<BoneValue>> mValues;
    SkeletonPoseCompoundValue mCompound;
    int mMark = 0;
};

TEST_F(SkeletonPoseCompoundTest, EveryBoneGivesFullCoverageAndTheSeparatelySampledValues) {
    // Covers the whole skeleton. 60 is a multiple of four, so there is no padding bone to hold the
    // coverage at partial, unlike the three-bone skeleton further down.
    AddBones(60);
    const SkeletonPose pose = Evaluate(0.25f, mSkeleton);
    EXPECT_EQ(pose.mCoverage, eCoverageFull);
    for (int i = 0; i < 60; ++i) {
        // Time 0.25 lies between the two samples, so interpolation is compared as well, not just
        // stored keys.
        const ComputedValue<Transform> alone = SampleAlone(*mValues[size_t(i)], 0.25f, 1.0f);
        ExpectTransformEq(SkeletonPose::GetBoneTransform(pose.mpValue, i), alone.mValue);
        EXPECT_FLOAT_EQ(pose.mpContribution[i], 1.0f);
    }
    // A plain entry leaves the additive transforms at the identity.
    ExpectTransformEq(SkeletonPose::GetBoneTransform(pose.mpAdditiveValue, 7),
                      Transform(Quaternion(0, 0, 0, 1), Vector3()));
}

TEST_F(SkeletonPoseCompoundTest, HalfTheBonesGivePartialCoverageAndLeaveTheOthersAlone) {
    AddBones(30);
    const SkeletonPose pose = Evaluate(0.5f, mSkeleton);
    EXPECT_EQ(pose.mCoverage, eCoveragePartial);
    // Bones 28 to 31 share a block of four, and the covered range ends inside it: 29 must be
    // written while 30 in the same block stays at 0.
    EXPECT_FLOAT_EQ(pose.mpContribution[29], 1.0f);
    EXPECT_FLOAT_EQ(pose.mpContribution[30], 0.0f);
    // An uncovered bone keeps the zero quaternion left by the reset, which is not a rotation.
    // Readers must go by the contribution of 0 and not use the transform.
    ExpectTransformEq(SkeletonPose::GetBoneTransform(pose.mpValue, 45),
                      Transform(Quaternion(0, 0, 0, 0), {}));
}

TEST_F(SkeletonPoseCompoundTest, NothingContributingLeavesTheCoverageAsItWas) {
    AddBones(10);
    SkeletonPose pose(&mSkeleton);
    ASSERT_TRUE(pose.Reset());
    // Preset to a value that an empty evaluation could not produce itself, so an unwanted write of
    // the coverage would be seen.
    pose.mCoverage = eCoverageFull;
    const std::vector<float> zero(64, 0.0f);
    mCompound.ComputeValue(&pose, nullptr, 0.5f, zero.data());
    EXPECT_EQ(pose.mCoverage, eCoverageFull);
    EXPECT_FLOAT_EQ(pose.mpContribution[3], 0.0f);
}

TEST_F(SkeletonPoseCompoundTest, WhatIsGatheredAndWhatIsNot) {
    BoneValue* const first = Keep(MakeBoneValue(1));
    BoneValue* const sameName = Keep(MakeBoneValue(1));
    BoneValue* const nonHomogeneous = Keep(MakeBoneValue(2));
    nonHomogeneous->mFlags &= ~eValueNameNotCollected;
    BoneValue* const weightless = Keep(MakeBoneValue(3));

    EXPECT_FALSE(mCompound.AddEntry(nonHomogeneous, 1.0f));
    EXPECT_FALSE(mCompound.HasFlags(eValueNameNotCollected));
    // Accepted but not stored: the call returns true, yet bone3 is not found below. A true result
    // means the value was not refused, not that an entry exists for it.
    EXPECT_TRUE(mCompound.AddEntry(weightless, 0.0f));
    EXPECT_TRUE(mCompound.HasFlags(eValueNameNotCollected)); // taken at the first accepted value
    EXPECT_TRUE(mCompound.AddEntry(first, 1.0f));
    // A second value for a bone already held also returns true, and the first one keeps the entry.
    EXPECT_TRUE(mCompound.AddEntry(sameName, 1.0f));
    // Four values were offered: one refused, one dropped for its zero weight and one for its
    // repeated name, which leaves bone1.
    ASSERT_EQ(mCompound.GetBoneEntries().GetSize(), 1);
    EXPECT_EQ(mCompound.FindEntry(Symbol("bone1"))->mpValue, first);
    EXPECT_EQ(mCompound.FindEntry(Symbol("bone3")), nullptr);
    EXPECT_FALSE(mCompound.HasFlags(eValueAdditive));
}

TEST_F(SkeletonPoseCompoundTest, AHalfWeightHalvesTheBonesIncomingContribution) {
    AddBones(4, 0.5f);
    const SkeletonPose pose = Evaluate(1.0f, mSkeleton);
    // The incoming weight 1 times the entry's 0.5.
    EXPECT_FLOAT_EQ(pose.mpContribution[2], 0.5f);
    EXPECT_EQ(pose.mCoverage, eCoveragePartial);
}

TEST_F(SkeletonPoseCompoundTest, AnAdditiveEntryWritesBothTransforms) {
    BoneValue* const additive = Keep(MakeBoneValue(5, true));
    ASSERT_TRUE(mCompound.AddEntry(additive, 1.0f));
    // One additive value is enough to mark the whole compound additive, and it is kept in a list
    // apart from the plain entries.
    EXPECT_TRUE(mCompound.HasFlags(eValueAdditive));
    ASSERT_EQ(mCompound.GetAdditiveEntries().GetSize(), 1);
    const SkeletonPose pose = Evaluate(1.0f, mSkeleton);
    const ComputedValue<Transform> alone = SampleAlone(*additive, 1.0f, 1.0f);
    ExpectTransformEq(SkeletonPose::GetBoneTransform(pose.mpAdditiveValue, 5), alone.mAdditiveValue);
    ExpectTransformEq(SkeletonPose::GetBoneTransform(pose.mpValue, 5), alone.mValue);
    // Bone 5 at time 1 has y = 2 * 5 = 10. This shows that the reference really holds the additive
    // translation, so the comparison above is not between two identities.
    EXPECT_FLOAT_EQ(alone.mAdditiveValue.mTrans.y, 10.0f);
}

TEST_F(SkeletonPoseCompoundTest, ASecondSkeletonResolvesTheBonesAgainByName) {
    AddBones(3);
    Skeleton reversed;
    // Gives bone2, bone1, bone0 at indices 0, 1, 2, so the entry for bone0 has to move from index
    // 0 to 2.
    for (int i = 2; i >= 0; --i) {
        Skeleton::Entry entry;
        entry.mJointName = Symbol(("bone" + std::to_string(i)).c_str());
        reversed.mEntries.PushBack(entry);
    }
    // The pose is discarded; this call makes the compound resolve its indices against the first
    // skeleton, so that the next one has something to replace.
    Evaluate(1.0f, mSkeleton);
    EXPECT_EQ(mCompound.GetBoneEntries()[0].mBoneIndex, 0);
    const SkeletonPose pose = Evaluate(1.0f, reversed);
    EXPECT_EQ(mCompound.GetBoneEntries()[0].mBoneIndex, 2);
    EXPECT_FLOAT_EQ(SkeletonPose::GetBoneTransform(pose.mpValue, 0).mTrans.y, 4.0f); // bone2 at time 1
    // Three bones pad to a block of four: the padding bone counts, so three of four is partial.
    EXPECT_EQ(pose.mCoverage, eCoveragePartial);
}

// A skeleton that ends and another made in its place (the same address, fewer bones in another order)
// is a new skeleton: the bones resolve again by name, none keeps the old one's index.
TEST_F(SkeletonPoseCompoundTest, ASkeletonMadeWhereAnotherEndedResolvesAgain) {
    AddBones(8);
    // std::optional keeps the object inside itself, so emplace after reset builds the new skeleton
    // at the same address. An index cache keyed on the pointer alone would take it for the old
    // one.
    std::optional<Skeleton> place(cvtest::MakeChainSkeleton(60));
    const Skeleton* const first = &*place;
    Evaluate(1.0f, *place);
    EXPECT_EQ(mCompound.GetBoneEntries()[7].mBoneIndex, 7);
    place.reset();
    place.emplace();
    // Checks the premise of the test: with different addresses the rest would prove nothing about
    // reuse.
    ASSERT_EQ(&*place, first);
    for (int i = 2; i >= 0; --i) {
        Skeleton::Entry entry;
        entry.mJointName = Symbol(("bone" + std::to_string(i)).c_str());
        place->mEntries.PushBack(entry);
    }
    const SkeletonPose pose = Evaluate(1.0f, *place);
    EXPECT_EQ(mCompound.GetBoneEntries()[0].mBoneIndex, 2);
    // bone7 is not among the three new joints. A kept index of 7 would reach past arrays sized for
    // three bones padded to four.
    EXPECT_EQ(mCompound.GetBoneEntries()[7].mBoneIndex, -1);
    EXPECT_FLOAT_EQ(SkeletonPose::GetBoneTransform(pose.mpValue, 0).mTrans.y, 4.0f); // bone2 at time 1
}

} // namespace
