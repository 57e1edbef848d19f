// The procedural eyes: the turn toward the camera (here the world origin: no scene is open) in the
// reference bone's rest frame within the limits, the three values' contributions, the identity when a
// part is missing, the pose the values give the bones, and the type description.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/AnimationPlay.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/procedural/ProceduralEyes.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "foundation/FrameTiming.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/NodeLookup.h"
#include "tests/anim/AgentBindingSupport.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/object/StreamTestSupport.h"

namespace eyestest {
namespace {

constexpr float kEyeDegree = 0.017453292f;

// Where a rotation turns +Z (straight ahead of the bone).
Vector3 EyeForward(const Quaternion& q) {
    return q.Rotate(Vector3(0, 0, 1));
}
// The direction of a yaw and a pitch in degrees: +X is a positive yaw, +Y a positive pitch.
Vector3 EyeDirection(float yaw, float pitch) {
    return Vector3(std::sin(yaw * kEyeDegree) * std::cos(pitch * kEyeDegree), std::sin(pitch * kEyeDegree),
                   std::cos(yaw * kEyeDegree) * std::cos(pitch * kEyeDegree));
}
void ExpectDirection(const Vector3& a, const Vector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
void ExpectIdentity(const Quaternion& q, const std::string& what) {
    EXPECT_EQ(q.x, 0.0f) << what;
    EXPECT_EQ(q.y, 0.0f) << what;
    EXPECT_EQ(q.z, 0.0f) << what;
    EXPECT_EQ(q.w, 1.0f) << what;
}

class EyesTest : public animtest::MixerTest {
protected:
    EyesTest() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterSkeletonPoseOperations();
        InstallNodeLookup<SkeletonInstance>();
        // A head two units above the root (the neck between), the eyes above it, every bone facing +Z.
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const skeleton = static_cast<Skeleton*>(type->New());
        *skeleton = cvtest::MakeUprightSkeleton({"root", "neck", "head", "eyes"});
        mSkeleton = Handle<Skeleton>(mCache.AddObject(String("eyes.skl"), skeleton, type));
        mSkeleton.GetObject()->PrepareRuntimeData();
        mpHero = Agent::Create(String("hero"), nullptr);
        mpInstance = SkeletonInstance::Create(mpHero, mpHero->GetNode(), mSkeleton);
        mBinding.mpAgent = mpHero;
        mEyes.SetValueNames(Symbol("eyes"), Symbol("head"), Symbol("neck"));
    }
    ~EyesTest() override {
        mpController = nullptr;
        delete mpHero;
    }

    void Play() {
        mpController = Playing(1);
        AnimationPlayRecord record;
        record.mpAgentInstance = &mBinding;
        record.mpController = mpController.get();
        ASSERT_TRUE(mEyes.BindToChoreAgent(record));
    }
    // The hero moved so that the world origin (the target without a camera) lies in the direction (yaw,
    // pitch) of the head, ten units away; the head rests two units above the hero.
    void PlaceCameraAt(float yaw, float pitch) { PlaceCamera(EyeDirection(yaw, pitch)); }
    void PlaceCamera(const Vector3& direction) {
        mpHero->GetNode()->SetLocalPosition(Vector3(0, -2, 0) - direction * 10.0f);
    }
    Node* Bone(const char* name) const { return mpInstance->FindNode(Symbol(name)); }

    ObjCacheManager mCache;
    Handle<Skeleton> mSkeleton;
    Agent* mpHero = nullptr;
    SkeletonInstance* mpInstance = nullptr;
    animtest::AgentValueBinding mBinding;
    // Outlives the agent, whose mixers read its values until it goes.
    ProceduralEyes mEyes;
    Ptr<PlaybackController> mpController;
};

// The turn within the limits: 40 degrees either way, 35 up, 20 down; the direction is measured with the
// head at rest, so a turned head does not change it.
TEST_F(EyesTest, TurnsTowardTheCameraWithinTheLimits) {
    Play();
    struct Case {
        Vector3 camera;                   // the direction of the camera
        float expectedYaw, expectedPitch; // where the eyes turn
        const char* what;
    };
    const Case cases[] = {
        {Vector3(0, 0, 1), 0, 0, "straight ahead"},
        {Vector3(-1, 0, 0), -40, 0, "90 degrees on -X: the limit, negated"},
        {Vector3(0, 0, -1), 40, 0, "straight behind: the limit, positive"},
        {EyeDirection(25, 0), 25, 0, "within the yaw limit"},
        {EyeDirection(-15, 10), -15, 10, "within both limits"},
        {EyeDirection(0, -30), 0, -20, "30 degrees below: the down limit"},
        {EyeDirection(0, 50), 0, 35, "50 degrees above: the up limit"},
        {EyeDirection(60, -45), 40, -20, "both clamped"},
    };
    for (const Case& c : cases) {
        PlaceCamera(c.camera);
        ExpectDirection(EyeForward(mEyes.ComputeEyeRotation()), EyeDirection(c.expectedYaw, c.expectedPitch),
                        c.what);
    }
    PlaceCameraAt(-90, 0);
    Bone("head")->SetLocalRotation(Quaternion(0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f)));
    ExpectDirection(EyeForward(mEyes.ComputeEyeRotation()), EyeDirection(-40, 0), "a turned head");
    EXPECT_NEAR(Bone("head")->GetLocalTransform().mRot.y, std::sin(0.5f), 1e-6f) << "the head keeps its turn";
}

// No direction to turn to (the camera at the head, straight above or below it), no agent, no skeleton
// instance, no bone of the second value's name: the identity.
TEST_F(EyesTest, WithoutADirectionOrAReferenceTheEyesLookAhead) {
    ExpectIdentity(mEyes.ComputeEyeRotation(), "not bound");
    Play();
    mpHero->GetNode()->SetLocalPosition(Vector3(0, -2, 0));
    ExpectIdentity(mEyes.ComputeEyeRotation(), "the camera at the head");
    mpHero->GetNode()->SetLocalPosition(Vector3(0, -12, 0));
    ExpectIdentity(mEyes.ComputeEyeRotation(), "straight above");
    mpHero->GetNode()->SetLocalPosition(Vector3(0, 8, 0));
    ExpectIdentity(mEyes.ComputeEyeRotation(), "straight below");

    PlaceCameraAt(-90, 0);
    ProceduralEyes unnamed;
    unnamed.mpAgent = mpHero;
    ExpectIdentity(unnamed.ComputeEyeRotation(), "unnamed values");
    ProceduralEyes other;
    other.SetValueNames(Symbol("eyes"), Symbol("tail"), Symbol("neck"));
    other.mpAgent = mpHero;
    ExpectIdentity(other.ComputeEyeRotation(), "no bone of the second name");
    Agent* const bare = Agent::Create(String("bare"), nullptr);
    mEyes.mpAgent = bare;
    ExpectIdentity(mEyes.ComputeEyeRotation(), "no skeleton instance");
    delete bare;
    ExpectIdentity(mEyes.ComputeEyeRotation(), "the agent gone");
}

// The first two values ramp: ten times the incoming contribution, at most all of it; the third takes a
// tenth once bound. The translation never contributes.
TEST_F(EyesTest, ValuesContributeByTheirWeights) {
    Play();
    PlaceCameraAt(-90, 0);
    struct Case {
        float incoming;
        float ramped, fixed;
    };
    const Case cases[] = {
        {0.05f, 0.025f, 0.005f}, {0.1f, 0.1f, 0.01f}, {0.6f, 0.6f, 0.06f}, {0.0f, 0.0f, 0.0f}};
    Procedural_Eyes_Value* const values[] = {mEyes.GetValue1(), mEyes.GetValue2(), mEyes.GetValue3()};
    for (const Case& c : cases)
        for (int i = 0; i < 3; ++i) {
            ComputedValue<Transform> record;
            record.mTranslationContribution = 0.5f;
            values[i]->ComputeValue(&record, mpController.get(), 0.0f, &c.incoming);
            EXPECT_NEAR(record.mRotationContribution, i < 2 ? c.ramped : c.fixed, 1e-6f)
                << "value " << i + 1 << " at " << c.incoming;
            EXPECT_EQ(record.mTranslationContribution, 0.0f);
            ExpectDirection(EyeForward(record.mValue.mRot), EyeDirection(-40, 0), "the rotation");
        }
    // Before binding the third value has no weight of its own.
    ProceduralEyes fresh;
    ComputedValue<Transform> record;
    const float whole = 1.0f;
    fresh.GetValue3()->ComputeValue(&record, nullptr, 0.0f, &whole);
    EXPECT_EQ(record.mRotationContribution, 0.0f);
    EXPECT_EQ(fresh.GetValue3()->mFixedWeight, 0.0f);
}

// Played on the hero, the values turn their bones: the head (the reference) and the eyes toward the
// camera at the whole contribution.
TEST_F(EyesTest, PlayedTheValuesTurnTheirBones) {
    Play();
    PlaceCameraAt(30, 10);
    AdvanceFrameCounter();
    mpInstance->UpdatePose();
    ExpectDirection(EyeForward(Bone("head")->GetLocalTransform().mRot), EyeDirection(30, 10), "the head");
    ExpectDirection(EyeForward(Bone("eyes")->GetLocalTransform().mRot), EyeDirection(30, 10), "the eyes");
}

// Made with three unnamed values of no kind, in order, the third not ramping; bound, the agent is held
// weakly and the third value takes the weight.
TEST_F(EyesTest, ConstructionAndBinding) {
    ProceduralEyes eyes;
    EXPECT_EQ(eyes.mLength, 1.0f);
    ASSERT_EQ(eyes.GetValueCount(), 3);
    EXPECT_EQ(eyes.GetValue(0), eyes.GetValue1());
    EXPECT_EQ(eyes.GetValue(1), eyes.GetValue2());
    EXPECT_EQ(eyes.GetValue(2), eyes.GetValue3());
    for (Procedural_Eyes_Value* value : {eyes.GetValue1(), eyes.GetValue2(), eyes.GetValue3()}) {
        EXPECT_EQ(value->mName, Symbol());
        EXPECT_EQ(value->mFlags, 0u);
        EXPECT_EQ(value->mpEyes, &eyes);
    }
    EXPECT_TRUE(eyes.GetValue1()->mbRampContribution);
    EXPECT_TRUE(eyes.GetValue2()->mbRampContribution);
    EXPECT_FALSE(eyes.GetValue3()->mbRampContribution);
    EXPECT_NEAR(eyes.mYawLimit, 40 * kEyeDegree, 1e-6f);
    EXPECT_NEAR(eyes.mUpLimit, 35 * kEyeDegree, 1e-6f);
    EXPECT_NEAR(eyes.mDownLimit, 20 * kEyeDegree, 1e-6f);
    EXPECT_EQ(eyes.mpAgent.get(), nullptr);

    eyes.SetValueNames(Symbol("a"), Symbol("b"), Symbol("c"));
    EXPECT_EQ(eyes.GetValue2()->mName, Symbol("b"));
    EXPECT_EQ(eyes.GetValue3()->GetKind(), 3);

    AnimationPlayRecord record;
    EXPECT_FALSE(eyes.BindToChoreAgent(record)) << "no controller";
    Play();
    EXPECT_EQ(mEyes.mpAgent.get(), mpHero);
    EXPECT_NEAR(mEyes.GetValue3()->mFixedWeight, 0.1f, 1e-7f);
}

// "class ProceduralEyes": the animation as its only member and four operations; made by type it has its
// values, its length is 1.0 and its stored form is empty.
TEST_F(EyesTest, TypeDescription) {
    MetaClassDescription* const type = GetMetaClassDescription<ProceduralEyes>();
    EXPECT_EQ(std::string(type->GetTypeName().c_str()), "ProceduralEyes");
    std::vector<std::string> members;
    for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        members.push_back(m->mpName);
    EXPECT_EQ(members, (std::vector<std::string>{"Baseclass_Animation"}));
    for (int32_t op : {20, 11, 2, 3})
        EXPECT_NE(type->GetOperation(op), nullptr) << op;
    EXPECT_EQ(RunMetaOperation(nullptr, type, nullptr, 2, nullptr), 1);
    void* const made = type->New();
    ASSERT_NE(made, nullptr);
    float length = 0.0f;
    EXPECT_EQ(RunMetaOperation(made, type, nullptr, eMetaOp_GetLength, &length), 1);
    EXPECT_EQ(length, 1.0f);
    EXPECT_EQ(static_cast<ProceduralEyes*>(made)->GetValueCount(), 3);
    type->Delete(made);
    EXPECT_EQ(mEyes.GetValue1()->GetMetaClassDescription()->GetTypeName(),
              GetMetaClassDescription<Procedural_LookAt_Value>()->GetTypeName());

    // Nothing is stored: what reads back is fresh eyes, whatever the written ones held.
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(mEyes);
    ProceduralEyes read;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    EXPECT_EQ(read.GetValueCount(), 3);
    EXPECT_EQ(read.GetValue2()->mName, Symbol());
}

} // namespace
} // namespace eyestest
namespace eyestest {
namespace {

// The eyes only turn their bones: a bone takes one contribution for its translation and rotation, and the
// values leave each bone at its rest translation, so the head and the eyes stay one unit above their
// parents instead of sinking onto them. Half the contribution keeps them there too.
TEST_F(EyesTest, PlayedTheBonesStayWhereTheyRest) {
    for (const float contribution : {1.0f, 0.5f}) {
        Play();
        mpController->SetContribution(contribution);
        PlaceCameraAt(30, 10);
        AdvanceFrameCounter();
        mpInstance->UpdatePose();
        for (const char* bone : {"head", "eyes", "neck"}) {
            const Vector3 t = Bone(bone)->GetLocalTransform().mTrans;
            EXPECT_NEAR(t.x, 0.0f, 1e-5f) << bone << " at " << contribution;
            EXPECT_NEAR(t.y, 1.0f, 1e-5f) << bone << " at " << contribution;
            EXPECT_NEAR(t.z, 0.0f, 1e-5f) << bone << " at " << contribution;
        }
        mpInstance->RemoveController(mpController.get());
    }
}

} // namespace
} // namespace eyestest
