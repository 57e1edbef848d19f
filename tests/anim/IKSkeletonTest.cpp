// The IK skeleton: bones rebuilt from the skeleton instance only when the chains change, chain lengths
// walking up to the root bone, goals met by the fit, the end bone's rotation matched, hinge and ball joint
// parameters, the chains' and the skeleton's lives, and the solve between the instance's two pose passes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/ik/IKKinematics.h"
#include "anim/ik/IKSkeletonImpl.h"
#include "anim/mixers/AnimationMixer.h"
#include "foundation/FrameTiming.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/NodeLookup.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/PoseTestSupport.h"
#include "tests/anim/SkeletonBytes.h"

namespace iktest {
namespace {

void ExpectNearVector(const Vector3& a, const Vector3& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
// Equal as rotations (q and -q are one).
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, tolerance) << what;
}
Quaternion AboutAxis(const Vector3& axis, float angle) {
    const Vector3 v = axis.Normalized() * std::sin(0.5f * angle);
    return Quaternion(v.x, v.y, v.z, std::cos(0.5f * angle));
}

class IKSkeletonTest : public animtest::MixerTest {
protected:
    IKSkeletonTest() {
        InstallNodeLookup<SkeletonInstance>();
        RegisterSkeletonPoseOperations();
        mpAgent = Agent::Create(String("hero"), nullptr);
    }
    ~IKSkeletonTest() override {
        mpIK.reset();
        delete mpAgent;
    }

    // An instance of the skeleton on the hero, with an IK skeleton of its own (not its hook).
    SkeletonInstance* Build(const Skeleton& skeleton) {
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const copy = static_cast<Skeleton*>(type->New());
        *copy = skeleton;
        const Handle<Skeleton> handle(mCache.AddObject(String("ik.skl"), copy, type));
        handle.GetObject()->PrepareRuntimeData();
        mpInstance = SkeletonInstance::Create(mpAgent, mpAgent->GetNode(), handle);
        mpIK = IKSkeletonImpl::Create();
        mpIK->SetSkeletonInstance(mpInstance);
        return mpInstance;
    }
    // bone0 at the root, bone1 one unit along x from it, bone2 one further, and so on.
    SkeletonInstance* BuildChain(int bones) { return Build(cvtest::MakeChainSkeleton(bones)); }
    // Where the end bone is after the solve: its parent's fitted pose and its own solved local transform.
    Vector3 SolvedPosition(const char* bone) const {
        const IKBoneSet& bones = mpIK->GetBones();
        const IKBone& end = bones.GetBone(bones.Find(Symbol(bone)));
        Transform local;
        EXPECT_TRUE(mpIK->GetBoneTransform(Symbol(bone), &local));
        const Transform& parent = bones.GetBone(end.mParent).mGlobal;
        return parent.ToWorld(local.mTrans);
    }
    Quaternion SolvedRotation(const char* bone) const {
        const IKBoneSet& bones = mpIK->GetBones();
        const IKBone& end = bones.GetBone(bones.Find(Symbol(bone)));
        Transform local;
        EXPECT_TRUE(mpIK->GetBoneTransform(Symbol(bone), &local));
        return bones.GetBone(end.mParent).mGlobal.mRot * local.mRot;
    }
    // The bones the solve warm-starts: each solve goes on from the last.
    void DriveByIK(std::initializer_list<const char*> names) {
        for (const char* name : names)
            mpInstance->FindNode(Symbol(name))->mBoneFlags |= SklNodeData::eDrivenByIK;
    }
    // The bones' names in creation order, and the expected ones.
    std::vector<uint64_t> BoneNames() const {
        std::vector<uint64_t> names;
        for (int32_t i = 0; i < mpIK->GetBones().GetCount(); ++i)
            names.push_back(mpIK->GetBones().GetBone(i).mName.GetCRC());
        return names;
    }
    static std::vector<uint64_t> Names(std::initializer_list<const char*> names) {
        std::vector<uint64_t> crcs;
        for (const char* name : names)
            crcs.push_back(Symbol(name).GetCRC());
        return crcs;
    }

    ObjCacheManager mCache;
    Agent* mpAgent = nullptr;
    SkeletonInstance* mpInstance = nullptr;
    std::unique_ptr<IKSkeletonImpl> mpIK;
};

// The hierarchy is rebuilt at the solve after a chain was added or removed, and only then: a solve
// without a change keeps the bones (and what the last solve left in them).
TEST_F(IKSkeletonTest, RebuildsOnlyAfterTheChainsChange) {
    BuildChain(4);
    EXPECT_FALSE(mpIK->IsDirty());
    EXPECT_EQ(mpIK->GetBones().GetCount(), 0);
    std::unique_ptr<IKChain> first = mpIK->AddChain(Symbol("bone2"), 2, false);
    EXPECT_TRUE(mpIK->IsDirty());
    first->SetGoal(Transform(Quaternion(), Vector3(2, 0, 0)));
    mpIK->Solve(*mpInstance);
    EXPECT_FALSE(mpIK->IsDirty());
    EXPECT_EQ(BoneNames(), Names({"Skeleton Instance", "bone0", "bone1", "bone2"}));

    // The root bone has no node: what a solve leaves in it stays while nothing is rebuilt.
    mpIK->Solve(*mpInstance);
    EXPECT_FALSE(mpIK->IsDirty());
    EXPECT_EQ(mpIK->GetBones().GetCount(), 4);

    std::unique_ptr<IKChain> second = mpIK->AddChain(Symbol("bone3"), 1, false);
    EXPECT_TRUE(mpIK->IsDirty());
    mpIK->Solve(*mpInstance);
    EXPECT_EQ(mpIK->GetBones().GetCount(), 5);
    second.reset();
    EXPECT_TRUE(mpIK->IsDirty()) << "a chain that goes changes the set too";
    EXPECT_EQ(mpIK->GetChainCount(), 1);
    mpIK->Solve(*mpInstance);
    EXPECT_EQ(mpIK->GetBones().GetCount(), 4);
}

// A chain whose end node names no bone node takes no part: the skeleton has no bone of that name, asking
// for one leaves the output untouched, and a solve changes nothing.
TEST_F(IKSkeletonTest, AnUnknownEndNodeGivesNoBones) {
    BuildChain(3);
    std::unique_ptr<IKChain> chain = mpIK->AddChain(Symbol("tail"), 2, true);
    chain->SetGoal(Transform(Quaternion(), Vector3(5, 5, 5)));
    mpIK->Solve(*mpInstance);
    EXPECT_EQ(BoneNames(), Names({"Skeleton Instance"}));
    Transform out(Quaternion(0.5f, 0.5f, 0.5f, 0.5f), Vector3(7, 8, 9));
    EXPECT_FALSE(mpIK->GetBoneTransform(Symbol("tail"), &out));
    EXPECT_FALSE(mpIK->GetBoneTransform(Symbol("bone1"), &out));
    EXPECT_EQ(out.mRot, Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    ExpectNearVector(out.mTrans, Vector3(7, 8, 9), 0.0f, "untouched");
    Transform root;
    EXPECT_TRUE(mpIK->GetBoneTransform(Symbol("Skeleton Instance"), &root));
    EXPECT_EQ(root.mRot, Quaternion());
}

// A chain's bones: its end bone and chain length - 1 ancestors; a length of 1 or less is the end bone
// alone, one past the ancestors ends at the root bone. The fit moves only a chain's own bones.
TEST_F(IKSkeletonTest, ChainLengthsWalkUpToTheRootBone) {
    BuildChain(3);
    struct Case {
        int32_t length;
        int moved; // how many bones up from the end the fit may turn
    };
    const Case cases[] = {{1, 1}, {0, 1}, {-3, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 4}};
    for (const Case& c : cases) {
        mpIK = IKSkeletonImpl::Create();
        mpIK->SetSkeletonInstance(mpInstance);
        std::unique_ptr<IKChain> chain = mpIK->AddChain(Symbol("bone2"), c.length, false);
        chain->SetGoal(Transform(Quaternion(), Vector3(0, 2, 0)));
        mpIK->Solve(*mpInstance);
        // Bones from the end up: bone2, bone1, bone0, the root bone.
        const char* const upward[] = {"bone2", "bone1", "bone0", "Skeleton Instance"};
        for (int i = 0; i < 4; ++i) {
            const IKBoneSet& bones = mpIK->GetBones();
            const IKBone& bone = bones.GetBone(bones.Find(Symbol(upward[i])));
            // bone2 itself turns about its own end point: the fit leaves it wherever it starts, at rest.
            const bool turned = !(bone.mLocal.mRot == Quaternion());
            EXPECT_EQ(turned, i > 0 && i < c.moved) << "length " << c.length << ", " << upward[i];
        }
        chain.reset();
    }
}

// Two free ball joints reach a goal within their reach: solved frame after frame (each solve starts from
// the last one's rotations), the end bone arrives, the last bit by the end bone's own correction.
TEST_F(IKSkeletonTest, AReachableTwoBoneGoalIsMet) {
    BuildChain(4);
    DriveByIK({"bone1", "bone2", "bone3"});
    std::unique_ptr<IKChain> chain = mpIK->AddChain(Symbol("bone3"), 3, false);
    const Vector3 goal(2.0f, 1.2f, 0.3f);
    chain->SetGoal(Transform(Quaternion(), goal));
    float distance = 100.0f;
    int solves = 0;
    for (; solves < 20 && distance > 1e-3f; ++solves) {
        mpIK->Solve(*mpInstance);
        distance = (SolvedPosition("bone3") - goal).Length();
    }
    EXPECT_LT(distance, 1e-3f) << "after " << solves << " solves";
    // The bone lengths stay: the joints only turn.
    const IKBoneSet& bones = mpIK->GetBones();
    const Vector3 elbow = bones.GetBone(bones.Find(Symbol("bone2"))).mGlobal.mTrans;
    EXPECT_NEAR((elbow - Vector3(1, 0, 0)).Length(), 1.0f, 1e-4f);
}

// With match rotation the end bone's rotation in the IK frame is the goal's, whatever its parents did;
// without, the fit leaves the end bone's own rotation as it was.
TEST_F(IKSkeletonTest, MatchRotationGivesTheGoalsRotation) {
    BuildChain(3);
    const Quaternion goalRotation = AboutAxis(Vector3(1, 2, 3), 0.7f);
    std::unique_ptr<IKChain> matched = mpIK->AddChain(Symbol("bone2"), 2, true);
    matched->SetGoal(Transform(goalRotation, Vector3(1.5f, 0.8f, 0.0f)));
    mpIK->Solve(*mpInstance);
    ExpectSameRotation(SolvedRotation("bone2"), goalRotation, 1e-5f, "matched");
    EXPECT_FALSE(mpIK->GetBones().GetBone(2).mLocal.mRot == Quaternion()) << "bone1 was fitted";

    matched.reset();
    std::unique_ptr<IKChain> free = mpIK->AddChain(Symbol("bone2"), 2, false);
    free->SetGoal(Transform(goalRotation, Vector3(1.5f, 0.8f, 0.0f)));
    mpIK->Solve(*mpInstance);
    Transform local;
    ASSERT_TRUE(mpIK->GetBoneTransform(Symbol("bone2"), &local));
    ExpectSameRotation(local.mRot, Quaternion(), 1e-6f, "not matched");
}

// A hinge whose rotation is the identity when its parameters are derived gets no axis and does not turn,
// however far the goal; a hinge already turned keeps its own axis and is fitted about it.
TEST_F(IKSkeletonTest, AnIdentityHingeDoesNotMove) {
    Skeleton skeleton = cvtest::MakeChainSkeleton(3);
    skeleton.GetEntry(1).mConstraints.mBoneType = BoneContraints::eBoneType_Hinge;
    skeleton.GetEntry(1).mConstraints.mHingeAxis = Vector3(0, 0, 1);
    Build(skeleton);
    std::unique_ptr<IKChain> chain = mpIK->AddChain(Symbol("bone2"), 2, false);
    chain->SetGoal(Transform(Quaternion(), Vector3(1, 1, 0)));
    mpIK->Solve(*mpInstance);
    const IKBoneSet& bones = mpIK->GetBones();
    const IKBone& hinge = bones.GetBone(bones.Find(Symbol("bone1")));
    EXPECT_EQ(hinge.mJointType, eIKJoint_Hinge);
    ExpectNearVector(hinge.mAxis, Vector3(0, 0, 0), 0.0f, "no axis");
    EXPECT_EQ(hinge.mLocal.mRot, Quaternion());

    // Turned a little about z first (the chain reset takes the node's turn), the hinge turns about z
    // toward the goal a quarter turn round; driven by IK, each solve goes on from the last. A unit step
    // along the gradient overshoots a joint of unit reach, so the angle closes in over many solves.
    mpInstance->FindNode(Symbol("bone1"))->SetLocalRotation(AboutAxis(Vector3(0, 0, 1), 0.2f));
    DriveByIK({"bone1"});
    chain->Reset();
    float angle = 0.2f;
    for (int i = 0; i < 20; ++i) {
        mpIK->Solve(*mpInstance);
        EXPECT_GT(hinge.mParams[0], angle) << "solve " << i;
        EXPECT_LT(hinge.mParams[0], 1.5707963f) << "solve " << i;
        angle = hinge.mParams[0];
        ExpectNearVector(hinge.mAxis, Vector3(0, 0, 1), 1e-5f, "its own axis");
    }
    EXPECT_GT(angle, 1.45f);
}

// A ball joint limited in every angle is fitted within its limits: here it cannot turn at all.
TEST_F(IKSkeletonTest, LimitsHoldTheFit) {
    Skeleton skeleton = cvtest::MakeChainSkeleton(3);
    for (TRange<float>& range : skeleton.GetEntry(1).mConstraints.mAxisRange) {
        range.min = 0.0f;
        range.max = 0.0f;
    }
    Build(skeleton);
    std::unique_ptr<IKChain> chain = mpIK->AddChain(Symbol("bone2"), 2, false);
    chain->SetGoal(Transform(Quaternion(), Vector3(1, 1, 0)));
    mpIK->Solve(*mpInstance);
    ExpectSameRotation(mpIK->GetBones().GetBone(2).mLocal.mRot, Quaternion(), 1e-6f, "held");
    ExpectNearVector(SolvedPosition("bone2"), Vector3(2, 0, 0), 1e-5f, "where it was");
}

// A chain outliving its skeleton is detached and its end touches nothing; a skeleton outliving its chain
// forgets it.
TEST_F(IKSkeletonTest, ChainsAndSkeletonsEndInEitherOrder) {
    BuildChain(3);
    std::unique_ptr<IKChain> kept = mpIK->AddChain(Symbol("bone2"), 2, false);
    std::unique_ptr<IKChain> dropped = mpIK->AddChain(Symbol("bone1"), 1, false);
    mpIK->Solve(*mpInstance);
    dropped.reset();
    EXPECT_EQ(mpIK->GetChainCount(), 1);
    mpIK.reset();
    EXPECT_EQ(static_cast<IKChainImpl*>(kept.get())->mpOwner, nullptr);
    kept->SetGoal(Transform());
    kept.reset();
}

// Joint parameters and the rotation they give: a ball joint's three angles give back its rotation, also
// at the pole; a hinge's angle is never negative (a turn the other way gives the opposite axis).
TEST(IKJointParameters, RotationsRoundTrip) {
    const Quaternion rotations[] = {
        Quaternion(),
        AboutAxis(Vector3(0, 0, 1), 0.8f),
        AboutAxis(Vector3(0, 1, 0), 2.5f),
        AboutAxis(Vector3(1, -2, 0.5f), 1.1f),
        AboutAxis(Vector3(-3, 1, 2), 2.9f),
        AboutAxis(Vector3(1, 0, 0), 3.1f),
    };
    for (size_t i = 0; i < std::size(rotations); ++i) {
        IKBone ball;
        DeriveJointParameters(ball, Transform(rotations[i], Vector3()));
        ApplyJointParameters(ball);
        ExpectSameRotation(ball.mLocal.mRot, rotations[i], 1e-5f, "ball " + std::to_string(i));
        EXPECT_GE(ball.mParams[1], 0.0f);

        IKBone hinge;
        hinge.mJointType = eIKJoint_Hinge;
        DeriveJointParameters(hinge, Transform(rotations[i], Vector3()));
        EXPECT_GE(hinge.mParams[0], 0.0f) << i;
        ApplyJointParameters(hinge);
        ExpectSameRotation(hinge.mLocal.mRot, rotations[i], 1e-5f, "hinge " + std::to_string(i));
    }
    IKBone hinge;
    hinge.mJointType = eIKJoint_Hinge;
    DeriveJointParameters(hinge, Transform(AboutAxis(Vector3(0, 0, -1), 0.5f), Vector3()));
    ExpectNearVector(hinge.mAxis, Vector3(0, 0, -1), 1e-6f, "the other way round");
    EXPECT_NEAR(hinge.mParams[0], 0.5f, 1e-6f);
}

// Why the fit stops: a goal already met stops at once on the gradient; the descent lowers the objective.
TEST(IKFit, StopsAndDescends) {
    IKBoneSet bones;
    const int32_t root = bones.AddBone(Symbol("root"), -1);
    const int32_t arm = bones.AddBone(Symbol("arm"), root);
    const int32_t hand = bones.AddBone(Symbol("hand"), arm);
    bones.GetBone(hand).mLocal.mTrans = Vector3(1, 0, 0);
    bones.UpdateGlobals();
    IKKitChain chain;
    chain.mBones = {arm, hand};
    chain.mGoal = Vector3(1, 0, 0);
    std::vector<IKKitChain> chains{chain};
    EXPECT_EQ(FitChains(bones, chains, IKFitSettings()), eIKFit_AbsoluteConvergence);
    EXPECT_EQ(ChainsObjective(bones, chains), 0.0);

    chains[0].mGoal = Vector3(0, 1, 0);
    const double before = ChainsObjective(bones, chains);
    EXPECT_NEAR(before, 2.0, 1e-6);
    EXPECT_NE(FitChains(bones, chains, IKFitSettings()), eIKFit_AbsoluteConvergence);
    EXPECT_LT(ChainsObjective(bones, chains), 0.5 * before);
    EXPECT_NEAR(bones.GetBone(hand).mGlobal.mTrans.Length(), 1.0f, 1e-5f) << "the arm keeps its length";
}

// Driven by the instance: the IK object hands its chain the goal before the solve and takes the solved
// bone after it; the bone it marks is posed again in the second pass, the others keep the first pass.
class GoalObject final : public SkeletonIKObject {
public:
    GoalObject(PlaybackController* controller, IKSkeleton& skeleton, animtest::FixedPoseValue& value)
        : mpController(controller), mChain(skeleton.AddChain(Symbol("bone2"), 2, false)), mSkeleton(skeleton),
          mValue(value) {}
    PlaybackController* GetController() const override { return mpController; }
    void MarkBones(SkeletonInstance& instance) override {
        instance.FindNode(Symbol("bone1"))->mBoneFlags |= SklNodeData::eDrivenByIK;
    }
    void PrepareSolve() override { mChain->SetGoal(Transform(Quaternion(), Vector3(1, 1, 0))); }
    void ReadSolvedBones() override {
        Transform solved;
        if (mSkeleton.GetBoneTransform(Symbol("bone1"), &solved))
            mValue.mValue.mRot = solved.mRot;
    }
    void ResetWeights() override {}
    void Detach() override {}

    PlaybackController* mpController;
    std::unique_ptr<IKChain> mChain;
    IKSkeleton& mSkeleton;
    animtest::FixedPoseValue& mValue;
};

TEST_F(IKSkeletonTest, SolvedBonesArePosedAgainInTheSecondPass) {
    BuildChain(3);
    mpIK.reset();
    IKSkeleton* const skeleton = mpInstance->GetIKSkeleton();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(mpInstance->GetIKSkeleton(), skeleton) << "made once";
    EXPECT_EQ(mpInstance->GetIKHook(), skeleton);
    const Ptr<PlaybackController> controller = Playing(1);
    // Bones 1 and 2 both take the value's rotation.
    animtest::FixedPoseValue value(Transform(Quaternion(), Vector3(1, 0, 0)), 2, false, 1);
    ASSERT_TRUE(mpInstance->AddAnimatedValue(controller.get(), &value, nullptr));
    GoalObject object(controller.get(), *skeleton, value);
    mpInstance->AddInverseKinematics(&object);
    mpInstance->RequestIKSolve();
    AdvanceFrameCounter();
    mpInstance->UpdatePose();
    const Quaternion solved = value.mValue.mRot;
    EXPECT_FALSE(solved == Quaternion()) << "the solve turned bone1";
    ExpectSameRotation(mpInstance->FindNode(Symbol("bone1"))->GetLocalTransform().mRot, solved, 1e-6f,
                       "driven: posed again");
    ExpectSameRotation(mpInstance->FindNode(Symbol("bone2"))->GetLocalTransform().mRot, Quaternion(), 1e-6f,
                       "not driven: the first pass");
    mpInstance->RemoveInverseKinematics(controller.get());
    EXPECT_EQ(mpInstance->GetIKHook(), nullptr) << "the last object took the skeleton with it";
    mpInstance->RemoveController(controller.get());
}

} // namespace
} // namespace iktest

namespace iktest {
namespace {

// A goal that is not a number (a target of damaged keys, or of a node placed at 0/0) is not fitted: the
// chain keeps its last goal, so its IK-driven bones, which each solve goes on from, stay numbers and meet
// the next sound goal.
TEST_F(IKSkeletonTest, AGoalThatIsNotANumberLeavesTheChainSound) {
    BuildChain(4);
    DriveByIK({"bone1", "bone2", "bone3"});
    std::unique_ptr<IKChain> chain = mpIK->AddChain(Symbol("bone3"), 3, true);
    const float nan = std::nanf("");
    const Quaternion turned = AboutAxis(Vector3(0, 0, 1), 0.5f);
    const struct {
        const char* what;
        Transform goal;
    } kCases[] = {
        {"rotation", Transform(Quaternion(nan, 0.0f, 0.0f, 1.0f), Vector3(2.0f, 1.0f, 0.0f))},
        {"translation", Transform(turned, Vector3(2.0f, nan, 0.0f))},
        {"infinite", Transform(turned, Vector3(INFINITY, 1.0f, 0.0f))},
    };
    for (const auto& c : kCases) {
        chain->SetGoal(c.goal);
        mpIK->Solve(*mpInstance);
        const Vector3 goal(2.0f, 1.2f, 0.3f);
        chain->SetGoal(Transform(turned, goal));
        float distance = 100.0f;
        for (int solves = 0; solves < 20 && !(distance < 1e-3f); ++solves) {
            mpIK->Solve(*mpInstance);
            distance = (SolvedPosition("bone3") - goal).Length();
        }
        EXPECT_LT(distance, 1e-3f) << c.what;
        ExpectSameRotation(SolvedRotation("bone3"), turned, 1e-5f, c.what);
    }
}

} // namespace
} // namespace iktest
