// The procedural eyes inside chores: a chore resource that embeds them plays them on its row's agent,
// whose bones turn toward the scene's active camera; the chore file stores them by their class alone, and
// a stored class no library allows to be embedded still fails the read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "anim/procedural/ProceduralEyes.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "tests/chore/ProceduralChoreSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace cvtest {
namespace {

constexpr float kEyesChoreDegree = 0.017453292f;

class EyesChore : public ProceduralChoreTest {
protected:
    // A head one unit up and the eyes above it.
    EyesChore() : ProceduralChoreTest({"root", "head", "eyeL", "eyeR"}) {}

    // A chore whose one resource embeds eyes, played by the hero.
    ProceduralEyes* MakeEyesChore() {
        mChore.mName = "eyes.chore";
        mChore.mLength = 4.0f;
        ChoreResource* const resource = mChore.GetResource(mChore.AddResource(String("eyes")));
        resource->mResLength = 4.0f;
        mChore.GetAgent(mChore.AddAgent(String("hero")))->AddResource(0);
        return static_cast<ProceduralEyes*>(
            resource->SetEmbeddedObject(GetMetaClassDescription<ProceduralEyes>()));
    }
    Quaternion HeadAfterPose() {
        PoseFrame();
        return HeroBone("head")->GetLocalTransform().mRot;
    }
};

// Played by the chore, the eyes (named by the code that made them) turn the head toward the active
// camera, 45 degrees to the left and held at the 40 degree limit.
TEST_F(EyesChore, EmbeddedEyesFollowTheActiveCamera) {
    Camera* const camera = mpEye->GetNode()->GetObjData<Camera>(Symbol(), false);
    ASSERT_NE(camera, nullptr);
    mpScene->ActivateCamera(camera);
    mpEye->GetNode()->SetLocalPosition(Vector3(-10, 1, 10));
    ProceduralEyes* const eyes = MakeEyesChore();
    ASSERT_NE(eyes, nullptr);
    eyes->SetValueNames(Symbol("eyeL"), Symbol("head"), Symbol("eyeR"));
    Play();
    EXPECT_EQ(eyes->mpAgent.get(), mpHero);
    const Vector3 facing = HeadAfterPose().Rotate(Vector3(0, 0, 1));
    EXPECT_NEAR(facing.x, -std::sin(40 * kEyesChoreDegree), 1e-4f);
    EXPECT_NEAR(facing.y, 0.0f, 1e-4f);
    EXPECT_NEAR(facing.z, std::cos(40 * kEyesChoreDegree), 1e-4f);
}

// The chore file names the embedded eyes by their class and stores nothing else of them: read back, the
// resource holds fresh eyes whose three values point at them. The same bytes with the class of a
// described type that may not be embedded fail the read whole.
TEST_F(EyesChore, ChoreFilesCarryTheEyes) {
    MakeEyesChore()->SetValueNames(Symbol("a"), Symbol("b"), Symbol("c"));
    const std::vector<uint8_t> bytes = WriteChoreBytes(mChore);
    Chore back;
    ASSERT_TRUE(ReadChoreBytes(bytes, back));
    ASSERT_EQ(back.GetNumResources(), 1);
    ASSERT_EQ(back.GetResource(0)->GetEmbeddedType(), GetMetaClassDescription<ProceduralEyes>());
    auto* const eyes = static_cast<ProceduralEyes*>(back.GetResource(0)->GetEmbeddedObject());
    ASSERT_EQ(eyes->GetValueCount(), 3);
    EXPECT_EQ(eyes->GetValue2()->mpEyes, eyes);
    EXPECT_EQ(eyes->GetValue2()->mName, Symbol());
    EXPECT_EQ(eyes->mLength, 1.0f);

    const uint64_t allowed = GetMetaClassDescription<ProceduralEyes>()->GetTypeSymbol().GetCRC();
    const uint64_t other = GetMetaClassDescription<Procedural_LookAt_Value>()->GetTypeSymbol().GetCRC();
    std::vector<uint8_t> damaged = bytes;
    size_t at = damaged.size() - 8;
    while (at > 0 && std::memcmp(&damaged[at], &allowed, 8) != 0)
        --at;
    ASSERT_GT(at, 0u);
    std::memcpy(&damaged[at], &other, 8);
    Chore refused;
    const ConsoleErrorCount errors;
    EXPECT_FALSE(ReadChoreBytes(damaged, refused));
    EXPECT_GE(errors.Errors(), 1);
    EXPECT_EQ(refused.GetNumResources(), 0);
    EXPECT_EQ(refused.GetNumAgents(), 0);
}

} // namespace
} // namespace cvtest
