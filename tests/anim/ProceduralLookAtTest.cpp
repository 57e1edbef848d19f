// The procedural look-at: its key callbacks and the value's two modes, the constraints' choice of angles
// (the forced constraint among them), a host bone turned toward a target within the limits and clamped
// beyond them through the private node or the whole pose, its type description and its stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/AnimationPlay.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "foundation/FrameTiming.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/NodeLookup.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/anim/AgentBindingSupport.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/SkeletonCacheSupport.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace lookattest {
namespace {

using Constraint = Procedural_LookAt::Constraint;

constexpr float kDegree = 0.017453292f;
const Constraint kStandard{30.0f, -30.0f, 35.0f, -20.0f, 0.0f, 0.0f};
const Constraint kWideRight{90.0f, 40.0f, 35.0f, -20.0f, 5.0f, 0.0f};

DCArray<Constraint> Constraints(std::initializer_list<Constraint> list) {
    DCArray<Constraint> constraints;
    for (const Constraint& c : list)
        constraints.PushBack(c);
    return constraints;
}

// A neck one unit above the root and a head one above the neck, the head in the resource group "face".
Skeleton LookSkeleton() {
    Skeleton skeleton = cvtest::MakeUprightSkeleton({"root", "neck", "head"});
    skeleton.mEntries[2].mResourceGroupMembership[String("face")] = 0.75f;
    return skeleton;
}

// The +Z axis of a rotation: where a bone facing +Z looks.
Vector3 Forward(const Quaternion& q) {
    return q.Rotate(Vector3(0, 0, 1));
}
// The direction of a yaw and pitch in degrees.
Vector3 Direction(float yaw, float pitch) {
    return Vector3(std::sin(yaw * kDegree) * std::cos(pitch * kDegree), std::sin(pitch * kDegree),
                   std::cos(yaw * kDegree) * std::cos(pitch * kDegree));
}
void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class LookAtTest : public animtest::MixerTest {
protected:
    LookAtTest() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterSkeletonPoseOperations();
        InstallNodeLookup<SkeletonInstance>();
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const skeleton = static_cast<Skeleton*>(type->New());
        *skeleton = LookSkeleton();
        mSkeleton = Handle<Skeleton>(mCache.AddObject(String("look.skl"), skeleton, type));
        mSkeleton.GetObject()->PrepareRuntimeData();
        mpHero = Agent::Create(String("hero"), nullptr);
        mpTarget = Agent::Create(String("target"), nullptr);
        mpInstance = SkeletonInstance::Create(mpHero, mpHero->GetNode(), mSkeleton);
    }
    ~LookAtTest() override {
        mpController = nullptr;
        delete mpHero;
        delete mpTarget;
    }

    // The look-at bound to the hero on a playing controller, with the resource keys it follows.
    void Play(Procedural_LookAt& lookAt) {
        mpController = Playing(1);
        AnimationPlayRecord record;
        record.mpAgentInstance = &mBinding;
        record.mpController = mpController.get();
        record.mpResourceProperties = &mProps;
        ASSERT_TRUE(lookAt.BindToChoreAgent(record));
    }
    void Keys(const char* host, bool privateNode, const DCArray<Constraint>& constraints) {
        mProps.SetKeyValue(Symbol("Host Agent Node"), String(host));
        mProps.SetKeyValue(Symbol("Use Private Node"), privateNode);
        mProps.SetKeyValue(Symbol("Target Agent"), String("target"));
        mProps.SetKeyValue(Symbol("Constraints"), constraints);
    }
    // The target put at the direction (yaw, pitch) from the point, ten units away.
    void PlaceTarget(const Vector3& from, float yaw, float pitch) {
        mpTarget->GetNode()->SetLocalPosition(from + Direction(yaw, pitch) * 10.0f);
    }
    void Pose() {
        AdvanceFrameCounter();
        mpInstance->UpdatePose();
    }
    Node* Bone(const char* name) const { return mpInstance->FindNode(Symbol(name)); }
    Procedural_LookAt_InstanceData* Data() const {
        return mpController->GetObjData<Procedural_LookAt_InstanceData>(Symbol(), false);
    }

    ObjCacheManager mCache;
    Handle<Skeleton> mSkeleton;
    Agent* mpHero = nullptr;
    Agent* mpTarget = nullptr;
    SkeletonInstance* mpInstance = nullptr;
    PropertySet mProps;
    // The look-at a test plays: it outlives the agents, whose mixers read its value until they go.
    Procedural_LookAt mLookAt;
    animtest::AgentValueBinding mBinding;
    Ptr<PlaybackController> mpController;

    void SetUp() override { mBinding.mpAgent = mpHero; }
};

// Every key reaches its field when the look-at is bound, and a later change at the next drain; a key
// holding another type than its field's is not taken.
TEST_F(LookAtTest, KeysReachTheirFields) {
    Procedural_LookAt& lookAt = mLookAt;
    mProps.SetKeyValue(Symbol("Target Agent"), String("Guard"));
    mProps.SetKeyValue(Symbol("Target Agent Node"), String("LookHere"));
    mProps.SetKeyValue(Symbol("Target Agent Node Offset"), Vector3(1, 2, 3));
    mProps.SetKeyValue(Symbol("Use Private Node"), false);
    mProps.SetKeyValue(Symbol("Host Agent Node"), String("head"));
    mProps.SetKeyValue(Symbol("Constraints"), Constraints({kStandard, kWideRight}));
    Play(lookAt);
    EXPECT_EQ(lookAt.mpModuleProps, &mProps);
    EXPECT_EQ(lookAt.mTargetAgent, String("Guard"));
    EXPECT_EQ(lookAt.mTargetNode, String("LookHere"));
    EXPECT_EQ(lookAt.mTargetOffset, Vector3(1, 2, 3));
    EXPECT_FALSE(lookAt.mbUsePrivateNode);
    EXPECT_EQ(lookAt.mHostNode, String("head"));
    ASSERT_EQ(lookAt.mLookAtConstraints.GetSize(), 2);
    EXPECT_EQ(lookAt.mLookAtConstraints[1].mMinLeftRight, 40.0f);
    EXPECT_EQ(lookAt.mLookAtConstraints[1].mLeftRightFixedOffsset, 5.0f);
    // "Use Private Node" runs before "Host Agent Node": the host was set in direct mode.
    EXPECT_FALSE(lookAt.IsPrivateMode());
    ASSERT_NE(Data(), nullptr);
    EXPECT_EQ(Data()->mpHostAgent.get(), mpHero);

    mProps.SetKeyValue(Symbol("Target Agent"), String("cam"));
    mProps.SetKeyValue(Symbol("Target Agent Node"), 7.0f);
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(lookAt.mTargetAgent, String("cam"));
    EXPECT_EQ(lookAt.mTargetNode, String("LookHere"));
    // A second bind to the same set adds no second callback.
    Play(lookAt);
    EXPECT_EQ(mProps.GetKeyCallbackCount(Symbol("Target Agent")), 1);
}

// The look-at's callbacks leave the set when it goes.
TEST_F(LookAtTest, CallbacksLeaveWithTheLookAt) {
    {
        Procedural_LookAt lookAt;
        Play(lookAt);
        EXPECT_EQ(mProps.GetKeyCallbackCount(Symbol("Constraints")), 1);
        // As a chore's end does, its values leave the hero first.
        mpInstance->RemoveController(mpController.get());
    }
    EXPECT_EQ(mProps.GetKeyCallbackCount(Symbol("Constraints")), 0);
    EXPECT_EQ(mProps.GetKeyCallbackCount(Symbol("Host Agent Node")), 0);
}

// The host node sets the value's mode from "Use Private Node" as it is then; changing that key alone
// leaves the mode until the host is set again.
TEST_F(LookAtTest, HostNodeSetsTheValuesMode) {
    Procedural_LookAt lookAt;
    Procedural_LookAt_Value* const value = lookAt.GetLookAtValue();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->mpLookAt, &lookAt);
    EXPECT_EQ(lookAt.mLength, 1.0f);
    struct Step {
        const char* what;
        int usePrivate;   // -1: not set in this step
        const char* host; // null: not set in this step
        const char* name;
        int kind;
        bool nameCollected;
        const char* bone;
    };
    const Step steps[] = {
        {"private by default", -1, "head", "head:procedural look", 3, true, ""},
        {"the key alone", 0, nullptr, "head:procedural look", 3, true, ""},
        {"direct at the next host", -1, "head", "SkeletonPose", 8, false, "head"},
        {"the key alone again", 1, nullptr, "SkeletonPose", 8, false, "head"},
        {"private at the next host", -1, "neck", "neck:procedural look", 3, true, ""},
    };
    for (const Step& step : steps) {
        if (step.usePrivate >= 0)
            lookAt.SetUsePrivateNode(step.usePrivate == 1);
        if (step.host)
            lookAt.SetHostNode(String(step.host));
        EXPECT_EQ(value->mName, Symbol(step.name)) << step.what;
        EXPECT_EQ(value->GetKind(), step.kind) << step.what;
        EXPECT_EQ(!value->HasFlags(0x200), step.nameCollected) << step.what;
        EXPECT_EQ(value->mBoneName, Symbol(step.bone)) << step.what;
        EXPECT_EQ(value->GetValueDescription(), step.kind == 3 ? GetMetaClassDescription<Transform>()
                                                               : GetMetaClassDescription<SkeletonPose>())
            << step.what;
    }
}

// The constraints' choice for a direction: within a constraint the angle stays, beyond it the nearest
// clamp wins; the chosen constraint adds its offsets; a forced index lets only that constraint compete
// (-1 all of them again, one past the array none); bounds that are equal leave the angle out.
TEST_F(LookAtTest, ConstraintsChooseTheAngles) {
    const Constraint yawOnly{50.0f, -50.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        DCArray<Constraint> constraints;
        int32_t forced;
        float yaw, pitch, outYaw, outPitch;
    };
    const Case cases[] = {
        {"45 right clamps", Constraints({kStandard}), -1, 45, 0, 30, 0},
        {"10 left stays", Constraints({kStandard}), -1, -10, 0, -10, 0},
        {"50 up clamps", Constraints({kStandard}), -1, 0, 50, 0, 35},
        {"40 down clamps", Constraints({kStandard}), -1, 0, -40, 0, -20},
        {"the containing one wins", Constraints({kStandard, kWideRight}), -1, 60, 0, 65, 0},
        {"the nearer clamp wins", Constraints({kStandard, kWideRight}), -1, 100, 0, 95, 0},
        {"forced second alone", Constraints({kStandard, kWideRight}), 1, 20, 0, 45, 0},
        {"forced first alone", Constraints({kStandard, kWideRight}), 0, 60, 0, 30, 0},
        {"forced past the array", Constraints({kStandard, kWideRight}), 2, 20, 10, 0, 0},
        {"no constraints", Constraints({}), -1, 20, 10, 0, 0},
        {"equal pitch bounds leave pitch", Constraints({yawOnly}), -1, 20, 10, 20, 0},
    };
    for (const Case& c : cases) {
        Procedural_LookAt lookAt;
        lookAt.SetConstraints(c.constraints);
        lookAt.mForcedConstraintIndex = c.forced;
        float yaw = -1.0f;
        float pitch = -1.0f;
        lookAt.ConstrainAngles(c.yaw, c.pitch, yaw, pitch);
        EXPECT_FLOAT_EQ(yaw, c.outYaw) << c.what;
        EXPECT_FLOAT_EQ(pitch, c.outPitch) << c.what;
    }
}

// Through the private node: the node goes between the head and the neck (taking the head's groups),
// and the head turns toward a target within the limits and stops at them beyond; the head's position
// stays. A target straight behind turns nothing.
TEST_F(LookAtTest, PrivateNodeTurnsTheHostWithinTheLimits) {
    Procedural_LookAt& lookAt = mLookAt;
    Keys("head", true, Constraints({kStandard}));
    Play(lookAt);
    EXPECT_EQ(mBinding.mBound, 1);
    SkeletonExtraNode* const node = mpInstance->GetExtraNode(Symbol("head:procedural look"), false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Bone("head")->GetParent(), node);
    EXPECT_EQ(node->GetParent(), Bone("neck"));
    EXPECT_EQ(node->mResourceGroupMembership[String("face")], 0.75f);
    EXPECT_EQ(node->mBoneFlags & SklNodeData::eBlendFromAnimated, 0u);
    ASSERT_NE(node->mpMixer, nullptr);

    // The direction is measured from the private node, at the neck.
    const Vector3 neck(0, 1, 0);
    struct Case {
        float yaw, pitch, outYaw, outPitch;
    };
    for (const Case& c : {Case{20, 10, 20, 10}, Case{45, 0, 30, 0}, Case{-60, 50, -30, 35},
                          Case{0, -40, 0, -20}, Case{180, 0, 0, 0}}) {
        PlaceTarget(neck, c.yaw, c.pitch);
        // Straight behind exactly (the sine of 180 degrees in floats is not quite 0).
        if (c.yaw == 180)
            mpTarget->GetNode()->SetLocalPosition(neck + Vector3(0, 0, -10));
        Pose();
        const Transform& head = Bone("head")->GetGlobalTransform();
        ExpectNear(Forward(head.mRot), Direction(c.outYaw, c.outPitch), "the head's facing");
        ExpectNear(head.mTrans, neck + head.mRot.Rotate(Vector3(0, 1, 0)),
                   "the head stays a unit from the neck along its own up");
    }
    // A later binding finds the node in place.
    Play(lookAt);
    EXPECT_EQ(mpInstance->GetExtraNodeCount(), 1);
    EXPECT_EQ(Bone("head")->GetParent(), node);
}

// A host changed while the look-at plays makes the next pose create and attach the new host's private
// node from inside the evaluation of the old one's mixer: the walk over the extra nodes must survive
// the list growing (here past its storage) and being re-ordered under it.
TEST_F(LookAtTest, HostChangedWhilePlayingGrowsTheExtraNodesSafely) {
    for (const char* name : {"spare 1", "spare 2", "spare 3"})
        ASSERT_NE(mpInstance->GetExtraNode(Symbol(name), true), nullptr);
    Keys("head", true, Constraints({kStandard}));
    Play(mLookAt);
    ASSERT_EQ(mpInstance->GetExtraNodeCount(), 4);
    PlaceTarget(Vector3(0, 1, 0), 20, 0);
    Pose();
    mProps.SetKeyValue(Symbol("Host Agent Node"), String("neck"));
    PropertySet::ProcessModifiedSets();
    Pose();
    SkeletonExtraNode* const neck = mpInstance->GetExtraNode(Symbol("neck:procedural look"), false);
    ASSERT_NE(neck, nullptr);
    EXPECT_EQ(mpInstance->GetExtraNodeCount(), 5);
    EXPECT_EQ(Bone("neck")->GetParent(), neck);
    Pose();
}

// The keys may change the value's mode while it plays: it then sits in a mixer of the other kind (the
// whole pose's, or the private node's transform mixer) until the next binding. Each mixer still gets the
// record it asked for, and the next binding routes the value in the new mode.
class LookAtModeTest : public LookAtTest {
protected:
    void SwitchModeWhilePlaying(bool privateFirst) {
        Keys("head", privateFirst, Constraints({kStandard}));
        Play(mLookAt);
        EXPECT_EQ(mBinding.mBound, 1);
        PlaceTarget(privateFirst ? Vector3(0, 1, 0) : Vector3(0, 2, 0), 20, 10);
        Pose();
        ExpectNear(Forward(Bone("head")->GetGlobalTransform().mRot), Direction(20, 10), "as bound");
        // What the two keys' callbacks do when "Use Private Node" and then "Host Agent Node" change.
        mLookAt.SetUsePrivateNode(!privateFirst);
        mLookAt.SetHostNode(String("head"));
        ASSERT_EQ(mLookAt.IsPrivateMode(), !privateFirst);
        for (int frame = 0; frame < 2; ++frame) {
            Pose();
            ExpectNear(Forward(Bone("head")->GetGlobalTransform().mRot), Direction(20, 10), "switched");
        }
        // The next binding takes the new mode.
        mpInstance->RemoveController(mpController.get());
        mProps.SetKeyValue(Symbol("Use Private Node"), !privateFirst);
        Play(mLookAt);
        ASSERT_NE(Data(), nullptr);
        EXPECT_EQ(Data()->mbRoutedPrivately, !privateFirst);
        Pose();
    }
};

TEST_F(LookAtModeTest, DirectThenPrivateWhilePlaying) {
    SwitchModeWhilePlaying(false);
}

TEST_F(LookAtModeTest, PrivateThenDirectWhilePlaying) {
    SwitchModeWhilePlaying(true);
}

// Directly: the value writes the head into the hero's pose, which keeps the head at its place.
TEST_F(LookAtTest, DirectModeWritesTheHostBoneIntoThePose) {
    Procedural_LookAt& lookAt = mLookAt;
    Keys("head", false, Constraints({kStandard}));
    Play(lookAt);
    EXPECT_EQ(lookAt.GetLookAtValue()->GetKind(), 8);
    const Vector3 head(0, 2, 0);
    PlaceTarget(head, 45, 50);
    Pose();
    const Transform& world = Bone("head")->GetGlobalTransform();
    ExpectNear(Forward(world.mRot), Direction(30, 35), "the head's facing");
    ExpectNear(world.mTrans, head, "the head's position");
    ExpectNear(Forward(Bone("neck")->GetGlobalTransform().mRot), Vector3(0, 0, 1), "the neck's facing");
}

// Bones two units apart: a pose value's translation is in the bone's animation space, its local one
// halved, so the head written into the pose keeps its place only when its rest position is mapped there.
TEST_F(LookAtTest, DirectModeKeepsALongHostBoneAtItsPlace) {
    const Handle<Skeleton> tall = cvtest::AddPreparedSkeleton(
        mCache, "tall.skl", cvtest::MakeUprightSkeleton({"root", "neck", "head"}, 2.0f));
    Agent* const giant = Agent::Create(String("giant"), nullptr);
    mpInstance = SkeletonInstance::Create(giant, giant->GetNode(), tall);
    ASSERT_NE(mpInstance, nullptr);
    mBinding.mpAgent = giant;
    Keys("head", false, Constraints({kStandard}));
    Play(mLookAt);
    const Vector3 head(0, 4, 0);
    PlaceTarget(head, 45, 50);
    Pose();
    const Transform& world = Bone("head")->GetGlobalTransform();
    ExpectNear(world.mTrans, head, "the head's position");
    ExpectNear(Forward(world.mRot), Direction(30, 35), "the head's facing");
    mpController = nullptr;
    delete giant;
}

// The target point is the offset in the target's frame; without a target agent, or a live host, the
// look-at turns nothing.
TEST_F(LookAtTest, TargetOffsetAndMissingAgents) {
    Procedural_LookAt& lookAt = mLookAt;
    Keys("head", true, Constraints({kStandard}));
    Play(lookAt);
    // Turned a quarter about Y, the target's +Z offset points along +X of the world.
    mpTarget->GetNode()->SetLocalPosition(Vector3(0, 1, 10));
    mpTarget->GetNode()->SetLocalRotation(Quaternion(0, 0.70710678f, 0, 0.70710678f));
    mProps.SetKeyValue(Symbol("Target Agent Node Offset"), Vector3(0, 0, 10));
    PropertySet::ProcessModifiedSets();
    // Ten units ahead and ten to the right: 45 degrees, clamped to 30.
    ExpectNear(Forward(lookAt.ComputeLookAt(Data()).mRot), Direction(30, 0), "toward the offset");

    EXPECT_EQ(lookAt.ComputeLookAt(nullptr).mRot, Quaternion());
    mProps.SetKeyValue(Symbol("Target Agent"), String("nobody"));
    PropertySet::ProcessModifiedSets();
    const Transform none = lookAt.ComputeLookAt(Data());
    EXPECT_EQ(none.mRot, Quaternion());
    EXPECT_EQ(none.mTrans, Vector3(0, 0, 0));
}

// Without a skeleton instance the agent's own node is the host, with its local position as the
// translation; nothing is bound to an agent that has no skeleton.
TEST_F(LookAtTest, WithoutASkeletonTheAgentsNodeIsTheHost) {
    Agent* const statue = Agent::Create(String("statue"), nullptr);
    statue->GetNode()->SetLocalPosition(Vector3(0, 0, 5));
    mBinding.mpAgent = statue;
    Procedural_LookAt& lookAt = mLookAt;
    Keys("head", true, Constraints({kStandard}));
    Play(lookAt);
    EXPECT_EQ(mBinding.mBound, 0);
    PlaceTarget(Vector3(0, 0, 5), -20, 0);
    const Transform x = lookAt.ComputeLookAt(Data());
    ExpectNear(Forward(x.mRot), Direction(-20, 0), "from the agent's node");
    EXPECT_EQ(x.mTrans, Vector3(0, 0, 5));
    mpController = nullptr;
    delete statue;
}

// The forced index chooses one constraint of a playing look-at, and -1 lets all of them compete again.
TEST_F(LookAtTest, ForcedConstraintOfAPlayingLookAt) {
    Procedural_LookAt& lookAt = mLookAt;
    Keys("head", true, Constraints({kStandard, kWideRight}));
    Play(lookAt);
    PlaceTarget(Vector3(0, 1, 0), 20, 0);
    EXPECT_EQ(Procedural_LookAt::ForceConstraintOnAgent(*mpHero, Symbol("head:procedural look"),
                                                        mpController.get(), 1),
              1);
    EXPECT_EQ(lookAt.mForcedConstraintIndex, 1);
    Pose();
    ExpectNear(Forward(Bone("head")->GetGlobalTransform().mRot), Direction(45, 0), "the second constraint");
    Procedural_LookAt::ForceConstraintOnAgent(*mpHero, Symbol("head:procedural look"), mpController.get(),
                                              -1);
    Pose();
    ExpectNear(Forward(Bone("head")->GetGlobalTransform().mRot), Direction(20, 0), "all constraints");
    // Another controller's look-ats, and mixers of other names, are left alone.
    const Ptr<PlaybackController> other = Playing(1);
    EXPECT_EQ(
        Procedural_LookAt::ForceConstraintOnAgent(*mpHero, Symbol("head:procedural look"), other.get(), 0),
        0);
    EXPECT_EQ(Procedural_LookAt::ForceConstraintOnAgent(*mpHero, Symbol("neck"), mpController.get(), 0), 0);
    EXPECT_EQ(lookAt.mForcedConstraintIndex, -1);
}

// "class Procedural_LookAt": the animation as its base, the five members in order, the four operations;
// the length is the animation's.
TEST_F(LookAtTest, TypeDescription) {
    MetaClassDescription* const type = GetMetaClassDescription<Procedural_LookAt>();
    EXPECT_EQ(std::string(type->GetTypeName().c_str()), "Procedural_LookAt");
    std::vector<std::string> members;
    for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        members.push_back(m->mpName);
    EXPECT_EQ(members, (std::vector<std::string>{"Baseclass_Animation", "mHostNode", "mTargetAgent",
                                                 "mTargetNode", "mTargetOffset", "mbUsePrivateNode"}));
    for (int32_t op : {20, 11, 2, 3})
        EXPECT_NE(type->GetOperation(op), nullptr) << op;
    void* const made = type->New();
    ASSERT_NE(made, nullptr);
    float length = 0.0f;
    EXPECT_EQ(RunMetaOperation(made, type, nullptr, eMetaOp_GetLength, &length), 1);
    EXPECT_EQ(length, 1.0f);
    EXPECT_NE(static_cast<Procedural_LookAt*>(made)->GetLookAtValue(), nullptr);
    type->Delete(made);
    EXPECT_EQ(std::string(GetMetaClassDescription<DCArray<Constraint>>()->GetTypeName().c_str()),
              "DCArray<Procedural_LookAt::Constraint>");
    EXPECT_EQ(GetMetaClassDescription<Constraint>()->mClassSize, 24u);
}

// Stored as an animation: read back, the value keeps its name and kind and points at its look-at.
// Damage (bytes cut short, an animation of other values, a value of no node or pose kind) fails the read
// and leaves a fresh look-at of one value; a read that got as far as the values reports one console error.
TEST_F(LookAtTest, StoredAsAnAnimation) {
    Procedural_LookAt written;
    written.SetUsePrivateNode(false);
    written.SetHostNode(String("head"));
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(written);
    Procedural_LookAt read;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    ASSERT_NE(read.GetLookAtValue(), nullptr);
    EXPECT_EQ(read.GetLookAtValue()->mpLookAt, &read);
    EXPECT_EQ(read.GetLookAtValue()->GetKind(), 8);
    EXPECT_EQ(read.GetLookAtValue()->mName, Symbol("SkeletonPose"));
    EXPECT_EQ(read.mLength, 1.0f);

    Animation wave = animtest::MakeWaveAnimation();
    Procedural_LookAt odd;
    odd.GetLookAtValue()->SetFlagsTopByte(5);
    struct Damage {
        std::vector<uint8_t> bytes;
        bool reported; // the read reached the values (a cut stream fails before)
    };
    const Damage damaged[] = {
        {std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2), false},
        {cvtest::WriteDescribedChecked(wave), true},
        {cvtest::WriteDescribedChecked(odd), true},
    };
    for (size_t i = 0; i < std::size(damaged); ++i) {
        Procedural_LookAt target;
        const cvtest::ConsoleErrorCount errors;
        EXPECT_FALSE(cvtest::ReadDescribed(damaged[i].bytes, target)) << i;
        if (damaged[i].reported) {
            EXPECT_EQ(errors.Errors(), 1) << i;
        }
        ASSERT_NE(target.GetLookAtValue(), nullptr) << i;
        EXPECT_EQ(target.GetLookAtValue()->mpLookAt, &target) << i;
        EXPECT_EQ(target.GetLookAtValue()->GetKind(), 3) << i;
        EXPECT_EQ(target.mLength, 1.0f) << i;
    }
}

} // namespace
} // namespace lookattest
