// The skeleton instance: its nodes, value routing, the pose update (once a frame, parents first, the two
// passes around the inverse-kinematics hook), bone application rules and the skeleton's preparation.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "anim/InstallAnimSeams.h"
#include "anim/SkeletonInstance.h"
#include "object/MetaClassDescription.h"
#include "object/MetaMemberDescription.h"
#include "anim/SkeletonPose.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/values/KeyframedValue.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/FrameTiming.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "scene/NodeLookup.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/PoseTestSupport.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/anim/SkeletonCacheSupport.h"

namespace {

using animtest::FixedPoseValue;

const Quaternion kSkelQuarterZ(0, 0, 0.70710678f, 0.70710678f);

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A bone curve of kind 3 holding one transform.
std::unique_ptr<KeyframedValue<Transform>> BoneCurve(const char* bone, const Transform& value,
                                                     bool homogeneous) {
    auto curve = std::make_unique<KeyframedValue<Transform>>();
    curve->mName = Symbol(bone);
    curve->SetFlagsTopByte(eValueKind_SkeletonNode);
    if (homogeneous)
        curve->mFlags |= eValueNameNotCollected;
    curve->AddSample(0.0f, value, eTangentKnot);
    return curve;
}

// Records the hook's calls and hands bone 1 to the second pass.
class RecordingIKHook final : public SkeletonIKHook {
public:
    explicit RecordingIKHook(std::vector<std::string>& log) : mLog(log) {}
    void Solve(SkeletonInstance& instance) override {
        mLog.push_back("solve");
        instance.GetBone(1)->mBoneFlags |= SklNodeData::eDrivenByIK;
    }
    std::vector<std::string>& mLog;
};

// Records what the instance asks of an IK object: bone 2 is the one it drives.
class RecordingIKObject final : public SkeletonIKObject {
public:
    RecordingIKObject(PlaybackController* controller, std::vector<std::string>& log, const char* name)
        : mpController(controller), mLog(log), mName(name) {}
    PlaybackController* GetController() const override { return mpController; }
    void MarkBones(SkeletonInstance& instance) override {
        mLog.push_back(mName + " marks");
        instance.GetBone(2)->mBoneFlags |= SklNodeData::eDrivenByIK;
    }
    void PrepareSolve() override { mLog.push_back(mName + " prepares"); }
    void ReadSolvedBones() override { mLog.push_back(mName + " reads"); }
    void ResetWeights() override { mLog.push_back(mName + " resets"); }
    void Detach() override { mLog.push_back(mName + " detached"); }

    PlaybackController* mpController;
    std::vector<std::string>& mLog;
    std::string mName;
};

class SkeletonInstanceTest : public animtest::MixerTest {
protected:
    SkeletonInstanceTest() {
        InstallNodeLookup<SkeletonInstance>();
        RegisterSkeletonPoseOperations();
        mSkeleton = AddSkeleton("hero.skl", cvtest::MakeChainSkeleton(4));
        mpAgent = Agent::Create(String("hero"), nullptr);
    }
    ~SkeletonInstanceTest() override {
        for (Agent* agent : mExtraAgents)
            delete agent;
        delete mpAgent;
    }

    Handle<Skeleton> AddSkeleton(const char* name, const Skeleton& skeleton) {
        return cvtest::AddPreparedSkeleton(mCache, name, skeleton);
    }
    SkeletonInstance* MakeInstance(Agent* agent) {
        return SkeletonInstance::Create(agent, agent->GetNode(), mSkeleton);
    }
    // An instance of mSkeleton for each of new agents of those names; only those that could be made.
    std::vector<SkeletonInstance*> MakeInstances(std::initializer_list<const char*> names) {
        std::vector<SkeletonInstance*> instances;
        for (const char* name : names) {
            Agent* const agent = Agent::Create(String(name), nullptr);
            mExtraAgents.push_back(agent);
            if (SkeletonInstance* const instance = MakeInstance(agent))
                instances.push_back(instance);
        }
        return instances;
    }
    static void NextFrame() { AdvanceFrameCounter(); }
    // Values live as long as the fixture: the instance's mixers read them until the agents go.
    FixedPoseValue& Pose(const Transform& value, int bones, int first = 0) {
        mPoses.push_back(std::make_unique<FixedPoseValue>(value, bones, false, first));
        return *mPoses.back();
    }
    KeyframedValue<Transform>* Curve(const char* bone, const Transform& value, bool homogeneous) {
        mCurves.push_back(BoneCurve(bone, value, homogeneous));
        return mCurves.back().get();
    }

    std::vector<std::unique_ptr<FixedPoseValue>> mPoses;
    std::vector<std::unique_ptr<KeyframedValue<Transform>>> mCurves;

    ObjCacheManager mCache;
    Handle<Skeleton> mSkeleton;
    Agent* mpAgent = nullptr;
    std::vector<Agent*> mExtraAgents;
};

TEST_F(SkeletonInstanceTest, OneNodePerBoneUnderARootBelowTheAgentsNode) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(SkeletonInstance::FindForAgent(mpAgent), instance);
    Node* const root = instance->GetRootNode();
    EXPECT_EQ(root->GetName(), Symbol("Skeleton Instance"));
    EXPECT_EQ(root->GetParent(), mpAgent->GetNode());
    ASSERT_EQ(instance->GetBoneCount(), 4);
    EXPECT_EQ(instance->GetBone(0)->GetParent(), root);
    EXPECT_EQ(instance->GetBone(2)->GetParent(), instance->GetBone(1));
    EXPECT_EQ(instance->GetBone(3)->GetAgent(), mpAgent);
    EXPECT_EQ(instance->GetBone(1)->mBoneFlags, uint32_t(SklNodeData::eBlendFromAnimated));
    ExpectNear(instance->GetBone(3)->GetGlobalTransform().mTrans, Vector3(3, 0, 0));
    // The agent finds its bones by name before its own node tree.
    EXPECT_EQ(mpAgent->FindNode(Symbol("bone2")).get(), instance->GetBone(2));
    EXPECT_EQ(instance->FindNode(Symbol("bone9")), nullptr);
    // Asked again, in turns, each name finds its own bone or none.
    const char* const names[] = {"bone9", "bone9", "bone3", "bone3", "bone0", "bone9", "bone1", "bone1"};
    const int expected[] = {-1, -1, 3, 3, 0, -1, 1, 1};
    for (size_t i = 0; i < std::size(names); ++i) {
        SklNodeData* const bone = instance->FindNode(Symbol(names[i]));
        EXPECT_EQ(bone, expected[i] < 0 ? nullptr : instance->GetBone(expected[i]))
            << names[i] << " at " << i;
    }
}

TEST_F(SkeletonInstanceTest, PreparationMeasuresRestTransformsAndBoneLengths) {
    const Skeleton& skeleton = *mSkeleton.GetObject();
    ExpectNear(skeleton.GetEntry(3).mRestXform.mTrans, Vector3(3, 0, 0));
    EXPECT_FLOAT_EQ(skeleton.GetEntry(2).mBoneLength, 1.0f);
    EXPECT_FLOAT_EQ(skeleton.GetEntry(0).mBoneLength, 0.0f);
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    // A bone of length 0 keeps unit scale and no homogeneous rotation.
    ExpectNear(instance->GetBoneShape(0).mHomogeneousScale, Vector3(1, 1, 1));
    ExpectNear(instance->GetBoneShape(2).mHomogeneousScale, Vector3(1, 1, 1));
}

TEST_F(SkeletonInstanceTest, PreparationTurnsTheScaledDirectionOntoTheRestDirection) {
    Skeleton skeleton = cvtest::MakeChainSkeleton(2);
    skeleton.GetEntry(1).mLocalPos = Vector3(1, 1, 0);
    skeleton.GetEntry(1).mAnimTranslationScale = Vector3(2, 1, 1);
    Skeleton flat = cvtest::MakeChainSkeleton(2);
    flat.GetEntry(1).mAnimTranslationScale = Vector3(0, 1, 1); // a zero component divides nothing
    const Handle<Skeleton> scaled = AddSkeleton("scaled.skl", skeleton);
    const Handle<Skeleton> zero = AddSkeleton("zero.skl", flat);
    const Skeleton::Entry& entry = scaled.GetObject()->GetEntry(1);
    EXPECT_FLOAT_EQ(entry.mBoneLength, std::sqrt(2.0f));
    const Vector3 e = Vector3(0.5f, 1.0f, 0.0f).Normalized();
    ExpectNear(entry.mHomogeneousRotation.Rotate(e), Vector3(1, 1, 0).Normalized());
    const Quaternion& untouched = zero.GetObject()->GetEntry(1).mHomogeneousRotation;
    EXPECT_EQ(untouched, Quaternion());
}

TEST_F(SkeletonInstanceTest, BonesWithoutValuesKeepTheRestPoseAndSkinningFollowsTheBones) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    const Ptr<PlaybackController> controller = Playing(1);
    // Only bone 1 is driven: moved up by 2 in animation space.
    FixedPoseValue& value = Pose(Transform(Quaternion(), Vector3(1, 2, 0)), 1, 1);
    ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), &value, nullptr));
    NextFrame();
    instance->UpdatePose();
    ExpectNear(instance->GetBone(1)->GetLocalTransform().mTrans, Vector3(1, 2, 0));
    ExpectNear(instance->GetBone(2)->GetLocalTransform().mTrans, Vector3(1, 0, 0));
    ExpectNear(instance->GetBone(3)->GetLocalTransform().mTrans, Vector3(1, 0, 0));
    ExpectNear(instance->GetBone(3)->GetGlobalTransform().mTrans, Vector3(3, 2, 0));
    ASSERT_EQ(instance->GetSkinningMatrices().GetSize(), 4);
    // Bone 0 rests: identity; bone 3 moved up by 2: a pure translation.
    const Matrix4 rest = instance->GetSkinningMatrices()[0].ToMatrix4();
    const Matrix4 moved = instance->GetSkinningMatrices()[3].ToMatrix4();
    Matrix4 expected;
    Matrix4::RotationTranslation(expected, Quaternion(), Vector3(0, 2, 0));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(rest.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f);
            EXPECT_NEAR(moved.m[r][c], expected.m[r][c], 1e-6f);
        }
}

TEST_F(SkeletonInstanceTest, ThePoseIsComputedAtMostOnceAFrame) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    const Ptr<PlaybackController> controller = Playing(1);
    FixedPoseValue& value = Pose(Transform(Quaternion(), Vector3(1, 0, 0)), 4);
    ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), &value, nullptr));
    NextFrame();
    instance->UpdatePose();
    instance->UpdatePose();
    EXPECT_EQ(value.mCalls, 1);
    NextFrame();
    instance->UpdatePose();
    EXPECT_EQ(value.mCalls, 2);
}

TEST_F(SkeletonInstanceTest, AChildAgentOnABoneSeesItsParentsPoseOfTheSameFrame) {
    SkeletonInstance* const parent = MakeInstance(mpAgent);
    Agent* const hat = Agent::Create(String("hat"), nullptr);
    mExtraAgents.push_back(hat);
    SkeletonInstance* const child = MakeInstance(hat);
    ASSERT_TRUE(hat->GetNode()->AttachTo(parent->GetBone(2), false));
    const Ptr<PlaybackController> controller = Playing(1);
    FixedPoseValue& lift = Pose(Transform(Quaternion(), Vector3(1, 5, 0)), 1, 2);
    ASSERT_TRUE(parent->AddAnimatedValue(controller.get(), &lift, nullptr));
    NextFrame();
    child->UpdatePose();
    EXPECT_EQ(parent->GetLastPoseFrame(), GetFrameCounter());
    EXPECT_EQ(lift.mCalls, 1);
    ExpectNear(child->GetBone(0)->GetGlobalTransform().mTrans, Vector3(2, 5, 0));
}

// Reads its node's world position whenever told that it went stale, as a light on a node does.
class PoseReadingListener final : public NodeListener {
public:
    void OnGlobalTransformChanged() override { mLastRead = GetNode()->GetGlobalTransform().mTrans; }
    Vector3 mLastRead;
};

// Counts how often it is told.
class PoseCountingListener final : public NodeListener {
public:
    void OnGlobalTransformChanged() override { ++mCalls; }
    int mCalls = 0;
};

TEST_F(SkeletonInstanceTest, NodesBelowABoneFollowEveryPoseAndAreToldOnceAFrame) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    // A prop held by bone 1, one unit along z, and a tag one unit above the prop: nodes that are no bones.
    const Ptr<Node> prop = Node::Create();
    const Ptr<Node> tag = Node::Create();
    ASSERT_TRUE(prop->AttachTo(instance->GetBone(1), false));
    prop->SetLocalPosition(Vector3(0, 0, 1));
    ASSERT_TRUE(tag->AttachTo(prop.get(), false));
    tag->SetLocalPosition(Vector3(0, 1, 0));
    PoseReadingListener reader;
    prop->AddListener(&reader);
    PoseCountingListener counter;
    tag->AddListener(&counter);
    const Ptr<PlaybackController> controller = Playing(1);
    FixedPoseValue& value = Pose(Transform(Quaternion(), Vector3(1, 2, 0)), 1, 1);
    ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), &value, nullptr));
    // Read at rest, so that both are told when they go stale.
    ExpectNear(tag->GetGlobalTransform().mTrans, Vector3(1, 1, 1));

    NextFrame();
    instance->UpdatePose();
    ExpectNear(prop->GetGlobalTransform().mTrans, Vector3(1, 2, 1));
    ExpectNear(reader.mLastRead, Vector3(1, 2, 1));
    ExpectNear(tag->GetGlobalTransform().mTrans, Vector3(1, 3, 1));
    ExpectNear(instance->GetBone(3)->GetGlobalTransform().mTrans, Vector3(3, 2, 0));
    EXPECT_EQ(counter.mCalls, 1);

    // The next frame turns bone 1 a quarter about z and moves it down: the prop's offset along z keeps, the
    // tag's offset turns from +y to -x, the bones below turn with it.
    value.mValue = Transform(kSkelQuarterZ, Vector3(1, -3, 0));
    NextFrame();
    instance->UpdatePose();
    ExpectNear(reader.mLastRead, Vector3(1, -3, 1));
    ExpectNear(prop->GetGlobalTransform().mTrans, Vector3(1, -3, 1));
    ExpectNear(tag->GetGlobalTransform().mTrans, Vector3(0, -3, 1));
    ExpectNear(instance->GetBone(2)->GetGlobalTransform().mTrans, Vector3(1, -2, 0));
    ExpectNear(instance->GetBone(3)->GetGlobalTransform().mTrans, Vector3(1, -1, 0));
    EXPECT_EQ(counter.mCalls, 2);

    // The same pose again: the tag is told once more and stays stale until it is read.
    NextFrame();
    instance->UpdatePose();
    EXPECT_EQ(counter.mCalls, 3);
    EXPECT_FALSE(tag->IsGlobalTransformValid());
    ExpectNear(tag->GetGlobalTransform().mTrans, Vector3(0, -3, 1));
}

bool SameTransformBits(const Transform& a, const Transform& b) {
    return std::memcmp(&a, &b, sizeof(Transform)) == 0;
}

// Every skinning matrix and bone transform of two instances of one skeleton are the same bits.
void ExpectSamePoseBits(SkeletonInstance& a, SkeletonInstance& b, int frame) {
    ASSERT_EQ(a.GetSkinningMatrices().GetSize(), a.GetBoneCount());
    ASSERT_EQ(b.GetSkinningMatrices().GetSize(), a.GetBoneCount());
    for (int32_t i = 0; i < a.GetBoneCount(); ++i) {
        EXPECT_EQ(
            0, std::memcmp(&a.GetSkinningMatrices()[i], &b.GetSkinningMatrices()[i], sizeof(SkinningMatrix)))
            << "bone " << i << ", frame " << frame;
        EXPECT_TRUE(SameTransformBits(a.GetBone(i)->GetLocalTransform(), b.GetBone(i)->GetLocalTransform()))
            << "bone " << i << ", frame " << frame;
        EXPECT_TRUE(SameTransformBits(a.GetBone(i)->GetGlobalTransform(), b.GetBone(i)->GetGlobalTransform()))
            << "bone " << i << ", frame " << frame;
    }
}

// A pose that asks for another instance's memory meanwhile is a hint: before the asked instance's first
// pose (no mixer, no skinning matrices), between its poses and with a listener on one of its bones, the
// asked instance's listener is not told and its bones keep their validity and transforms; the poses that
// ask are bit for bit those of twin agents that ask nothing. The asked skeleton is smaller than the posed
// one (fewer hints than steps) and larger (more: the rest goes at the end), by bone values (sampled a
// bone at a time) and by a whole-pose value, and an instance posed again in the same frame still asks.
TEST_F(SkeletonInstanceTest, APoseAskingForAnotherInstancesMemoryChangesNothing) {
    const Handle<Skeleton> nine = AddSkeleton("tall.skl", cvtest::MakeChainSkeleton(9));
    auto make = [&](const char* name, const Handle<Skeleton>& skeleton) {
        Agent* const agent = Agent::Create(String(name), nullptr);
        mExtraAgents.push_back(agent);
        return SkeletonInstance::Create(agent, agent->GetNode(), skeleton);
    };
    SkeletonInstance* const asked = MakeInstance(mpAgent);
    SkeletonInstance* const plain = make("twin", mSkeleton);
    SkeletonInstance* const tall = make("tall", nine);
    SkeletonInstance* const tallPlain = make("tall twin", nine);
    for (SkeletonInstance* instance : {asked, plain, tall, tallPlain})
        ASSERT_NE(instance, nullptr);
    const Ptr<PlaybackController> controller = Playing(1);
    FixedPoseValue& lift = Pose(Transform(kSkelQuarterZ, Vector3(0.25f, 0.5f, 0.0f)), 9);
    for (SkeletonInstance* instance : {tall, tallPlain})
        ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), &lift, nullptr));

    // The 4-bone instance before it has anything to pose.
    NextFrame();
    {
        SkeletonPosePrefetch ahead(asked);
        tall->UpdatePose(&ahead);
    }
    tallPlain->UpdatePose();
    EXPECT_EQ(asked->GetPoseMixer(), nullptr);
    EXPECT_EQ(asked->GetSkinningMatrices().GetSize(), 0);
    ExpectSamePoseBits(*tall, *tallPlain, -1);

    PoseCountingListener counter;
    asked->GetBone(2)->AddListener(&counter);
    const Transform turned(kSkelQuarterZ, Vector3(0.5f, 0.25f, 0.0f));
    for (SkeletonInstance* instance : {asked, plain})
        for (const char* bone : {"bone1", "bone2", "bone3"})
            ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), Curve(bone, turned, true), nullptr));
    // Read at rest, so that the first pose tells the listener.
    asked->GetBone(2)->GetGlobalTransform();
    plain->GetBone(2)->GetGlobalTransform();
    for (int frame = 0; frame < 3; ++frame) {
        NextFrame();
        const int told = counter.mCalls;
        const bool valid = asked->GetBone(2)->IsGlobalTransformValid();
        const Transform local = asked->GetBone(2)->GetLocalTransform();
        {
            SkeletonPosePrefetch ahead(asked);
            tall->UpdatePose(&ahead);
        }
        tallPlain->UpdatePose();
        EXPECT_EQ(counter.mCalls, told);
        EXPECT_EQ(asked->GetBone(2)->IsGlobalTransformValid(), valid);
        EXPECT_TRUE(SameTransformBits(asked->GetBone(2)->GetLocalTransform(), local));
        for (int again = 0; again < 2; ++again) {
            SkeletonPosePrefetch ahead(tall);
            asked->UpdatePose(&ahead);
        }
        SkeletonPosePrefetch none;
        plain->UpdatePose(&none);
        ExpectSamePoseBits(*asked, *plain, frame);
        ExpectSamePoseBits(*tall, *tallPlain, frame);
        EXPECT_EQ(counter.mCalls, frame + 1);
    }
    // The poses really moved the bones: bone 3's rest offset of 1 along x became 0.5, 0.25 turned; the
    // tall skeleton's bone 0 went to 0.25, 0.5 turned a quarter about z, so its child's 0.25, 0.5 (bones
    // one unit long) lies at -0.5, 0.25 from it.
    ExpectNear(asked->GetBone(3)->GetLocalTransform().mTrans, Vector3(0.5f, 0.25f, 0.0f));
    ExpectNear(tall->GetBone(0)->GetGlobalTransform().mTrans, Vector3(0.25f, 0.5f, 0.0f));
    ExpectNear(tall->GetBone(1)->GetGlobalTransform().mTrans, Vector3(-0.25f, 0.75f, 0.0f));
}

// The frame's per-agent update poses every agent's skeleton once a frame, in a crowd large enough that
// it asks ahead for later agents' memory, also when agents it noted last frame are gone and a new one
// came last: bone 3 of each takes its own agent's value (a rest offset of 1 along x turned a quarter and
// moved to 0.5, y).
TEST_F(SkeletonInstanceTest, TheFramesAgentUpdatePosesEverySkeletonAsAgentsComeAndGo) {
    InstallAnimSeams();
    const Ptr<PlaybackController> controller = Playing(1);
    std::vector<Agent*> agents;
    std::vector<float> ys;
    auto animate = [&](Agent* agent, float y) {
        agents.push_back(agent);
        ys.push_back(y);
        SkeletonInstance* const instance = MakeInstance(agent);
        ASSERT_NE(instance, nullptr);
        const Transform moved(kSkelQuarterZ, Vector3(0.5f, y, 0.0f));
        for (const char* bone : {"bone1", "bone2", "bone3"})
            ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), Curve(bone, moved, true), nullptr));
    };
    auto add = [&](float y) {
        Agent* const agent = Agent::Create(String("crowd") + String(int32_t(agents.size())), nullptr);
        mExtraAgents.push_back(agent);
        animate(agent, y);
    };
    animate(mpAgent, 0.0f);
    constexpr int kCrowd = 120;
    for (int i = 1; i < kCrowd; ++i)
        add(0.25f * float(i % 8));
    auto frame = [&] {
        NextFrame();
        gAnimSeams.UpdateAgentAnimation(0);
        for (size_t i = 0; i < agents.size(); ++i) {
            SkeletonInstance* const instance = SkeletonInstance::FindForAgent(agents[i]);
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->GetLastPoseFrame(), GetFrameCounter()) << "agent " << i;
            ExpectNear(instance->GetBone(3)->GetLocalTransform().mTrans, Vector3(0.5f, ys[i], 0.0f));
            ASSERT_EQ(instance->GetSkinningMatrices().GetSize(), 4);
        }
    };
    frame();
    frame();
    // The third agent goes and another comes last: last frame's notes name records that are gone.
    Agent* const gone = agents[2];
    mExtraAgents.erase(std::find(mExtraAgents.begin(), mExtraAgents.end(), gone));
    agents.erase(agents.begin() + 2);
    ys.erase(ys.begin() + 2);
    delete gone;
    add(1.5f);
    frame();
    frame();
}

TEST_F(SkeletonInstanceTest, ABoneFixedToOneDataKindRefusesTheOtherAndKeepsPlaying) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    const Ptr<PlaybackController> first = Playing(1);
    const Ptr<PlaybackController> second = Playing(2);
    KeyframedValue<Transform>* const homogeneous =
        Curve("bone1", Transform(Quaternion(), Vector3(1, 3, 0)), true);
    KeyframedValue<Transform>* const raw = Curve("bone1", Transform(Quaternion(), Vector3(9, 9, 9)), false);
    KeyframedValue<Transform>* const nobody = Curve("nobody", Transform(), true);
    EXPECT_TRUE(instance->AddAnimatedValue(first.get(), homogeneous, nullptr));
    EXPECT_FALSE(instance->AddAnimatedValue(second.get(), raw, nullptr));
    EXPECT_FALSE(instance->AddAnimatedValue(second.get(), nobody, nullptr));
    EXPECT_TRUE(instance->GetBone(1)->mBoneFlags & SklNodeData::eFixedHomogeneous);
    NextFrame();
    instance->UpdatePose();
    ExpectNear(instance->GetBone(1)->GetLocalTransform().mTrans, Vector3(1, 3, 0));
    // Removing the controller takes its values out: the bone holds its last animated pose.
    instance->RemoveController(first.get());
    EXPECT_EQ(instance->GetPoseMixer()->GetActiveEntries().GetCount() +
                  instance->GetPoseMixer()->GetInactiveEntries().GetCount(),
              0);
}

// The pose takes only homogeneous bone values: a non-homogeneous one is refused as a whole, so the bone it
// named is not fixed by it and still takes the homogeneous values of a later animation.
TEST_F(SkeletonInstanceTest, ARefusedBoneValueLeavesItsBoneUnfixed) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    const Ptr<PlaybackController> first = Playing(1);
    const Ptr<PlaybackController> second = Playing(2);
    SklNodeData& bone = *instance->GetBone(2);
    const Transform animatedBefore = bone.mAnimatedXform;
    KeyframedValue<Transform>* const raw = Curve("bone2", Transform(Quaternion(), Vector3(9, 9, 9)), false);
    KeyframedValue<Transform>* const homogeneous =
        Curve("bone2", Transform(Quaternion(), Vector3(2, 5, 0)), true);
    EXPECT_FALSE(instance->AddAnimatedValue(first.get(), raw, nullptr));
    EXPECT_EQ(bone.mBoneFlags, uint32_t(SklNodeData::eBlendFromAnimated));
    ExpectNear(bone.mAnimatedXform.mTrans, animatedBefore.mTrans);
    EXPECT_TRUE(instance->AddAnimatedValue(second.get(), homogeneous, nullptr));
    EXPECT_EQ(bone.mBoneFlags, uint32_t(SklNodeData::eBlendFromAnimated | SklNodeData::eFixedHomogeneous));
    NextFrame();
    instance->UpdatePose();
    ExpectNear(bone.GetLocalTransform().mTrans, Vector3(2, 5, 0));
}

TEST_F(SkeletonInstanceTest, APartialRotationBlendsFromTheLastAnimatedRotationOnlyOnBones) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    SklNodeData& bone = *instance->GetBone(1);
    bone.mAnimatedXform.mRot = kSkelQuarterZ;
    const SklBoneShape& shape = instance->GetBoneShape(1);
    bone.ApplyAnimatedTransform(Transform(Quaternion(), Vector3(1, 0, 0)), nullptr, 1.0f, 0.5f, 0, shape);
    // Halfway between a quarter turn and none: an eighth turn about z.
    EXPECT_NEAR(bone.GetLocalTransform().mRot.z, std::sin(3.14159265f / 8.0f), 1e-6f);

    SkeletonExtraNode* const extra = instance->GetExtraNode(Symbol("look"), true);
    extra->mAnimatedXform.mRot = kSkelQuarterZ;
    extra->SetHomogeneousMode(false, Vector3(1, 1, 1));
    extra->mAnimatedXform.mRot = Quaternion();
    extra->ApplyAnimatedTransform(Transform(kSkelQuarterZ, Vector3()), nullptr, 1.0f, 0.5f, 0);
    EXPECT_NEAR(extra->GetLocalTransform().mRot.z, std::sin(3.14159265f / 8.0f), 1e-6f);
    // Pass 1 leaves a node not driven by inverse kinematics alone.
    const Transform before = bone.GetLocalTransform();
    bone.ApplyAnimatedTransform(Transform(Quaternion(), Vector3(7, 7, 7)), nullptr, 1.0f, 1.0f, 1, shape);
    ExpectNear(bone.GetLocalTransform().mTrans, before.mTrans);
}

TEST_F(SkeletonInstanceTest, TheIKHookRunsBetweenTwoPassesWhenASolveIsRequested) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    std::vector<std::string> log;
    instance->SetIKHook(std::make_unique<RecordingIKHook>(log));
    const Ptr<PlaybackController> controller = Playing(1);
    FixedPoseValue& value = Pose(Transform(Quaternion(), Vector3(1, 1, 0)), 4);
    ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), &value, nullptr));
    RecordingIKObject object(controller.get(), log, "a");
    instance->AddInverseKinematics(&object);
    log.clear();
    NextFrame();
    instance->UpdatePose();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(value.mCalls, 2); // both passes evaluate the mixer
    instance->RequestIKSolve();
    NextFrame();
    instance->UpdatePose();
    // The objects prepare before the one solve and read after it; their weights go after the second pass.
    EXPECT_EQ(log, (std::vector<std::string>{"a prepares", "solve", "a reads", "a resets"}));
    NextFrame();
    instance->UpdatePose();
    EXPECT_EQ(log.size(), 4u); // the request lasts one update
    instance->RemoveInverseKinematics(controller.get());
}

TEST_F(SkeletonInstanceTest, ExtraNodesAreFoundByNameAndSortedAfterTheirAncestors) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    SkeletonExtraNode* const child = instance->GetExtraNode(Symbol("child"), true);
    SkeletonExtraNode* const parent = instance->GetExtraNode(Symbol("parent"), true);
    EXPECT_EQ(instance->GetExtraNode(Symbol("child"), true), child);
    EXPECT_EQ(instance->GetExtraNode(Symbol("none"), false), nullptr);
    ASSERT_TRUE(child->AttachTo(parent, false));
    EXPECT_EQ(instance->FindBoneOrExtraNode(Symbol("parent")), parent);
    EXPECT_EQ(child->GetAgent(), mpAgent);
    instance->SortExtraNodes();
    EXPECT_EQ(instance->GetExtraNodeAt(0), parent);
    EXPECT_EQ(instance->GetExtraNodeAt(1), child);
}

TEST_F(SkeletonInstanceTest, ABoneHeldElsewhereOutlivesItsInstance) {
    MakeInstance(mpAgent);
    const Ptr<Node> held = mpAgent->FindNode(Symbol("bone1"));
    ASSERT_TRUE(held);
    mpAgent->GetNode()->DeleteAllObjData();
    EXPECT_EQ(SkeletonInstance::FindForAgent(mpAgent), nullptr);
    EXPECT_EQ(held->GetParent(), nullptr);
    EXPECT_EQ(held->GetName(), Symbol("bone1"));
}

} // namespace

namespace {

// Instances of one skeleton read one table of bone shapes; a change to one instance's bones gives that
// instance shapes of its own (alike instances again one table), and the others keep theirs.
TEST_F(SkeletonInstanceTest, InstancesOfASkeletonShareBoneShapesUntilOneChangesItsOwn) {
    const std::vector<SkeletonInstance*> instances = MakeInstances({"first", "second", "third"});
    ASSERT_EQ(instances.size(), 3u);
    SkeletonInstance& first = *instances[0];
    SkeletonInstance& second = *instances[1];
    SkeletonInstance& third = *instances[2];
    EXPECT_EQ(&first.GetBoneShape(0), &second.GetBoneShape(0));
    EXPECT_EQ(&first.GetBoneShape(3), &third.GetBoneShape(3));
    // The same shape again changes nothing.
    first.SetBoneShape(1, SklBoneShape(first.GetBoneShape(1)));
    EXPECT_EQ(&first.GetBoneShape(0), &second.GetBoneShape(0));

    SklBoneShape moved = second.GetBoneShape(2);
    moved.mBoneRestXform.mTrans = Vector3(5, 6, 7);
    second.SetBoneShape(2, moved);
    EXPECT_NE(&first.GetBoneShape(0), &second.GetBoneShape(0));
    ExpectNear(second.GetBoneShape(2).mBoneRestXform.mTrans, Vector3(5, 6, 7));
    ExpectNear(second.GetBoneShape(1).mBoneRestXform.mTrans, Vector3(1, 0, 0));
    ExpectNear(first.GetBoneShape(2).mBoneRestXform.mTrans, Vector3(2, 0, 0));
    ExpectNear(third.GetBoneShape(2).mBoneRestXform.mTrans, Vector3(2, 0, 0));
    // The third changed alike reads the second's table.
    third.SetBoneShape(2, moved);
    EXPECT_EQ(&third.GetBoneShape(0), &second.GetBoneShape(0));
    EXPECT_NE(&third.GetBoneShape(0), &first.GetBoneShape(0));

    // Skinning follows each instance's own rest: bone 2 at rest skins to the identity only in the first.
    NextFrame();
    first.UpdatePose();
    second.UpdatePose();
    const Vector3 corner(2, 0, 0); // bone 2's rest place
    ExpectNear(first.GetSkinningMatrices()[2].TransformPoint(corner), corner);
    ExpectNear(second.GetSkinningMatrices()[2].TransformPoint(Vector3(5, 6, 7)), corner);
}

// A whole-pose value whose names are non-homogeneous data: bone 1 at (1, 3, 0) for every bone it names.
class RawBonePoseValue final : public AnimationValueInterfaceBase {
public:
    RawBonePoseValue() {
        SetFlagsTopByte(eValueKind_SkeletonPose);
        mFlags |= eValueNameNotCollected;
    }
    MetaClassDescription* GetValueDescription() const override {
        return ::GetMetaClassDescription<SkeletonPose>();
    }
    void CollectNames(Set<Symbol>& names) const override { names.insert(Symbol("bone1")); }
    void ComputeValue(void* result, PlaybackController*, float, const float* contribution) override {
        auto& pose = *static_cast<SkeletonPose*>(result);
        SkeletonPose::SetBoneTransform(pose.mpValue, 1, Transform(Quaternion(), Vector3(1, 3, 0)));
        pose.mpContribution[1] = contribution[1];
        pose.mCoverage = ClassifyCoverage(pose.mpContribution, pose.mBoneCount);
    }
};

// A bone fixed to non-homogeneous values takes its entry's animation scale: only the instances so bound
// read it, and they read it from one table.
TEST_F(SkeletonInstanceTest, BonesFixedToNonHomogeneousValuesChangeOnlyTheirInstancesShapes) {
    Skeleton scaled = cvtest::MakeChainSkeleton(3);
    scaled.GetEntry(1).mAnimTranslationScale = Vector3(2, 1, 1);
    mSkeleton = AddSkeleton("scaled.skl", scaled);
    const std::vector<SkeletonInstance*> instances = MakeInstances({"bound", "also bound", "free"});
    ASSERT_EQ(instances.size(), 3u);
    const Ptr<PlaybackController> controller = Playing(1);
    RawBonePoseValue raw;
    EXPECT_TRUE(instances[0]->AddAnimatedValue(controller.get(), &raw, nullptr));
    EXPECT_TRUE(instances[1]->AddAnimatedValue(controller.get(), &raw, nullptr));
    EXPECT_EQ(&instances[0]->GetBoneShape(0), &instances[1]->GetBoneShape(0));
    EXPECT_NE(&instances[0]->GetBoneShape(0), &instances[2]->GetBoneShape(0));
    ExpectNear(instances[0]->GetBoneShape(1).mHomogeneousScale, Vector3(2, 1, 1));
    ExpectNear(instances[0]->GetBoneShape(2).mHomogeneousScale, Vector3(1, 1, 1));
    ExpectNear(instances[2]->GetBoneShape(1).mHomogeneousScale, Vector3(1, 1, 1));
    NextFrame();
    instances[1]->UpdatePose();
    ExpectNear(instances[1]->GetBone(1)->GetLocalTransform().mTrans, Vector3(2, 3, 0));
    instances[0]->RemoveController(controller.get());
    instances[1]->RemoveController(controller.get());
}

TEST_F(SkeletonInstanceTest, ResettingHomogeneousInfoTakesTheOtherSkeletonsBones) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    Skeleton longer = cvtest::MakeChainSkeleton(2);
    longer.GetEntry(1).mLocalPos = Vector3(2, 0, 0);
    longer.GetEntry(1).mFlags.mFlags = SklNodeData::eFixedNonHomogeneous;
    instance->ResetHomogenousInfo(AddSkeleton("longer.skl", longer));
    const SklNodeData& bone = *instance->GetBone(1);
    EXPECT_EQ(bone.mBoneFlags, uint32_t(SklNodeData::eFixedNonHomogeneous));
    ExpectNear(instance->GetBoneShape(1).mBoneRestXform.mTrans, Vector3(2, 0, 0));
    ExpectNear(instance->GetBoneShape(1).mHomogeneousScale, Vector3(2, 2, 2));
    // Bones the other skeleton does not name keep theirs.
    EXPECT_EQ(instance->GetBone(2)->mBoneFlags, uint32_t(SklNodeData::eBlendFromAnimated));
}

} // namespace

namespace {

// A bone someone still holds outlives its agent: it must not name the gone agent, or a child agent posed
// under it would read freed memory looking for its parent's skeleton.
TEST_F(SkeletonInstanceTest, ABoneThatOutlivesItsAgentNamesNoAgent) {
    MakeInstance(mpAgent);
    const Ptr<Node> held = mpAgent->FindNode(Symbol("bone2"));
    ASSERT_TRUE(held);
    ASSERT_EQ(held->GetAgent(), mpAgent);
    Agent* const hat = Agent::Create(String("hat"), nullptr);
    mExtraAgents.push_back(hat);
    SkeletonInstance* const child = MakeInstance(hat);
    ASSERT_TRUE(hat->GetNode()->AttachTo(held.get(), false));
    delete mpAgent;
    mpAgent = nullptr;
    EXPECT_EQ(held->GetAgent(), nullptr);
    NextFrame();
    child->UpdatePose();
    EXPECT_EQ(child->GetLastPoseFrame(), GetFrameCounter());
}

// An extra node held elsewhere outlives its instance, but not its mixer: the mixer's values belong to
// animations that may go before the node does.
TEST_F(SkeletonInstanceTest, AnExtraNodeHeldElsewhereLosesItsMixerWithItsInstance) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    SkeletonExtraNode* const extra = instance->GetExtraNode(Symbol("look"), true);
    ASSERT_NE(extra, nullptr);
    Ptr<Node> held = mpAgent->FindNode(Symbol("look"));
    ASSERT_EQ(held.get(), extra);
    auto* const mixer = new AnimationMixer<Vector3>;
    extra->mpMixer = mixer;
    auto value = std::make_unique<animtest::FixedValue<Vector3>>(Vector3(1, 2, 3));
    const Ptr<PlaybackController> controller = Playing(1);
    ASSERT_TRUE(mixer->AddEntry(controller.get(), value.get(), kFullWeight));
    mpAgent->GetNode()->DeleteAllObjData();
    EXPECT_EQ(extra->mpMixer, nullptr);
    value.reset();
    held = nullptr;
}

} // namespace

namespace {

// With the transform mixer registered, an extra node's value gets a mixer of its own and poses the node.
TEST_F(SkeletonInstanceTest, AnExtraNodesValuePosesItThroughItsOwnMixer) {
    RegisterAnimMixerOperations();
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    SkeletonExtraNode* const extra = instance->GetExtraNode(Symbol("look"), true);
    ASSERT_NE(extra, nullptr);
    const Ptr<PlaybackController> controller = Playing(1);
    ASSERT_TRUE(instance->AddAnimatedValue(
        controller.get(), Curve("look", Transform(kSkelQuarterZ, Vector3(0, 3, 0)), false), nullptr));
    ASSERT_NE(extra->mpMixer, nullptr);
    NextFrame();
    instance->UpdatePose();
    ExpectNear(extra->GetLocalTransform().mTrans, Vector3(0, 3, 0));
    EXPECT_NEAR(extra->GetLocalTransform().mRot.z, kSkelQuarterZ.z, 1e-5f);
}

TEST_F(SkeletonInstanceTest, IKObjectsLeaveWithTheirControllersFinish) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    std::vector<std::string> log;
    instance->SetIKHook(std::make_unique<RecordingIKHook>(log));
    const Ptr<PlaybackController> first = Playing(1);
    const Ptr<PlaybackController> second = Playing(2);
    RecordingIKObject a(first.get(), log, "a"), b(first.get(), log, "b"), c(second.get(), log, "c");
    instance->AddInverseKinematics(&a);
    instance->AddInverseKinematics(&b);
    instance->AddInverseKinematics(&c);
    EXPECT_EQ(instance->GetIKObjectCount(), 3);
    EXPECT_EQ(first->GetFinishCallbacks().GetCount(), 1) << "one callback per controller";
    EXPECT_EQ(log, (std::vector<std::string>{"a marks", "b marks", "c marks"}));

    // The first controller finishes: its two objects go, the bones are marked afresh by the one left.
    log.clear();
    instance->GetBone(1)->mBoneFlags |= SklNodeData::eDrivenByIK;
    first->Finish();
    EXPECT_EQ(instance->GetIKObjectCount(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b detached", "a detached", "c marks"}));
    EXPECT_EQ(instance->GetBone(1)->mBoneFlags & SklNodeData::eDrivenByIK, 0u);
    EXPECT_NE(instance->GetBone(2)->mBoneFlags & SklNodeData::eDrivenByIK, 0u);
    EXPECT_TRUE(first->GetFinishCallbacks().IsEmpty());
    EXPECT_NE(instance->GetIKHook(), nullptr);

    // A controller with no object here changes nothing; the last object going takes the hook with it.
    instance->RemoveInverseKinematics(first.get());
    EXPECT_EQ(instance->GetIKObjectCount(), 1);
    instance->RemoveInverseKinematics(second.get());
    EXPECT_EQ(instance->GetIKObjectCount(), 0);
    EXPECT_EQ(instance->GetIKHook(), nullptr);
    EXPECT_EQ(instance->GetBone(2)->mBoneFlags & SklNodeData::eDrivenByIK, 0u);

    // An instance that goes first detaches its objects and leaves their controllers.
    instance->AddInverseKinematics(&c);
    log.clear();
    mpAgent->GetNode()->DeleteAllObjData();
    EXPECT_EQ(log, (std::vector<std::string>{"c detached"}));
    EXPECT_TRUE(second->GetFinishCallbacks().IsEmpty());
}

TEST_F(SkeletonInstanceTest, BoneTransformsAreTheSkinningMatrices) {
    SkeletonInstance* const instance = MakeInstance(mpAgent);
    instance->GetBone(1)->SetLocalPosition(Vector3(1.0f, 2.0f, 0.0f));
    NextFrame();
    instance->UpdatePose();
    std::vector<Transform> transforms(size_t(instance->GetBoneCount()));
    std::vector<Matrix4> matrices(size_t(instance->GetBoneCount()));
    std::vector<SkinningMatrix> rows(size_t(instance->GetBoneCount()));
    instance->ComputeBoneTransforms(transforms.data(), matrices.data(), rows.data());
    ExpectNear(transforms[0].mTrans, Vector3(0, 0, 0));
    ExpectNear(transforms[1].mTrans, Vector3(0, 2, 0)); // lifted
    ExpectNear(transforms[3].mTrans, Vector3(0, 2, 0)); // carried by its ancestor
    // Rows as the shaders read them: the first three rows of the matrix's transpose.
    EXPECT_EQ(rows[1].mRows[1][3], 2.0f);
    EXPECT_EQ(rows[1].mRows[0][0], 1.0f);
    for (int32_t i = 0; i < instance->GetBoneCount(); ++i) {
        EXPECT_EQ(matrices[size_t(i)].m[0][3], 0.0f);
        EXPECT_EQ(matrices[size_t(i)].m[3][3], 1.0f);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(matrices[size_t(i)].m[k][r], rows[size_t(i)].mRows[r][k]);
                EXPECT_EQ(rows[size_t(i)].mRows[r][k], instance->GetSkinningMatrices()[i].mRows[r][k]);
            }
    }
}

uint32_t BoneFloatBits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// A fixed sequence of floats in [-1, 1) and of rotations made from them, w biased away from 0.
struct BoneRandom {
    uint32_t mState;
    float Next() {
        mState = mState * 1664525u + 1013904223u;
        return float(mState >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
    Quaternion Rotation(float wBias) {
        Quaternion q(Next(), Next(), Next(), Next() + wBias);
        return q.Normalize();
    }
};

// Bones are turned four at a time; each bone's transform must still be agent⁻¹ · bone · rest⁻¹ exactly as
// one bone's own rotation products give it (bits, zero signs included), for every size of the last group:
// skeletons of 1, 3, 4, 5 and 9 bones, every bone turned and moved, its rest transform and the agent's
// place uneven too. A lane taking its neighbour's bone, or a last group reading past the bones, differs.
TEST_F(SkeletonInstanceTest, BoneTransformsOfEverySkeletonSizeAreEachBonesOwnProducts) {
    BoneRandom random{12345u};
    const auto next = [&random] { return random.Next(); };
    const auto rotation = [&random] { return random.Rotation(1.5f); };
    for (const int bones : {1, 3, 4, 5, 9}) {
        const std::string name = "chain" + std::to_string(bones);
        const Handle<Skeleton> skeleton =
            AddSkeleton((name + ".skl").c_str(), cvtest::MakeChainSkeleton(bones));
        Agent* const agent = Agent::Create(String(name.c_str()), nullptr);
        mExtraAgents.push_back(agent);
        agent->GetNode()->SetLocalTransform(Transform(rotation(), Vector3(next() * 8, next() * 8, -0.0f)));
        SkeletonInstance* const instance = SkeletonInstance::Create(agent, agent->GetNode(), skeleton);
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(instance->GetBoneCount(), bones);
        for (int32_t i = 0; i < bones; ++i) {
            SklNodeData* const bone = instance->GetBone(i);
            bone->SetLocalTransform(
                Transform(rotation(), Vector3(next(), next() * 3, i == 2 ? -0.0f : next())));
            SklBoneShape shape = instance->GetBoneShape(i);
            shape.mBoneRestXform = Transform(rotation(), Vector3(next() * 2, i, next()));
            instance->SetBoneShape(i, shape);
        }
        NextFrame();
        instance->UpdatePose();
        std::vector<Transform> transforms(static_cast<size_t>(bones));
        std::vector<Matrix4> matrices(static_cast<size_t>(bones));
        std::vector<SkinningMatrix> rows(static_cast<size_t>(bones));
        instance->ComputeBoneTransforms(transforms.data(), matrices.data(), rows.data());
        const Transform place = agent->GetNode()->GetGlobalTransform();
        const Quaternion placeInverse = place.mRot.Conjugate();
        for (int32_t i = 0; i < bones; ++i) {
            SklNodeData* const bone = instance->GetBone(i);
            const Transform& global = bone->GetGlobalTransform();
            const Transform& rest = instance->GetBoneShape(i).mBoneRestXform;
            const Quaternion restInverse = rest.mRot.Conjugate();
            const Quaternion q = placeInverse * global.mRot * restInverse;
            const Vector3 origin = restInverse.Rotate(-rest.mTrans);
            const Vector3 t = placeInverse.Rotate(global.mRot.Rotate(origin) + global.mTrans - place.mTrans);
            Matrix4 matrix;
            Matrix4::RotationTranslation(matrix, q, t);
            SkinningMatrix skinning;
            SkinningMatrix::RotationTranslation(skinning, q, t);
            const float gotTransform[7] = {transforms[size_t(i)].mRot.x,   transforms[size_t(i)].mRot.y,
                                           transforms[size_t(i)].mRot.z,   transforms[size_t(i)].mRot.w,
                                           transforms[size_t(i)].mTrans.x, transforms[size_t(i)].mTrans.y,
                                           transforms[size_t(i)].mTrans.z};
            const float wantTransform[7] = {q.x, q.y, q.z, q.w, t.x, t.y, t.z};
            for (int c = 0; c < 7; ++c)
                EXPECT_EQ(BoneFloatBits(gotTransform[c]), BoneFloatBits(wantTransform[c]))
                    << bones << " bones, bone " << i << ", component " << c;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(BoneFloatBits(matrices[size_t(i)].m[r][c]), BoneFloatBits(matrix.m[r][c]))
                        << bones << " bones, bone " << i;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) {
                    EXPECT_EQ(BoneFloatBits(rows[size_t(i)].mRows[r][c]), BoneFloatBits(skinning.mRows[r][c]))
                        << bones << " bones, bone " << i;
                    EXPECT_EQ(BoneFloatBits(instance->GetSkinningMatrices()[i].mRows[r][c]),
                              BoneFloatBits(skinning.mRows[r][c]))
                        << bones << " bones, bone " << i << ": the pose's own rows";
                }
        }
    }
}

TEST_F(SkeletonInstanceTest, DescriptionsNameTheInstanceAndBoneMembers) {
    MetaClassDescription* const instance = GetMetaClassDescription<SkeletonInstance>();
    std::vector<std::string> names;
    for (MetaMemberDescription* m = instance->mpFirstMember; m; m = m->mpNextMember)
        names.push_back(m->mpName);
    EXPECT_EQ(names, (std::vector<std::string>{"mpAgent", "mhSkeleton", "mNodes"}));
    MetaClassDescription* const bone = GetMetaClassDescription<SklNodeData>();
    ASSERT_NE(bone->mpFirstMember, nullptr);
    EXPECT_STREQ(bone->mpFirstMember->mpName, "mNode");
    EXPECT_EQ(bone->mpFirstMember->mOffset, 0u);
    EXPECT_EQ(bone->mpFirstMember->mpNextMember, nullptr);
}

// The seven floats of a transform's bits, rotation first.
std::vector<uint32_t> TransformBits(const Transform& t) {
    return {BoneFloatBits(t.mRot.x),  BoneFloatBits(t.mRot.y),   BoneFloatBits(t.mRot.z),
            BoneFloatBits(t.mRot.w),  BoneFloatBits(t.mTrans.x), BoneFloatBits(t.mTrans.y),
            BoneFloatBits(t.mTrans.z)};
}

// Four bones posed at once take, bone by bone, the bits of ApplyAnimatedTransform at the same weights
// (homogeneous rotations and scales, a zero scale axis, weights of 1 and just above the whole-weight
// limit). A bone driven by IK, a weight below the limit or a valid bone leaves all four as they were for
// the one-bone way.
TEST_F(SkeletonInstanceTest, FourBonesPosedAtOnceAreEachBonesOwnApplication) {
    BoneRandom random{777u};
    const auto next = [&random] { return random.Next(); };
    const auto rotation = [&random] { return random.Rotation(0.5f); };
    struct Case {
        const char* what;
        float weights[4];
        int ikBone;    // -1: none
        int validBone; // -1: none
        bool together;
    };
    const Case cases[] = {
        {"whole weights", {1.0f, 1.0f, 1.0f, 1.0f}, -1, -1, true},
        {"weights past the limit", {0.9999995f, 1.0f, 1.25f, 0.99999994f}, -1, -1, true},
        {"a weight of one half", {1.0f, 1.0f, 0.5f, 1.0f}, -1, -1, false},
        {"a bone driven by IK", {1.0f, 1.0f, 1.0f, 1.0f}, 3, -1, false},
        {"a valid bone", {1.0f, 1.0f, 1.0f, 1.0f}, -1, 1, false},
    };
    for (int round = 0; round < 10; ++round) {
        for (const Case& c : cases) {
            std::vector<Ptr<SklNodeData>> lanes, single;
            SklBoneShape shapes[4];
            SkeletonPoseLanes values;
            for (int k = 0; k < 4; ++k) {
                const Transform animated(rotation(), Vector3(next() * 3, next(), next() * 5));
                const Vector3 scale(next() + 1.5f, k == 2 ? 0.0f : next() + 1.5f, 0.25f);
                const Quaternion homogeneous = k == 0 ? Quaternion() : rotation();
                const Transform local(rotation(), Vector3(next(), next(), next()));
                shapes[k].mHomogeneousScale = scale;
                shapes[k].mHomogeneousRotation = homogeneous;
                for (std::vector<Ptr<SklNodeData>>* list : {&lanes, &single}) {
                    Ptr<SklNodeData> bone = SklNodeData::Create();
                    bone->mAnimatedXform = animated;
                    bone->mBoneFlags = SklNodeData::eBlendFromAnimated;
                    if (k == c.ikBone)
                        bone->mBoneFlags |= SklNodeData::eDrivenByIK;
                    bone->SetLocalTransform(local);
                    if (k == c.validBone)
                        bone->GetGlobalTransform();
                    list->push_back(bone);
                }
                const Quaternion q = rotation();
                const float row[7] = {next() * 4, next() * 4, next() * 4, q.x, q.y, q.z, q.w};
                for (int r = 0; r < SkeletonPoseLanes::eRowCount; ++r)
                    values.mRows[r][k] = row[r];
            }
            std::vector<std::vector<uint32_t>> before;
            for (const Ptr<SklNodeData>& bone : lanes) {
                before.push_back(TransformBits(bone->mAnimatedXform));
                before.push_back(TransformBits(bone->GetLocalTransform()));
            }
            SklNodeData* const group[4] = {lanes[0].get(), lanes[1].get(), lanes[2].get(), lanes[3].get()};
            EXPECT_EQ(SklNodeData::ApplyWholeAnimatedTransformLanes(group, shapes, values, c.weights),
                      c.together)
                << c.what;
            for (int k = 0; k < 4; ++k) {
                const std::string what = std::string(c.what) + ", bone " + std::to_string(k);
                if (!c.together) {
                    EXPECT_EQ(TransformBits(lanes[size_t(k)]->mAnimatedXform), before[size_t(2 * k)]) << what;
                    EXPECT_EQ(TransformBits(lanes[size_t(k)]->GetLocalTransform()), before[size_t(2 * k + 1)])
                        << what;
                    continue;
                }
                const Transform value(
                    Quaternion(
                        values.mRows[SkeletonPoseLanes::eRx][k], values.mRows[SkeletonPoseLanes::eRy][k],
                        values.mRows[SkeletonPoseLanes::eRz][k], values.mRows[SkeletonPoseLanes::eRw][k]),
                    Vector3(values.mRows[SkeletonPoseLanes::eTx][k], values.mRows[SkeletonPoseLanes::eTy][k],
                            values.mRows[SkeletonPoseLanes::eTz][k]));
                single[size_t(k)]->ApplyAnimatedTransform(value, nullptr, c.weights[k], c.weights[k], 0,
                                                          shapes[k]);
                EXPECT_EQ(TransformBits(lanes[size_t(k)]->mAnimatedXform),
                          TransformBits(single[size_t(k)]->mAnimatedXform))
                    << what;
                EXPECT_EQ(TransformBits(lanes[size_t(k)]->GetLocalTransform()),
                          TransformBits(single[size_t(k)]->GetLocalTransform()))
                    << what;
                EXPECT_FALSE(lanes[size_t(k)]->IsGlobalTransformValid()) << what;
            }
        }
    }
    // A bone at (1, 2, 3) moved whole to (3, 2, 1), scaled (2, 2, 2) and turned a quarter about z.
    std::vector<Ptr<SklNodeData>> bones;
    SklBoneShape shapes[4];
    SkeletonPoseLanes values;
    for (int k = 0; k < 4; ++k) {
        bones.push_back(SklNodeData::Create());
        bones.back()->mAnimatedXform = Transform(Quaternion(), Vector3(1, 2, 3));
        shapes[k].mHomogeneousScale = Vector3(2, 2, 2);
        shapes[k].mHomogeneousRotation = kSkelQuarterZ;
        const float row[7] = {3, 2, 1, 0, 0, 0, 1};
        for (int r = 0; r < SkeletonPoseLanes::eRowCount; ++r)
            values.mRows[r][k] = row[r];
    }
    const float whole[4] = {1, 1, 1, 1};
    SklNodeData* const group[4] = {bones[0].get(), bones[1].get(), bones[2].get(), bones[3].get()};
    ASSERT_TRUE(SklNodeData::ApplyWholeAnimatedTransformLanes(group, shapes, values, whole));
    ExpectNear(bones[2]->GetLocalTransform().mTrans, Vector3(-4, 6, 2));
    ExpectNear(bones[2]->mAnimatedXform.mTrans, Vector3(3, 2, 1));
}

// A pose update of nine bones (two whole groups of four and a last bone alone), each bone its own value at
// whole weight: every bone takes its own value, whichever group it sits in; with an additive value on top
// every bone also takes the added lift. A group given another group's values or weights, or posed without
// its additive values, differs.
TEST_F(SkeletonInstanceTest, EveryBoneOfAWholeWeightPoseTakesItsOwnValue) {
    mSkeleton = AddSkeleton("nine.skl", cvtest::MakeChainSkeleton(9));
    for (const bool added : {false, true}) {
        Agent* const agent = Agent::Create(String(added ? "nine added" : "nine"), nullptr);
        mExtraAgents.push_back(agent);
        SkeletonInstance* const instance = MakeInstance(agent);
        ASSERT_EQ(instance->GetBoneCount(), 9);
        const Ptr<PlaybackController> controller = Playing(1);
        for (int b = 0; b < 9; ++b) {
            // Bone b moved to (b + 1, 2b, 0), every third one also turned a quarter about z.
            FixedPoseValue& value = Pose(
                Transform(b % 3 == 1 ? kSkelQuarterZ : Quaternion(), Vector3(float(b + 1), float(2 * b), 0)),
                1, b);
            ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), &value, nullptr));
        }
        if (added) {
            FixedPoseValue& lift = *mPoses.emplace_back(
                std::make_unique<FixedPoseValue>(Transform(Quaternion(), Vector3(0, 0, 3)), 9, true));
            ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), &lift, nullptr));
        }
        NextFrame();
        instance->UpdatePose();
        for (int b = 0; b < 9; ++b) {
            const Transform& local = instance->GetBone(b)->GetLocalTransform();
            const std::string what = std::string(added ? "added, " : "") + "bone " + std::to_string(b);
            // The lift of (0, 0, 3) is turned by the bone's rotation, which leaves the z axis alone.
            ExpectNear(local.mTrans, Vector3(float(b + 1), float(2 * b), added ? 3.0f : 0.0f));
            EXPECT_NEAR(local.mRot.z, b % 3 == 1 ? 0.70710678f : 0.0f, 1e-6f) << what;
            EXPECT_NEAR(local.mRot.w, b % 3 == 1 ? 0.70710678f : 1.0f, 1e-6f) << what;
        }
    }
}

} // namespace
