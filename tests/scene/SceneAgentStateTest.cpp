// An agent's start state: captured into its record's keys, restored from them (or from the referenced
// scene's record), and the whole state restored after the modules are made again.
#include <gtest/gtest.h>

#include "foundation/Console.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "scene/AgentKeys.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

class SceneAgentStateTest : public SceneTest {
protected:
    SceneAgentStateTest() {
        mpRoom = MakeScene("room.scene");
        mpRoom->Open();
    }

    Agent* Make(const char* name, const Vector3& position = Vector3()) {
        return mpRoom->CreateAgent(String(name), Handle<PropertySet>(), position, Quaternion(), false);
    }
    PropertySet& SceneProps(const char* name) {
        return mpRoom->FindAgentInfo(Symbol(name))->mAgentSceneProps;
    }

    Scene* mpRoom = nullptr;
};

std::string AttachAgentOf(PropertySet& props) {
    String name;
    return props.GetKeyValue(kSceneKeyAttachAgent, name, true) ? name.StdString() : "<none>";
}

bool AttachedOf(PropertySet& props) {
    bool attached = true;
    props.GetKeyValue(kSceneKeyAttached, attached, true);
    return attached;
}

// An unattached agent's capture says so, but the attach keys stay: clearing them would lose the place a
// later restore hangs the agent again.
TEST_F(SceneAgentStateTest, CaptureOfAnUnattachedAgentKeepsItsAttachKeys) {
    Agent* const hero = Make("hero");
    Make("cart");
    PropertySet& props = SceneProps("hero");
    props.SetKeyValue(kSceneKeyAttached, true);
    props.SetKeyValue(kSceneKeyAttachAgent, String("cart"));
    props.SetKeyValue(kSceneKeyAttachNode, Symbol("cart"));
    hero->GetNode()->SetLocalPosition(Vector3(1.5f, 0.0f, -2.0f));

    mpRoom->UpdateAgentInfo(hero, Scene::eAgentState_Transform);
    EXPECT_FALSE(AttachedOf(props));
    EXPECT_EQ(AttachAgentOf(props), "cart");
    Symbol node;
    EXPECT_TRUE(props.GetKeyValue(kSceneKeyAttachNode, node, false));
    EXPECT_EQ(node, Symbol("cart"));
    Vector3 position;
    props.GetKeyValue(kSceneKeyStartPosition, position, false);
    EXPECT_EQ(position.x, 1.5f);
    EXPECT_EQ(position.z, -2.0f);
}

// An attached agent's capture names its parent's agent and node.
TEST_F(SceneAgentStateTest, CaptureOfAnAttachedAgentNamesItsParent) {
    Agent* const hero = Make("hero");
    Agent* const cart = Make("cart");
    ASSERT_TRUE(hero->GetNode()->AttachTo(cart->GetNode(), false));
    mpRoom->UpdateAgentInfo(hero, Scene::eAgentState_Transform);
    PropertySet& props = SceneProps("hero");
    EXPECT_TRUE(AttachedOf(props));
    EXPECT_EQ(AttachAgentOf(props), "cart");
}

// A restore whose attach agent is missing applies the start transform and leaves the node hanging where
// it hangs; detaching first would drop it from its parent.
TEST_F(SceneAgentStateTest, RestoreWithAMissingAttachAgentKeepsTheParent) {
    Agent* const hero = Make("hero");
    Agent* const cart = Make("cart");
    ASSERT_TRUE(hero->GetNode()->AttachTo(cart->GetNode(), false));
    PropertySet& props = SceneProps("hero");
    props.SetKeyValue(kSceneKeyStartPosition, Vector3(0.0f, 0.3f, 0.0f));
    props.SetKeyValue(kSceneKeyAttached, true);
    props.SetKeyValue(kSceneKeyAttachAgent, String("nobody"));

    mpRoom->RestoreAgent(hero, Scene::eAgentState_Transform);
    EXPECT_EQ(hero->GetNode()->GetParent(), cart->GetNode());
    EXPECT_EQ(hero->GetNode()->GetLocalTransform().mTrans.y, 0.3f);

    props.SetKeyValue(kSceneKeyAttached, false);
    mpRoom->RestoreAgent(hero, Scene::eAgentState_Transform);
    EXPECT_EQ(hero->GetNode()->GetParent(), nullptr) << "not attached: detached";
}

// Capture and restore with both bits bring back the local transform, the parent and the visibility.
TEST_F(SceneAgentStateTest, CaptureThenRestoreRoundTrips) {
    Agent* const hero = Make("hero");
    Agent* const cart = Make("cart", Vector3(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(hero->GetNode()->AttachTo(cart->GetNode(), false));
    hero->GetNode()->SetLocalPosition(Vector3(0.0f, 1.0f, 0.25f));
    const Quaternion turned(0.0f, 0.6f, 0.0f, 0.8f);
    hero->GetNode()->SetLocalRotation(turned);
    hero->SetHidden(true);
    mpRoom->UpdateAgentInfo(hero, Scene::eAgentState_Transform | Scene::eAgentState_Visibility);

    hero->GetNode()->Detach(false);
    hero->GetNode()->SetLocalPosition(Vector3(9.0f, 9.0f, 9.0f));
    hero->GetNode()->SetLocalRotation(Quaternion());
    hero->SetHidden(false);
    mpRoom->RestoreAgent(hero, 3);

    EXPECT_EQ(hero->GetNode()->GetParent(), cart->GetNode());
    const Transform& local = hero->GetNode()->GetLocalTransform();
    EXPECT_EQ(local.mTrans.y, 1.0f);
    EXPECT_EQ(local.mTrans.z, 0.25f);
    EXPECT_EQ(local.mRot.y, 0.6f);
    EXPECT_EQ(local.mRot.w, 0.8f);
    EXPECT_TRUE(hero->IsHidden());
    EXPECT_EQ(hero->GetWorldPosition().x, 5.0f) << "relative to the cart";
}

// Flags 0 ask for nothing; each single bit for its own part only.
TEST_F(SceneAgentStateTest, EachBitAsksForItsPart) {
    Agent* const hero = Make("hero");
    struct Case {
        uint32_t flags;
        bool transform;
        bool visibility;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const Case& c : cases) {
        PropertySet& props = SceneProps("hero");
        props.SetKeyValue(kSceneKeyStartPosition, Vector3(0.0f, 0.0f, 0.0f));
        props.SetKeyValue(kSceneKeyStartVisibility, true);
        hero->GetNode()->SetLocalPosition(Vector3(4.0f, 0.0f, 0.0f));
        hero->SetHidden(true);
        mpRoom->UpdateAgentInfo(hero, c.flags);
        Vector3 position;
        props.GetKeyValue(kSceneKeyStartPosition, position, false);
        bool visible = false;
        props.GetKeyValue(kSceneKeyStartVisibility, visible, false);
        EXPECT_EQ(position.x, c.transform ? 4.0f : 0.0f) << c.flags;
        EXPECT_EQ(visible, !c.visibility) << c.flags;
    }
}

// A restore reads the runtime set: a start position written there at run time wins over the scene's.
TEST_F(SceneAgentStateTest, RestoreReadsTheRuntimeSet) {
    Agent* const hero = Make("hero");
    SceneProps("hero").SetKeyValue(kSceneKeyStartPosition, Vector3(1.0f, 0.0f, 0.0f));
    hero->GetRuntimeProps().GetObject()->SetKeyValue(kSceneKeyStartPosition, Vector3(2.0f, 0.0f, 0.0f));
    mpRoom->RestoreAgent(hero, Scene::eAgentState_Transform);
    EXPECT_EQ(hero->GetNode()->GetLocalTransform().mTrans.x, 2.0f);
}

// A capture makes the keys local: an inherited start visibility is copied into the scene set and the
// base set that supplied it keeps its value.
TEST_F(SceneAgentStateTest, CaptureMakesInheritedKeysLocal) {
    const Handle<PropertySet> base = MakeSet("class_guard.prop");
    base.GetObject()->SetKeyValue(kSceneKeyStartVisibility, true);
    Agent* const guard = mpRoom->CreateAgent(String("guard"), base, Vector3(), Quaternion(), false);
    SceneProps("guard").RemoveKey(kSceneKeyStartVisibility);
    guard->SetHidden(true);
    mpRoom->UpdateAgentInfo(guard, Scene::eAgentState_Visibility);
    bool visible = true;
    EXPECT_TRUE(SceneProps("guard").GetKeyValue(kSceneKeyStartVisibility, visible, false));
    EXPECT_FALSE(visible);
    base.GetObject()->GetKeyValue(kSceneKeyStartVisibility, visible, false);
    EXPECT_TRUE(visible);
}

// With any of the top four bits a capture writes into the record's first base set, and a restore reads
// the origin scene's record, passing over run-time changes.
TEST_F(SceneAgentStateTest, OtherSetBitsReadTheReferencedSceneAndWriteTheBaseSet) {
    Scene* const town = MakeScene("town.scene");
    town->AddAgent(String("door"), Handle<PropertySet>())
        ->mAgentSceneProps.SetKeyValue(kSceneKeyStartPosition, Vector3(3.0f, 0.0f, 0.0f));
    ASSERT_TRUE(mpRoom->AddReference(town->GetHandle()));
    Agent::ProcessPendingAgents();
    Agent* const door = Agent::FindAgent(Symbol("door"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetNode()->GetLocalTransform().mTrans.x, 3.0f);
    door->GetRuntimeProps().GetObject()->SetKeyValue(kSceneKeyStartPosition, Vector3(8.0f, 0.0f, 0.0f));

    for (const uint32_t flags : {0x10000001u, 0x80000001u}) {
        door->GetNode()->SetLocalPosition(Vector3());
        mpRoom->RestoreAgent(door, flags);
        EXPECT_EQ(door->GetNode()->GetLocalTransform().mTrans.x, 3.0f) << flags;
    }
    mpRoom->RestoreAgent(door, Scene::eAgentState_Transform);
    EXPECT_EQ(door->GetNode()->GetLocalTransform().mTrans.x, 8.0f) << "without them, the runtime set";

    // The room's record has no base set of its own: its first parent is the town's record.
    door->GetNode()->SetLocalPosition(Vector3(6.5f, 0.0f, 0.0f));
    mpRoom->UpdateAgentInfo(door, 0x20000001u);
    Vector3 written;
    town->FindAgentInfo(Symbol("door"))->mAgentSceneProps.GetKeyValue(kSceneKeyStartPosition, written, false);
    EXPECT_EQ(written.x, 6.5f);
    EXPECT_FALSE(SceneProps("door").ExistKey(kSceneKeyStartPosition, false))
        << "the record's own set untouched";
}

// Every record with an agent is captured; a record without one is reported and dropped.
TEST_F(SceneAgentStateTest, CaptureAllDropsRecordsWithoutAgents) {
    Agent* const hero = Make("hero");
    // A record added to an open scene waits for its agent.
    mpRoom->AddAgent(String("ghost"), Handle<PropertySet>());
    ASSERT_EQ(Agent::FindAgent(Symbol("ghost")), nullptr);
    hero->GetNode()->SetLocalPosition(Vector3(0.5f, 0.0f, 0.0f));
    const uint64_t before = ConsoleBase::Get().GetTotalLines();
    mpRoom->CaptureAllAgentInfo(Scene::eAgentState_Transform);
    EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), before + 1);
    EXPECT_EQ(mpRoom->FindAgentInfo(Symbol("ghost")), nullptr);
    Vector3 position;
    SceneProps("hero").GetKeyValue(kSceneKeyStartPosition, position, false);
    EXPECT_EQ(position.x, 0.5f);
}

// A reset makes the modules again and brings back the whole start state.
TEST_F(SceneAgentStateTest, ResetRestoresTheWholeStartState) {
    Agent* const hero = Make("hero", Vector3(1.0f, 2.0f, 3.0f));
    hero->GetNode()->SetLocalPosition(Vector3());
    hero->SetHidden(true);
    mpRoom->ResetAgent(hero);
    EXPECT_EQ(hero->GetNode()->GetLocalTransform().mTrans.z, 3.0f);
    EXPECT_FALSE(hero->IsHidden());
    mpRoom->ResetAgent(nullptr);
}

} // namespace
} // namespace cvtest

namespace cvtest {
namespace {

// A restore whose start visibility shows an agent that its showing deletes stops for that agent; a
// restore of every agent goes on with the others.
TEST_F(SceneAgentStateTest, RestoreOfAnAgentItsShowingDeletes) {
    gSceneHooks.mAgentHidden.Add(&DeleteDoomedWhenShown);
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all);
        Agent* const doomed = Make("doomed");
        Agent* const guard = Make("guard");
        ASSERT_TRUE(doomed && guard);
        doomed->SetHidden(true);
        guard->SetHidden(true);
        if (all)
            mpRoom->RestoreAllAgents(Scene::eAgentState_Visibility);
        else
            mpRoom->RestoreAgent(doomed, Scene::eAgentState_Visibility);
        EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
        EXPECT_EQ(guard->IsHidden(), !all);
        mpRoom->DeleteAgent(Symbol("guard"));
    }
}

} // namespace
} // namespace cvtest
