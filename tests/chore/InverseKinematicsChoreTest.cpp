// The IK objects inside chores: an embedded attach object played by a chore row bends the hero's chain
// toward another agent and leaves the skeleton instance when the chore ends; the chore file stores both
// objects; the module files hold the keys' defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/ik/InverseKinematics.h"
#include "object/MetaSerialize.h"
#include "scene/Node.h"
#include "tests/chore/ProceduralChoreSupport.h"

namespace cvtest {
namespace {

class IKChore : public ProceduralChoreTest {
protected:
    // An arm straight up from the hero's root: two bones one unit apart above the shoulder.
    IKChore() : ProceduralChoreTest({"root", "shoulder", "elbow", "hand"}) {}

    // A chore whose one resource embeds an attach object reaching the hand for the eye's node.
    InverseKinematicsAttach* MakeReachChore() {
        mChore.mName = "reach.chore";
        mChore.mLength = 4.0f;
        ChoreResource* const resource = mChore.GetResource(mChore.AddResource(String("reach")));
        resource->mResLength = 4.0f;
        PropertySet& keys = resource->mResourceProperties;
        keys.SetKeyValue(Symbol("Target Node"), Symbol("hand"));
        keys.SetKeyValue(Symbol("Chain Length"), 3);
        keys.SetKeyValue(Symbol("Attach Agent"), Symbol("eye"));
        keys.SetKeyValue(Symbol("Attach Node"), Symbol("default"));
        mChore.GetAgent(mChore.AddAgent(String("hero")))->AddResource(0);
        return static_cast<InverseKinematicsAttach*>(
            resource->SetEmbeddedObject(GetMetaClassDescription<InverseKinematicsAttach>()));
    }
};

// Played, the attach object registers with the hero's skeleton instance and the hand moves toward the
// eye agent within its reach; the chore's end takes it out again.
TEST_F(IKChore, AnEmbeddedAttachReachesForAnAgent) {
    InverseKinematicsAttach* const ik = MakeReachChore();
    ASSERT_NE(ik, nullptr);
    mpEye->GetNode()->SetLocalPosition(Vector3(1.0f, 2.0f, 0.0f));
    Play();
    EXPECT_EQ(mpInstance->GetIKObjectCount(), 1);
    EXPECT_EQ(ik->mAttachAgent, Symbol("eye"));
    EXPECT_EQ(ik->GetValues().GetValueCount(), 3);
    const float before = (HeroBone("hand")->GetGlobalTransform().mTrans - Vector3(1, 2, 0)).Length();
    for (int frame = 0; frame < 20; ++frame)
        PoseFrame();
    const float after = (HeroBone("hand")->GetGlobalTransform().mTrans - Vector3(1, 2, 0)).Length();
    EXPECT_LT(after, 0.5f * before);
    mpController->Kill();
    EXPECT_EQ(mpInstance->GetIKObjectCount(), 0);
    EXPECT_EQ(ik->GetSkeletonInstance(), nullptr);
}

// The chore file stores the attach object by its class alone and the target-animation object with its
// handle; both read back as objects of their classes.
TEST_F(IKChore, ChoreFilesCarryBothObjects) {
    MakeReachChore();
    ChoreResource* const second = mChore.GetResource(mChore.AddResource(String("follow")));
    second->SetEmbeddedObject(GetMetaClassDescription<InverseKinematics>());
    Chore back;
    ASSERT_TRUE(ReadChoreBytes(WriteChoreBytes(mChore), back));
    ASSERT_EQ(back.GetNumResources(), 2);
    EXPECT_EQ(back.GetResource(0)->GetEmbeddedType(), GetMetaClassDescription<InverseKinematicsAttach>());
    EXPECT_EQ(back.GetResource(1)->GetEmbeddedType(), GetMetaClassDescription<InverseKinematics>());
}

// The module files: exactly their keys with the defaults.
TEST_F(IKChore, ModuleFileDefaults) {
    ASSERT_TRUE(InverseKinematics::WriteModuleProps());
    ASSERT_TRUE(InverseKinematicsAttach::WriteModuleProps());
    const auto read = [this](const char* name, PropertySet& set) {
        MetaStream stream;
        const std::string path = mTemp.Path() + "/pack/Properties/Modules/" + name;
        return stream.Open(path.c_str(), MetaStream::eMetaStream_Read) &&
               PerformMetaSerialize(stream, &set, GetMetaClassDescription<PropertySet>());
    };
    PropertySet ik;
    ASSERT_TRUE(read("module_inversekinematics.prop", ik));
    EXPECT_EQ(ik.GetNumKeys(false), 3);
    Symbol target;
    EXPECT_TRUE(ik.GetKeyValue(Symbol("Target Node"), target, false));
    EXPECT_EQ(target, Symbol("root"));
    int32_t length = 0;
    EXPECT_TRUE(ik.GetKeyValue(Symbol("Chain Length"), length, false));
    EXPECT_EQ(length, 1);
    bool match = true;
    EXPECT_TRUE(ik.GetKeyValue(Symbol("Match Rotation"), match, false));
    EXPECT_FALSE(match);

    PropertySet attach;
    ASSERT_TRUE(read("module_inversekinematicsattach.prop", attach));
    EXPECT_EQ(attach.GetNumKeys(false), 4);
    for (const char* key : {"Attach Agent", "Attach Node"}) {
        Symbol value;
        EXPECT_TRUE(attach.GetKeyValue(Symbol(key), value, false)) << key;
        EXPECT_EQ(value, Symbol("default")) << key;
    }
    EXPECT_TRUE(attach.GetKeyValue(Symbol("Chain Length"), length, false));
    EXPECT_EQ(length, 1);
    EXPECT_FALSE(attach.ExistKey(Symbol("Match Rotation"), false));
}

} // namespace
} // namespace cvtest
