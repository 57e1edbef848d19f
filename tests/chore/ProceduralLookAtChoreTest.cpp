// The procedural look-at inside chores: a chore resource that embeds one plays it on its row's agent
// (the resource's keys configure it, its end unbinds it), "cam" targets the scene's camera, the chore
// file stores it, a damaged one fails the chore's read, and the module file holds the keys' defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/SingleValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/InstallChoreSeams.h"
#include "foundation/FrameTiming.h"
#include "foundation/Thread.h"
#include "object/MetaContainers.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/NodeLookup.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/chore/ProceduralChoreSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace cvtest {
namespace {

constexpr float kLookDegree = 0.017453292f;

// The facing (+Z) of a rotation, and the direction of a yaw in degrees.
Vector3 LookFacing(const Quaternion& q) {
    return q.Rotate(Vector3(0, 0, 1));
}
Vector3 LookYaw(float degrees) {
    return Vector3(std::sin(degrees * kLookDegree), 0.0f, std::cos(degrees * kLookDegree));
}
void ExpectFacing(const Quaternion& q, const Vector3& expected, const char* what) {
    const Vector3 facing = LookFacing(q);
    EXPECT_NEAR(facing.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(facing.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(facing.z, expected.z, 1e-4f) << what;
}

class LookAtChore : public ProceduralChoreTest {
protected:
    // A neck one unit up, facing +Z like every bone.
    LookAtChore() : ProceduralChoreTest({"root", "neck"}) {
        mpGuard =
            mpScene->CreateAgent(String("guard"), MakeSet("guard.prop"), Vector3(), Quaternion(), false);
    }

    // A chore whose one resource embeds a look-at of the neck toward the target, played by the hero.
    Procedural_LookAt* MakeLookChore(const char* target) {
        mChore.mName = "look.chore";
        mChore.mLength = 4.0f;
        ChoreResource* const resource = mChore.GetResource(mChore.AddResource(String("look")));
        resource->mResLength = 4.0f;
        PropertySet& keys = resource->mResourceProperties;
        keys.SetKeyValue(Symbol("Target Agent"), String(target));
        keys.SetKeyValue(Symbol("Host Agent Node"), String("neck"));
        DCArray<Procedural_LookAt::Constraint> constraints;
        constraints.PushBack({30.0f, -30.0f, 35.0f, -20.0f, 0.0f, 0.0f});
        keys.SetKeyValue(Symbol("Constraints"), constraints);
        mChore.GetAgent(mChore.AddAgent(String("hero")))->AddResource(0);
        return static_cast<Procedural_LookAt*>(
            resource->SetEmbeddedObject(GetMetaClassDescription<Procedural_LookAt>()));
    }
    Node* Neck() const { return mpInstance->FindNode(Symbol("neck")); }
    Quaternion NeckFacingAfterPose() {
        PoseFrame();
        return Neck()->GetGlobalTransform().mRot;
    }

    Agent* mpGuard = nullptr;
};

// Played by the chore, the look-at turns the hero's neck toward the guard, within its limits; its end
// takes the value out of the private node's mixer, and the node stays.
TEST_F(LookAtChore, AnEmbeddedLookAtPlaysOnTheRowsAgent) {
    ASSERT_NE(MakeLookChore("guard"), nullptr);
    // The private node sits at the root, where the neck hangs: the guard 10 ahead and 10 to the right.
    mpGuard->GetNode()->SetLocalPosition(Vector3(10, 0, 10));
    Play();
    SkeletonExtraNode* const node = mpInstance->GetExtraNode(Symbol("neck:procedural look"), false);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->mpMixer, nullptr);
    ExpectFacing(NeckFacingAfterPose(), LookYaw(30), "45 degrees right, held at 30");
    mpGuard->GetNode()->SetLocalPosition(Vector3(-1, 0, 10));
    ExpectFacing(NeckFacingAfterPose(), LookYaw(std::atan2(-1.0f, 10.0f) / kLookDegree), "slightly left");

    mpController->Kill();
    EXPECT_EQ(node->mpMixer->GetActiveEntries().GetCount() + node->mpMixer->GetInactiveEntries().GetCount(),
              0);
    EXPECT_EQ(mpInstance->GetExtraNode(Symbol("neck:procedural look"), false), node);
    EXPECT_EQ(Neck()->GetParent(), node);
}

// "cam" (as written) is the bottom scene's camera; "Cam" is an agent's name, and no agent has it.
TEST_F(LookAtChore, CamTargetsTheScenesCamera) {
    Camera* const camera = mpEye->GetNode()->GetObjData<Camera>(Symbol(), false);
    ASSERT_NE(camera, nullptr);
    mpScene->ActivateCamera(camera);
    ASSERT_EQ(mpScene->GetActiveCamera(), camera);
    mpEye->GetNode()->SetLocalPosition(Vector3(-10, 0, 10));
    Procedural_LookAt* const lookAt = MakeLookChore("cam");
    Play();
    ExpectFacing(NeckFacingAfterPose(), LookYaw(-30), "the camera, 45 degrees left");
    lookAt->SetTargetAgent(String("Cam"));
    ExpectFacing(NeckFacingAfterPose(), LookYaw(0), "no agent named Cam");
}

// The chore file stores the embedded look-at by its class; read back, the resource holds a look-at
// whose value points at it. A look-at that does not read as one fails the chore's read whole.
TEST_F(LookAtChore, ChoreFilesCarryTheLookAt) {
    Procedural_LookAt* const written = MakeLookChore("guard");
    written->SetHostNode(String("neck"));
    Chore back;
    ASSERT_TRUE(ReadChoreBytes(WriteChoreBytes(mChore), back));
    ASSERT_EQ(back.GetNumResources(), 1);
    ASSERT_EQ(back.GetResource(0)->GetEmbeddedType(), GetMetaClassDescription<Procedural_LookAt>());
    const auto* const lookAt = static_cast<Procedural_LookAt*>(back.GetResource(0)->GetEmbeddedObject());
    ASSERT_NE(lookAt->GetLookAtValue(), nullptr);
    EXPECT_EQ(lookAt->GetLookAtValue()->mpLookAt, lookAt);
    EXPECT_EQ(lookAt->GetLookAtValue()->mName, Symbol("neck:procedural look"));

    // A second value in the look-at's animation is damage.
    written->AddValue(new SingleValue<float>);
    const std::vector<uint8_t> bytes = WriteChoreBytes(mChore);
    Chore damaged;
    const ConsoleErrorCount errors;
    EXPECT_FALSE(ReadChoreBytes(bytes, damaged));
    EXPECT_GE(errors.Errors(), 1);
    EXPECT_EQ(damaged.GetNumResources(), 0);
    EXPECT_EQ(damaged.GetNumAgents(), 0);
}

// The module file: exactly the six keys with their defaults (no preference names a host bone here).
TEST_F(LookAtChore, ModuleFileDefaults) {
    ASSERT_TRUE(Procedural_LookAt::WriteDefaultModuleProps());
    const std::string path = mTemp.Path() + "/pack/Properties/Modules/module_procedual_look_at.prop";
    PropertySet read;
    MetaStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>()));
    EXPECT_EQ(read.GetNumKeys(false), 6);
    struct TextDefault {
        const char* key;
        const char* value;
    };
    for (const TextDefault& d :
         {TextDefault{"Target Agent", ""}, TextDefault{"Target Agent Node", "LookHere"},
          TextDefault{"Host Agent Node", ""}}) {
        String value("unset");
        EXPECT_TRUE(read.GetKeyValue(Symbol(d.key), value, false)) << d.key;
        EXPECT_EQ(value, String(d.value)) << d.key;
    }
    Vector3 offset(1, 1, 1);
    EXPECT_TRUE(read.GetKeyValue(Symbol("Target Agent Node Offset"), offset, false));
    EXPECT_EQ(offset, Vector3(0, 0, 0));
    bool privateNode = false;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Use Private Node"), privateNode, false));
    EXPECT_TRUE(privateNode);
    DCArray<Procedural_LookAt::Constraint> constraints;
    ASSERT_TRUE(read.GetKeyValue(Symbol("Constraints"), constraints, false));
    ASSERT_EQ(constraints.GetSize(), 1);
    const Procedural_LookAt::Constraint& c = constraints[0];
    EXPECT_EQ((std::vector<float>{c.mMaxLeftRight, c.mMinLeftRight, c.mMaxUp, c.mMinUp,
                                  c.mLeftRightFixedOffsset, c.mUpDownFixedOffsset}),
              (std::vector<float>{30, -30, 35, -20, 0, 0}));
}

} // namespace
} // namespace cvtest
