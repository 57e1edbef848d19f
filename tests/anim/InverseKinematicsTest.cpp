// The IK objects a chore plays: values for the chain's bones by chain length, the target animation's
// pose as the goal (its rotation matched or not), the attach goal, the chain restarting when its
// controller goes back, the values' weight cycle across the two pose passes, the objects' registration
// with the skeleton instance and their type descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/ik/IKSkeletonImpl.h"
#include "anim/ik/InverseKinematics.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/FrameTiming.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/NodeLookup.h"
#include "tests/anim/AgentBindingSupport.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/SkeletonCacheSupport.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/object/StreamTestSupport.h"

namespace ikobjecttest {
namespace {

const float kQuarter = std::sqrt(0.5f);

void ExpectNearPoint(const Vector3& a, const Vector3& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class IKObjectTest : public animtest::MixerTest {
protected:
    IKObjectTest() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterSkeletonPoseOperations();
        InstallNodeLookup<SkeletonInstance>();
        // bone0 at the root, bone1..bone3 one unit apart along x.
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const skeleton = static_cast<Skeleton*>(type->New());
        *skeleton = cvtest::MakeChainSkeleton(4);
        mSkeleton = Handle<Skeleton>(mCache.AddObject(String("ik.skl"), skeleton, type));
        mSkeleton.GetObject()->PrepareRuntimeData();
        mpHero = Agent::Create(String("hero"), nullptr);
        mpTarget = Agent::Create(String("target"), nullptr);
        mpInstance = SkeletonInstance::Create(mpHero, mpHero->GetNode(), mSkeleton);
        mBinding.mpAgent = mpHero;
    }
    ~IKObjectTest() override {
        mpController = nullptr;
        delete mpHero;
        delete mpTarget;
    }

    // The target animation: bone1 turned a quarter about z, bone3 a quarter about x.
    Handle<Animation> TargetAnimation(float length) {
        auto* const animation = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        animation->mLength = length;
        const struct {
            const char* bone;
            Quaternion rotation;
        } bones[] = {{"bone1", Quaternion(0, 0, kQuarter, kQuarter)},
                     {"bone2", Quaternion()},
                     {"bone3", Quaternion(kQuarter, 0, 0, kQuarter)}};
        for (const auto& b : bones) {
            auto* const value = new KeyframedValue<Transform>;
            value->mName = Symbol(b.bone);
            value->SetFlagsTopByte(eValueKind_SkeletonNode);
            value->AddSample(0.0f, Transform(b.rotation, Vector3(1, 0, 0)), eTangentKnot);
            animation->AddValue(value);
        }
        return Handle<Animation>(
            mCache.AddObject(String("target.anm"), animation, GetMetaClassDescription<Animation>()));
    }
    void Play(InverseKinematicsBase& ik) {
        if (!mpController)
            mpController = Playing(1);
        PlayOn(ik, *mpController, mKeys);
    }
    void PlayOn(InverseKinematicsBase& ik, PlaybackController& controller, PropertySet& keys) {
        AnimationPlayRecord record;
        record.mpAgentInstance = &mBinding;
        record.mpController = &controller;
        record.mpResourceProperties = &keys;
        ASSERT_TRUE(ik.BindToChoreAgent(record));
    }
    // The keys of an attach object that reaches for the node of the agent named `agent`.
    static void AttachKeys(PropertySet& keys, const char* targetNode, int32_t chainLength,
                           const char* agent) {
        keys.SetKeyValue(Symbol("Target Node"), Symbol(targetNode));
        keys.SetKeyValue(Symbol("Chain Length"), chainLength);
        keys.SetKeyValue(Symbol("Attach Agent"), Symbol(agent));
        keys.SetKeyValue(Symbol("Attach Node"), Symbol("default"));
    }
    void Pose() {
        AdvanceFrameCounter();
        mpInstance->UpdatePose();
    }
    static std::vector<std::string> ValueNames(const InverseKinematicsBase& ik) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < ik.GetValues().GetValueCount(); ++i)
            for (const char* bone : {"bone0", "bone1", "bone2", "bone3"})
                if (ik.GetValues().GetValue(i)->mName == Symbol(bone))
                    names.push_back(bone);
        return names;
    }
    IKChainImpl* Chain(const InverseKinematicsBase& ik) const {
        return static_cast<IKChainImpl*>(ik.GetChain());
    }
    Node* Bone(const char* name) const { return mpInstance->FindNode(Symbol(name)); }

    ObjCacheManager mCache;
    Handle<Skeleton> mSkeleton;
    Agent* mpHero = nullptr;
    Agent* mpTarget = nullptr;
    SkeletonInstance* mpInstance = nullptr;
    animtest::AgentValueBinding mBinding;
    PropertySet mKeys;
    Ptr<PlaybackController> mpController;
};

// One value per moved bone, from the target node upward: a length of 1 is the target's bone alone, 0 or
// less none, more than the ancestors every bone up to the topmost. The chain is added whatever the length.
TEST_F(IKObjectTest, ChainLengthGivesTheValues) {
    struct Case {
        int32_t length;
        std::vector<std::string> values;
    };
    const Case cases[] = {{1, {"bone3"}},
                          {0, {}},
                          {-2, {}},
                          {2, {"bone3", "bone2"}},
                          {9, {"bone3", "bone2", "bone1", "bone0"}}};
    mKeys.SetKeyValue(Symbol("Target Node"), Symbol("bone3"));
    for (const Case& c : cases) {
        InverseKinematicsAttach ik;
        mKeys.SetKeyValue(Symbol("Chain Length"), c.length);
        Play(ik);
        EXPECT_EQ(ik.mChainLength, c.length);
        EXPECT_EQ(ValueNames(ik), c.values) << c.length;
        ASSERT_NE(Chain(ik), nullptr) << c.length;
        EXPECT_EQ(Chain(ik)->mChainLength, c.length);
        EXPECT_FALSE(Chain(ik)->mbMatchRotation);
        for (int32_t i = 0; i < ik.GetValues().GetValueCount(); ++i) {
            EXPECT_EQ(ik.GetValues().GetValue(i)->GetKind(), 3);
            EXPECT_TRUE(ik.GetValues().GetValue(i)->HasFlags(eValueNameNotCollected));
        }
        mpInstance->RemoveController(mpController.get());
    }
}

// The goal is where the target animation puts the target node: bone1 turns a quarter about z, so bone3
// ends two units up from bone1. With match rotation the bone ends in the animation's rotation too; the
// values carry the solution into the pose.
TEST_F(IKObjectTest, TheTargetAnimationsPoseIsTheGoal) {
    const Handle<Animation> target = TargetAnimation(2.5f);
    ASSERT_NE(target.GetObject(), nullptr);
    for (const bool match : {true, false}) {
        InverseKinematics ik;
        ik.mhTargetAnimation.SetObjectInfo(target.GetHandleObjectInfo());
        const Quaternion before = Bone("bone3")->GetLocalTransform().mRot;
        mKeys.SetKeyValue(Symbol("Target Node"), Symbol("bone3"));
        mKeys.SetKeyValue(Symbol("Chain Length"), 3);
        mKeys.SetKeyValue(Symbol("Match Rotation"), match);
        Play(ik);
        EXPECT_EQ(ik.mbMatchRotation, match);
        EXPECT_EQ(ValueNames(ik), (std::vector<std::string>{"bone3", "bone2", "bone1"}));
        ASSERT_EQ(ik.mBoneEntries.size(), 4u) << "every bone up to the topmost";
        ik.PrepareSolve();
        const Transform& goal = Chain(ik)->mGoal;
        ExpectNearPoint(goal.mTrans, Vector3(1, 2, 0), 1e-5f, "two up from bone1");
        // bone1's quarter about z, then bone3's quarter about x.
        const Quaternion expected =
            Quaternion(0, 0, kQuarter, kQuarter) * Quaternion(kQuarter, 0, 0, kQuarter);
        EXPECT_NEAR(std::fabs(goal.mRot.Dot(expected)), 1.0f, 1e-5f);
        for (int frame = 0; frame < 30; ++frame)
            Pose();
        const Transform& end = Bone("bone3")->GetGlobalTransform();
        EXPECT_LT((end.mTrans - Vector3(1, 2, 0)).Length(), 0.05f) << match;
        if (match)
            EXPECT_NEAR(std::fabs(end.mRot.Dot(expected)), 1.0f, 1e-4f);
        else
            EXPECT_NEAR(std::fabs(Bone("bone3")->GetLocalTransform().mRot.Dot(before)), 1.0f, 1e-5f)
                << "its own rotation stays";
        EXPECT_FLOAT_EQ(ik.GetLength(), 2.5f);
        mpInstance->RemoveController(mpController.get());
        mpController->Finish();
        mpController = nullptr;
    }
}

// Bones two units apart: the target animation's translations are in each bone's animation space, its
// local one halved, so the goal and the solved pose are those of a chain twice as long: bone3 four up
// from bone1, which sits two along x.
TEST_F(IKObjectTest, TheGoalAndTheSolutionLeaveEachBonesAnimationSpace) {
    const Handle<Animation> target = TargetAnimation(2.5f);
    Skeleton chain = cvtest::MakeChainSkeleton(4);
    for (int32_t i = 1; i < chain.GetEntryCount(); ++i)
        chain.GetEntry(i).mLocalPos = Vector3(2, 0, 0);
    const Handle<Skeleton> longer = cvtest::AddPreparedSkeleton(mCache, "long.skl", chain);
    Agent* const giant = Agent::Create(String("giant"), nullptr);
    mpInstance = SkeletonInstance::Create(giant, giant->GetNode(), longer);
    ASSERT_NE(mpInstance, nullptr);
    mBinding.mpAgent = giant;
    {
        InverseKinematics ik;
        ik.mhTargetAnimation.SetObjectInfo(target.GetHandleObjectInfo());
        mKeys.SetKeyValue(Symbol("Target Node"), Symbol("bone3"));
        mKeys.SetKeyValue(Symbol("Chain Length"), 3);
        Play(ik);
        ik.PrepareSolve();
        ExpectNearPoint(Chain(ik)->mGoal.mTrans, Vector3(2, 4, 0), 1e-5f, "the goal");
        for (int frame = 0; frame < 30; ++frame)
            Pose();
        EXPECT_LT((Bone("bone3")->GetGlobalTransform().mTrans - Vector3(2, 4, 0)).Length(), 0.1f);
        mpInstance->RemoveController(mpController.get());
        mpController->Finish();
        mpController = nullptr;
    }
    delete giant;
}

// "default" and "default": the agent's own node, the identity when the root node sits on it; another
// agent's node is its place in the root node's frame. A controller set back in time restarts the chain.
TEST_F(IKObjectTest, AttachGoalsAndTheChainsRestart) {
    InverseKinematicsAttach ik;
    mKeys.SetKeyValue(Symbol("Target Node"), Symbol("bone3"));
    mKeys.SetKeyValue(Symbol("Attach Agent"), Symbol("default"));
    mKeys.SetKeyValue(Symbol("Attach Node"), Symbol("default"));
    Play(ik);
    mpController->SetTime(2.0f);
    ik.PrepareSolve();
    EXPECT_EQ(Chain(ik)->mGoal.mRot, Quaternion());
    ExpectNearPoint(Chain(ik)->mGoal.mTrans, Vector3(0, 0, 0), 0.0f, "the agent's own node");
    EXPECT_FALSE(Chain(ik)->mbResetPending);
    EXPECT_EQ(ik.GetLastTime(), 2.0f);

    mpController->SetTime(0.5f);
    ik.PrepareSolve();
    EXPECT_TRUE(Chain(ik)->mbResetPending) << "went back in time";
    EXPECT_EQ(ik.GetLastTime(), 0.5f);

    mpHero->GetNode()->SetLocalPosition(Vector3(0, 0, 5));
    mpTarget->GetNode()->SetLocalPosition(Vector3(2, 1, 5));
    ik.SetAttachAgent(Symbol("target"));
    ik.PrepareSolve();
    ExpectNearPoint(Chain(ik)->mGoal.mTrans, Vector3(2, 1, 0), 1e-6f, "in the root node's frame");
    ik.SetAttachAgent(Symbol("nobody"));
    ik.PrepareSolve();
    ExpectNearPoint(Chain(ik)->mGoal.mTrans, Vector3(2, 1, 0), 1e-6f, "kept when the agent is missing");
    mpInstance->RemoveController(mpController.get());
}

// The weight cycle: with no solution a value contributes nothing and passes everything through; with one
// it contributes the incoming contribution in full. Posed, the values are back to 0 after the frame.
TEST_F(IKObjectTest, FirstPassNothingSecondPassTheWhole) {
    InverseKinematicsAttach ik;
    mKeys.SetKeyValue(Symbol("Target Node"), Symbol("bone3"));
    mKeys.SetKeyValue(Symbol("Chain Length"), 2);
    mKeys.SetKeyValue(Symbol("Attach Node"), Symbol("default"));
    Play(ik);
    auto* const value = static_cast<IKAnimatedValue*>(ik.GetValues().GetValue(0));
    const float c = 0.6f;
    ComputedValue<Transform> record;
    value->ComputeValue(&record, nullptr, 0.0f, &c);
    EXPECT_EQ(record.mTranslationContribution, 0.0f);
    EXPECT_EQ(record.mRotationContribution, 0.0f);
    EXPECT_EQ(record.mPassThrough, 1.0f);
    value->mWeight = 1.0f;
    value->mValue = Transform(Quaternion(0, 0, kQuarter, kQuarter), Vector3(1, 0, 0));
    value->ComputeValue(&record, nullptr, 0.0f, &c);
    EXPECT_FLOAT_EQ(record.mTranslationContribution, 0.6f);
    EXPECT_FLOAT_EQ(record.mRotationContribution, 0.6f);
    EXPECT_EQ(record.mPassThrough, 0.0f);
    EXPECT_EQ(record.mValue.mRot, Quaternion(0, 0, kQuarter, kQuarter));
    value->mWeight = 0.0f;

    // The goal two units up from bone1 (reachable): posed, bone2 turns.
    mpTarget->GetNode()->SetLocalPosition(Vector3(1, 2, 0));
    ik.SetAttachAgent(Symbol("target"));
    EXPECT_NE(Bone("bone2")->GetParent(), nullptr);
    EXPECT_NE(static_cast<SklNodeData*>(Bone("bone2"))->mBoneFlags & SklNodeData::eDrivenByIK, 0u);
    EXPECT_NE(static_cast<SklNodeData*>(Bone("bone3"))->mBoneFlags & SklNodeData::eDrivenByIK, 0u);
    EXPECT_EQ(static_cast<SklNodeData*>(Bone("bone1"))->mBoneFlags & SklNodeData::eDrivenByIK, 0u);
    Pose();
    EXPECT_FALSE(Bone("bone2")->GetLocalTransform().mRot == Quaternion()) << "the second pass posed it";
    EXPECT_EQ(value->mWeight, 0.0f);
    mpInstance->RemoveController(mpController.get());
}

// A script that resets the bones' homogeneous data takes each bone's flags from the skeleton again; the
// bones of a registered IK object stay driven by it, so the second pass still poses them.
TEST_F(IKObjectTest, ResettingTheBonesKeepsTheirIKMarks) {
    InverseKinematicsAttach ik;
    AttachKeys(mKeys, "bone3", 2, "target");
    Play(ik);
    mpTarget->GetNode()->SetLocalPosition(Vector3(1, 2, 0));
    mpInstance->ResetHomogenousInfo(mSkeleton);
    for (const char* bone : {"bone2", "bone3"})
        EXPECT_NE(static_cast<SklNodeData*>(Bone(bone))->mBoneFlags & SklNodeData::eDrivenByIK, 0u) << bone;
    EXPECT_EQ(static_cast<SklNodeData*>(Bone("bone1"))->mBoneFlags & SklNodeData::eDrivenByIK, 0u);
    Pose();
    EXPECT_FALSE(Bone("bone2")->GetLocalTransform().mRot == Quaternion()) << "the second pass posed it";
    mpInstance->RemoveController(mpController.get());
}

// Two objects on their own controllers pull bone1 opposite ways; once one finishes, its chain takes no
// part in the fit any more, so the other reaches its goal as if it had played alone.
TEST_F(IKObjectTest, AFinishedObjectLeavesTheFit) {
    Agent* const other = Agent::Create(String("other"), nullptr);
    other->GetNode()->SetLocalPosition(Vector3(1, 1, 0));
    mpTarget->GetNode()->SetLocalPosition(Vector3(1, -2, 0));
    InverseKinematicsAttach down;
    AttachKeys(mKeys, "bone3", 3, "target");
    const Ptr<PlaybackController> downController = Playing(1);
    PlayOn(down, *downController, mKeys);
    InverseKinematicsAttach up;
    PropertySet upKeys;
    AttachKeys(upKeys, "bone2", 2, "other");
    mpController = Playing(1);
    PlayOn(up, *mpController, upKeys);
    for (int frame = 0; frame < 10; ++frame)
        Pose();
    mpInstance->RemoveController(downController.get());
    downController->Finish();
    EXPECT_EQ(mpInstance->GetIKObjectCount(), 1);
    for (int frame = 0; frame < 60; ++frame)
        Pose();
    auto* const skeleton = dynamic_cast<IKSkeletonImpl*>(mpInstance->GetIKHook());
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetChainCount(), 1) << "the finished object's chain is gone";
    EXPECT_LT((Bone("bone2")->GetGlobalTransform().mTrans - Vector3(1, 1, 0)).Length(), 0.1f)
        << "with the finished chain still pulling, bone2 stays 1.58 away";
    mpInstance->RemoveController(mpController.get());
    delete other;
}

// Two objects on one controller go together when it finishes; playing an object again while it is
// registered takes its earlier registration over; an instance that goes first detaches its objects, whose
// values then contribute nothing.
TEST_F(IKObjectTest, RegistrationFollowsControllersAndInstances) {
    mKeys.SetKeyValue(Symbol("Target Node"), Symbol("bone3"));
    mKeys.SetKeyValue(Symbol("Chain Length"), 1);
    InverseKinematicsAttach first;
    InverseKinematicsAttach second;
    Play(first);
    Play(second);
    EXPECT_EQ(mpInstance->GetIKObjectCount(), 2);
    Play(first);
    EXPECT_EQ(mpInstance->GetIKObjectCount(), 2) << "listed once";
    mpInstance->RemoveController(mpController.get());
    mpController->Finish();
    EXPECT_EQ(mpInstance->GetIKObjectCount(), 0);
    EXPECT_EQ(first.GetSkeletonInstance(), nullptr);
    EXPECT_EQ(second.GetSkeletonInstance(), nullptr);
    EXPECT_EQ(mpInstance->GetIKHook(), nullptr);

    mpController = nullptr;
    Play(first);
    EXPECT_EQ(mpInstance->GetIKObjectCount(), 1);
    mpInstance->RemoveController(mpController.get());
    mpHero->GetNode()->DeleteAllObjData();
    mpInstance = nullptr;
    EXPECT_EQ(first.GetSkeletonInstance(), nullptr);
    ASSERT_GT(first.GetValues().GetValueCount(), 0);
    const float c = 1.0f;
    ComputedValue<Transform> record;
    first.GetValues().GetValue(0)->ComputeValue(&record, nullptr, 0.0f, &c);
    EXPECT_EQ(record.mRotationContribution, 0.0f);
}

// The descriptions: the base is never written and made by type as nothing; the target-animation object
// stores its handle and lasts its animation (1.0 without one); the attach object stores nothing and lasts
// 1.0. A new look-at constraint holds the module file's default.
TEST_F(IKObjectTest, TypeDescriptions) {
    MetaClassDescription* const base = GetMetaClassDescription<InverseKinematicsBase>();
    EXPECT_EQ(base->New(), nullptr);
    EXPECT_NE(base->mFlags & 0x1u, 0u);
    struct Case {
        MetaClassDescription* type;
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {GetMetaClassDescription<InverseKinematics>(),
         {"Baseclass_InverseKinematicsBase", "mhTargetAnimation"}},
        {GetMetaClassDescription<InverseKinematicsAttach>(), {"Baseclass_InverseKinematicsBase"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> members;
        for (MetaMemberDescription* m = c.type->mpFirstMember; m; m = m->mpNextMember)
            members.push_back(m->mpName);
        EXPECT_EQ(members, c.members);
        EXPECT_NE(c.type->GetOperation(3), nullptr);
        void* const made = c.type->New();
        ASSERT_NE(made, nullptr);
        float length = 0.0f;
        EXPECT_EQ(RunMetaOperation(made, c.type, nullptr, eMetaOp_GetLength, &length), 1);
        EXPECT_EQ(length, 1.0f);
        c.type->Delete(made);
    }
    InverseKinematicsAttach a;
    a.mTargetNode = Symbol("bone3");
    a.mChainLength = 4;
    InverseKinematicsAttach b;
    EXPECT_EQ(cvtest::WriteDescribedChecked(a), cvtest::WriteDescribedChecked(b))
        << "nothing of it is stored";
    InverseKinematicsAttach read;
    EXPECT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(a), read));

    MetaClassDescription* const constraint = GetMetaClassDescription<Procedural_LookAt::Constraint>();
    auto* const made = static_cast<Procedural_LookAt::Constraint*>(constraint->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ((std::vector<float>{made->mMaxLeftRight, made->mMinLeftRight, made->mMaxUp, made->mMinUp,
                                  made->mLeftRightFixedOffsset, made->mUpDownFixedOffsset}),
              (std::vector<float>{30, -30, 35, -20, 0, 0}));
    constraint->Delete(made);
}

} // namespace
} // namespace ikobjecttest
