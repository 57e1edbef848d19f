// The pose mixer: gathering bone values per controller, groups of one priority, groups over groups, the
// additive layer and when the walk stops.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/SkeletonPoseCompoundValue.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/ScratchBuffer.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/PoseTestSupport.h"
#include "tests/anim/SkeletonBytes.h"

namespace {

using animtest::FixedPoseValue;

const Quaternion kPoseIdentity(0, 0, 0, 1);
// A quarter turn about z: sine and cosine of 45 degrees.
const Quaternion kPoseQuarterZ(0, 0, 0.70710678f, 0.70710678f);

// Tests bind values to playing controllers, whose priority and contribution decide how the values
// are grouped and weighted, then run the mixer once with Compute and read the pose. The call
// counter in each FixedPoseValue shows which values the walk reached.
class SkeletonPoseMixerTest : public animtest::MixerTest {
protected:
    SkeletonPoseMixerTest() : mSkeleton(cvtest::MakeChainSkeleton(8)) { mMark = FastTempBuffer::GetMark(); }
    // Poses returned by Compute live in the scratch buffer, so nothing is given back before the
    // test is over.
    ~SkeletonPoseMixerTest() override { FastTempBuffer::Release(mMark); }

    FixedPoseValue* Value(const Vector3& t, const Quaternion& q = Quaternion(0, 0, 0, 1),
                          bool additive = false, int bones = 8) {
        mValues.push_back(std::make_unique<FixedPoseValue>(Transform(q, t), bones, additive));
        return mValues.back().get();
    }
    void Bind(const Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value) {
        ASSERT_TRUE(mMixer.AddPoseValue(controller.get(), value, nullptr));
    }
    SkeletonPose Compute() {
        SkeletonPose pose(&mSkeleton);
        EXPECT_TRUE(pose.ResetWithAdditive());
        // No bone weights are passed, and the contributions in the result are then the
        // controllers' own, such as 0.5 for a single controller playing at 0.5.
        mMixer.ComputeValue(&pose, nullptr, 0.0f, nullptr);
        return pose;
    }

    Skeleton mSkeleton;
    // Declared before mMixer so that the raw pointers bound to it stay valid until it is
    // destroyed.
    std::vector<std::unique_ptr<FixedPoseValue>> mValues;
    // Bone values outlive the mixer, which reads them until it goes.
    std::vector<std::unique_ptr<KeyframedValue<Transform>>> mCurves;
    SkeletonPoseMixer mMixer;
    int mMark = 0;
};

TEST_F(SkeletonPoseMixerTest, NoActiveEntryLeavesTheOutputUntouched) {
    SkeletonPose pose(&mSkeleton);
    ASSERT_TRUE(pose.Reset());
    // Coverage and contribution are set to values a fresh reset does not leave, so either a write
    // or a second reset by the mixer would be noticed.
    pose.mCoverage = eCoveragePartial;
    pose.mpContribution[0] = 0.3f;
    mMixer.ComputeValue(&pose, nullptr, 0.0f, nullptr);
    EXPECT_EQ(pose.mCoverage, eCoveragePartial);
    EXPECT_FLOAT_EQ(pose.mpContribution[0], 0.3f);
}

TEST_F(SkeletonPoseMixerTest, OneValueComputesStraightIntoTheOutput) {
    const Ptr<PlaybackController> a = Playing(5, 0.5f);
    FixedPoseValue* const v = Value({1, 2, 3});
    Bind(a, v);
    const SkeletonPose pose = Compute();
    EXPECT_EQ(v->mCalls, 1);
    EXPECT_FLOAT_EQ(pose.mpContribution[3], 0.5f);
    // The translation is not scaled by the controller's 0.5: y stays 2 and the share is carried in
    // the contribution alone.
    EXPECT_FLOAT_EQ(SkeletonPose::GetBoneTransform(pose.mpValue, 3).mTrans.y, 2.0f);
    EXPECT_EQ(pose.mCoverage, eCoveragePartial);
}

TEST_F(SkeletonPoseMixerTest, OneGroupBlendsByShareOfTheSummedContributions) {
    const Ptr<PlaybackController> a = Playing(5, 0.25f);
    const Ptr<PlaybackController> b = Playing(5, 0.75f);
    Bind(a, Value({4, 0, 0}, kPoseIdentity));
    Bind(b, Value({8, 0, 0}, kPoseQuarterZ));
    const SkeletonPose pose = Compute();
    const Transform bone = SkeletonPose::GetBoneTransform(pose.mpValue, 2);
    // Both controllers have priority 5, so they form one group. Their shares are 0.25 and 0.75 of
    // a sum of 1, giving 1 + 6 = 7.
    EXPECT_FLOAT_EQ(bone.mTrans.x, 0.25f * 4 + 0.75f * 8);
    // The weighted sum, not renormalised.
    EXPECT_FLOAT_EQ(bone.mRot.w, 0.25f + 0.75f * 0.70710678f);
    // With w near 0.780 and z near 0.530 the squared length is about 0.89, so a pose from a single
    // blended group must not be assumed to hold unit rotations.
    EXPECT_FLOAT_EQ(bone.mRot.z, 0.75f * 0.70710678f);
    // The group's contribution is the larger of the two, not their sum of 1, which is why the
    // coverage below is partial.
    EXPECT_FLOAT_EQ(pose.mpContribution[2], 0.75f);
    EXPECT_EQ(pose.mCoverage, eCoveragePartial);
}

TEST_F(SkeletonPoseMixerTest, AHalfGroupOverAFullOneMovesHalfwayAndNormalises) {
    const Ptr<PlaybackController> high = Playing(9, 0.5f);
    const Ptr<PlaybackController> low = Playing(1, 1.0f);
    Bind(high, Value({10, 0, 0}, kPoseQuarterZ));
    Bind(low, Value({2, 0, 0}, kPoseIdentity));
    const SkeletonPose pose = Compute();
    const Transform bone = SkeletonPose::GetBoneTransform(pose.mpValue, 5);
    // The high group takes its 0.5 and the low one fills the remaining half: 10 * 0.5 + 2 * 0.5 =
    // 6.
    EXPECT_FLOAT_EQ(bone.mTrans.x, 6.0f);
    EXPECT_NEAR(bone.mRot.LengthSquared(), 1.0f, 1e-6f);
    // Dividing z by w cancels the normalisation. 0.35355 / 0.85355 is about 0.4142, the tangent of
    // 22.5 degrees, so the bone has turned 45 degrees, half of the quarter turn.
    EXPECT_NEAR(bone.mRot.z / bone.mRot.w, 0.70710678f * 0.5f / (0.5f + 0.70710678f * 0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(pose.mpContribution[5], 1.0f);
    EXPECT_EQ(pose.mCoverage, eCoverageFull);
}

TEST_F(SkeletonPoseMixerTest, AFullGroupEndsTheLowerPhase) {
    const Ptr<PlaybackController> top = Playing(3);
    const Ptr<PlaybackController> middle = Playing(2);
    const Ptr<PlaybackController> bottom = Playing(1);
    FixedPoseValue* const t = Value({1, 0, 0});
    FixedPoseValue* const m = Value({2, 0, 0});
    FixedPoseValue* const b = Value({3, 0, 0});
    Bind(top, t);
    Bind(middle, m);
    Bind(bottom, b);
    const SkeletonPose pose = Compute();
    EXPECT_EQ(t->mCalls, 1);
    // The top group covers every bone at contribution 1 and no value is additive, so lower
    // priorities could not change the result and are not evaluated at all.
    EXPECT_EQ(m->mCalls, 0);
    EXPECT_EQ(b->mCalls, 0);
    EXPECT_FLOAT_EQ(SkeletonPose::GetBoneTransform(pose.mpValue, 0).mTrans.x, 1.0f);
}

TEST_F(SkeletonPoseMixerTest, AnAdditiveLayerComposesOverTheBase) {
    const Ptr<PlaybackController> layer = Playing(5);
    const Ptr<PlaybackController> base = Playing(1);
    // Additive and at the higher priority with contribution 1, yet it must not hide the base below
    // it, as a plain value at that strength would.
    Bind(layer, Value({0, 1, 0}, kPoseQuarterZ, true));
    Bind(base, Value({3, 0, 0}, kPoseIdentity));
    const SkeletonPose pose = Compute();
    EXPECT_FLOAT_EQ(SkeletonPose::GetBoneTransform(pose.mpValue, 1).mTrans.x, 3.0f);
    const Transform additive = SkeletonPose::GetBoneTransform(pose.mpAdditiveValue, 1);
    EXPECT_FLOAT_EQ(additive.mTrans.y, 1.0f);
    EXPECT_FLOAT_EQ(additive.mRot.z, 0.70710678f);
    EXPECT_EQ(pose.mCoverage, eCoverageFull);
    // The layer leaves the pass-through at 1, so additive parts from lower priorities could still
    // be added.
    EXPECT_FLOAT_EQ(pose.mpPassThrough[1], 1.0f);
}

TEST_F(SkeletonPoseMixerTest, AGroupThatLetsNoAdditivePassEndsTheUpperPhase) {
    // Additive mix 0 at full contribution: pass-through 0 on every bone, so nothing below can add.
    const Ptr<PlaybackController> top = Playing(5, 1.0f, 0.0f);
    const Ptr<PlaybackController> bottom = Playing(1, 1.0f);
    FixedPoseValue* const b = Value({3, 0, 0});
    Bind(top, Value({1, 0, 0}));
    Bind(bottom, b);
    const SkeletonPose pose = Compute();
    // The plain value below is already hidden by the full group above it, and with no pass-through
    // left there is no reason to evaluate it.
    EXPECT_EQ(b->mCalls, 0);
    EXPECT_FLOAT_EQ(pose.mpPassThrough[0], 0.0f);
    EXPECT_EQ(pose.mPassThroughCoverage, eCoverageNone);
}

TEST_F(SkeletonPoseMixerTest, AFullGroupStillLetsAdditivePartsThroughInTheUpperPhase) {
    const Ptr<PlaybackController> top = Playing(5);
    const Ptr<PlaybackController> bottom = Playing(1);
    FixedPoseValue* const b = Value({0, 2, 0}, kPoseIdentity, true);
    Bind(top, Value({1, 0, 0}, kPoseIdentity, true));
    // The same controller is bound twice, once with an additive and once with a plain value. The
    // plain one fills the base completely, which in a walk without additive values would end it
    // here.
    Bind(top, Value({1, 0, 0}));
    Bind(bottom, b);
    const SkeletonPose pose = Compute();
    // Reached despite the full group above, because its additive part still counts.
    EXPECT_EQ(b->mCalls, 1);
    EXPECT_FLOAT_EQ(SkeletonPose::GetBoneTransform(pose.mpAdditiveValue, 0).mTrans.x, 1.0f);
    // Additive translations of both priorities add up: (1, 0, 0) and (0, 2, 0) give x = 1 and y =
    // 2, with identity rotations leaving them unturned.
    EXPECT_FLOAT_EQ(SkeletonPose::GetBoneTransform(pose.mpAdditiveValue, 0).mTrans.y, 2.0f);
}

TEST_F(SkeletonPoseMixerTest, BoneValuesOfOneControllerAndKindShareOneCompound) {
    const Ptr<PlaybackController> a = Playing(1);
    // The curves go into the fixture's member, not a local vector, because the mixer keeps
    // pointers to them until it is destroyed after the test body.
    std::vector<std::unique_ptr<KeyframedValue<Transform>>>& bones = mCurves;
    for (int i = 0; i < 3; ++i) {
        bones.push_back(std::make_unique<KeyframedValue<Transform>>());
        bones.back()->mName = Symbol(i == 0 ? "bone0" : i == 1 ? "bone1" : "bone2");
        // bone0 and bone1 are plain and bone2 is additive, so one controller supplies both kinds.
        bones.back()->mFlags |= eValueNameNotCollected | (i == 2 ? eValueAdditive : 0u);
        EXPECT_TRUE(mMixer.AddPoseValue(a.get(), bones.back().get(), nullptr));
    }
    SortMixerValues(&mMixer);
    const MixerEntryList& entries = mMixer.GetActiveEntries();
    // Three values make two entries: a plain compound with two bones and an additive one with a
    // single bone.
    ASSERT_EQ(entries.GetCount(), 2);
    for (AnimationMixerValueInfo* e = entries.GetHead(); e; e = MixerEntryList::GetNext(e)) {
        // The downcast relies on bone values being all that was bound so far; a whole-pose value
        // would put its own type in mpValue.
        const auto* compound = static_cast<const SkeletonPoseCompoundValue*>(e->mpValue);
        EXPECT_EQ(compound->GetKind(), eValueKind_SkeletonPose);
        // The mixer made these compounds itself, unlike the curves inside them, which belong to
        // the test.
        EXPECT_TRUE(compound->HasFlags(eValueOwnedByMixer));
        const int plain = compound->GetBoneEntries().GetSize();
        const int additive = compound->GetAdditiveEntries().GetSize();
        // The expected count is chosen by the compound's own flag, so the test does not depend on
        // which entry comes first in the list.
        EXPECT_EQ(compound->HasFlags(eValueAdditive) ? additive : plain,
                  compound->HasFlags(eValueAdditive) ? 1 : 2);
    }
    // Non-homogeneous bone data is refused and leaves nothing behind.
    bones.push_back(std::make_unique<KeyframedValue<Transform>>());
    // eValueNameNotCollected is left unset on this curve, and that is the reason for the refusal.
    bones.back()->mName = Symbol("bone4");
    // A new controller, so an accepted value, or a compound left behind by the refusal, would
    // raise the count to three.
    const Ptr<PlaybackController> b = Playing(1);
    EXPECT_FALSE(mMixer.AddPoseValue(b.get(), bones.back().get(), nullptr));
    // Both lists are summed, so a leftover entry is found whichever of them it ended up in.
    EXPECT_EQ(mMixer.GetActiveEntries().GetCount() + mMixer.GetInactiveEntries().GetCount(), 2);
}

// A controller whose entry holds a whole-pose value of its own (compressed keys, a stored pose) keeps it
// apart: a bone value of that controller gets a compound of its own and both are mixed.
TEST_F(SkeletonPoseMixerTest, ABoneValueBesideAWholePoseValueOfItsControllerGetsItsOwnCompound) {
    const Ptr<PlaybackController> a = Playing(1);
    // Made for 4 bones, which leaves bone6 to the curve. Bones 0 and 6 therefore show separately
    // that each value reached the output.
    FixedPoseValue* const whole = Value({1, 0, 0}, kPoseIdentity, false, 4);
    Bind(a, whole);
    mCurves.push_back(std::make_unique<KeyframedValue<Transform>>());
    KeyframedValue<Transform>& bone = *mCurves.back();
    bone.mName = Symbol("bone6");
    bone.mFlags |= eValueNameNotCollected;
    // A single sample holds at every time, so the time passed by Compute does not matter.
    bone.AddSample(0.0f, Transform(kPoseIdentity, Vector3(0, 3, 0)), eTangentKnot);
    EXPECT_TRUE(mMixer.AddPoseValue(a.get(), &bone, nullptr));
    SortMixerValues(&mMixer);
    ASSERT_EQ(mMixer.GetActiveEntries().GetCount(), 2);
    const SkeletonPose pose = Compute();
    EXPECT_FLOAT_EQ(SkeletonPose::GetBoneTransform(pose.mpValue, 0).mTrans.x, 1.0f);
    EXPECT_FLOAT_EQ(SkeletonPose::GetBoneTransform(pose.mpValue, 6).mTrans.y, 3.0f);
    EXPECT_FLOAT_EQ(pose.mpContribution[6], 1.0f);
}

} // namespace

namespace {

// However little scratch memory is left, the walk either gives its whole result or leaves the output as
// it was: never contributions without the values they weight (zero rotations applied to bones).
TEST_F(SkeletonPoseMixerTest, RunningOutOfScratchMemoryContributesNothing) {
    const Ptr<PlaybackController> high = Playing(9, 0.5f);
    // The same pair as in the half-over-full test, so a complete walk must give x = 6,
    // contribution 1 and full coverage.
    const Ptr<PlaybackController> low = Playing(1, 1.0f);
    Bind(high, Value({10, 0, 0}, kPoseQuarterZ));
    Bind(low, Value({2, 0, 0}, kPoseIdentity));
    int whole = 0, nothing = 0;
    // Tries 1025 amounts of free memory, from none to 4096 bytes, so that the shortage falls at
    // different points of the walk.
    for (int left = 0; left <= 4096; left += 4) {
        const int mark = FastTempBuffer::GetMark();
        SkeletonPose pose(&mSkeleton);
        ASSERT_TRUE(pose.ResetWithAdditive());
        // The pose is allocated before the filler, so the shortage hits the mixer's own scratch
        // and not the output arrays. Alignment 1 keeps padding from taking any of the bytes meant
        // to be left.
        const int filler = FastTempBuffer::GetFreeBytes() - left;
        ASSERT_NE(FastTempBuffer::Alloc(filler, 1), nullptr);
        mMixer.ComputeValue(&pose, nullptr, 0.0f, nullptr);
        const Transform bone = SkeletonPose::GetBoneTransform(pose.mpValue, 5);
        // Bone 5 tells the two outcomes apart; each branch then checks that the rest of the result
        // agrees with it.
        if (pose.mpContribution[5] == 0.0f) {
            ++nothing;
            EXPECT_EQ(pose.mCoverage, eCoverageNone) << left;
            for (int b = 0; b < 8; ++b)
                EXPECT_EQ(pose.mpContribution[b], 0.0f) << left;
        } else {
            ++whole;
            EXPECT_FLOAT_EQ(pose.mpContribution[5], 1.0f) << left;
            EXPECT_FLOAT_EQ(bone.mTrans.x, 6.0f) << left;
            EXPECT_EQ(pose.mCoverage, eCoverageFull) << left;
        }
        // Frees the pose and the filler together, so each round starts from the same free space.
        FastTempBuffer::Release(mark);
    }
    // Both outcomes must have occurred. If every round succeeded or every round failed, the range
    // would not have crossed the point where memory runs out and the loop would have shown
    // nothing.
    EXPECT_GT(whole, 0);
    EXPECT_GT(nothing, 0);
}

} // namespace
