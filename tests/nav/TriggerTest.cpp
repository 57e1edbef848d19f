// Triggers: entries and exits one call each, hidden agents, the default function name, the arguments
// with and without a target, other scenes, agents torn down inside and the quiet reset of every scene;
// and the rollover module's lock on its cursor look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/seams/Seams.h"
#include "object/HandleObjectInfo.h"
#include "scene/Node.h"
#include "scene/nav/Rollover.h"
#include "scene/nav/Selectable.h"
#include "scene/nav/Trigger.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"
#include "tests/nav/NavModuleTestSupport.h"

namespace cvtest {
namespace {

// A volume 1 wide, 0.25 high and 1 deep at the origin; a 1-unit selectable box is inside at the origin
// and outside 5 units along x.
const Vector3 kInside(0.0f, 0.0f, 0.0f);
const Vector3 kOutside(5.0f, 0.0f, 0.0f);

class TriggerTest : public NavModuleTest {
protected:
    TriggerTest() {
        mpScene = OpenScene("a.scene");
        StartScripts(R"(
            function Names(...)
                local names = {}
                for i = 1, select('#', ...) do
                    local a = select(i, ...)
                    names[i] = (a == HERO and "hero") or (a == GATE and "gate") or "?"
                end
                return table.concat(names, ",")
            end
            function heroEnteredgate(...) Log("heroEnteredgate " .. select('#', ...)) end
            function heroExitedgate(...) Log("heroExitedgate " .. select('#', ...)) end
            function OnIn(...) Log("in " .. Names(...)) end
            function OnOut(...) Log("out " .. Names(...)) end
            function dogEnteredgate() Log("dog in") end
        )");
        mpGate = MakeAgent(mpScene, "gate", "module_trigger.prop", Vector3());
        mpHero = MakeAgent(mpScene, "hero", "module_selectable.prop", kOutside);
        lua_State* const L = ScriptManager::GetState();
        ScriptPushObjectTable(L, mpHero->GetScriptObject().get(), false);
        lua_setglobal(L, "HERO");
        ScriptPushObjectTable(L, mpGate->GetScriptObject().get(), false);
        lua_setglobal(L, "GATE");
        TakeLog();
    }
    void Move(Agent* agent, const Vector3& position) { agent->GetNode()->SetLocalPosition(position); }
    std::vector<std::string> Pass() {
        Trigger::UpdateAll();
        return TakeLog();
    }
    Trigger* Gate() { return Trigger::FindForAgent(*mpGate); }
    Scene* mpScene = nullptr;
    Agent* mpGate = nullptr;
    Agent* mpHero = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(TriggerTest, ModuleSetUp) {
    ASSERT_NE(Gate(), nullptr);
    Selectable* const volume = Selectable::FindForAgent(*mpGate);
    ASSERT_NE(volume, nullptr) << "the trigger module inherits the selectable module";
    EXPECT_FALSE(volume->IsGameSelectable());
    EXPECT_EQ(volume->GetBoundingBox().mMax.y, 0.25f);
    EXPECT_TRUE(Gate()->IsEnabled());
    EXPECT_EQ(Trigger::FindForAgent(*mpHero), nullptr);
}

TEST_F(TriggerTest, OneEnteredAndOneExitedPerPass) {
    EXPECT_EQ(Pass(), Lines{});
    Move(mpHero, kInside);
    EXPECT_EQ(Pass(), Lines{"heroEnteredgate 0"}) << "the default name, no arguments";
    EXPECT_EQ(Pass(), Lines{});
    Move(mpHero, Vector3(0.9f, 0.0f, 0.0f)); // still touching
    EXPECT_EQ(Pass(), Lines{});
    Move(mpHero, kOutside);
    EXPECT_EQ(Pass(), Lines{"heroExitedgate 0"});
    EXPECT_EQ(Pass(), Lines{});
}

TEST_F(TriggerTest, HiddenAgents) {
    Move(mpHero, kInside);
    Pass();
    mpHero->SetHidden(true);
    EXPECT_EQ(Pass(), Lines{"heroExitedgate 0"}) << "hidden inside leaves on the next pass";
    EXPECT_EQ(Pass(), Lines{}) << "a hidden agent never enters";
    mpHero->SetHidden(false);
    EXPECT_EQ(Pass(), Lines{"heroEnteredgate 0"});
}

TEST_F(TriggerTest, ArgumentOrderWithAndWithoutTarget) {
    SetKey(mpGate, "Trigger Entered Callback", String("OnIn"));
    SetKey(mpGate, "Trigger Exited Callback", String("OnOut"));
    TakeLog();
    Move(mpHero, kInside);
    EXPECT_EQ(Pass(), Lines{"in hero,gate"}) << "the entering agent first, the trigger second";
    SetKey(mpGate, "Trigger Target Name", String("hero"));
    Move(mpHero, kOutside);
    EXPECT_EQ(Pass(), Lines{"out gate"}) << "with a target: the trigger alone";
    // With a target, other agents overlapping cause nothing.
    Agent* const dog = MakeAgent(mpScene, "dog", "module_selectable.prop", kInside);
    EXPECT_EQ(Pass(), Lines{});
    EXPECT_TRUE(Gate()->GetInside().empty());
    (void)dog;
}

TEST_F(TriggerTest, NamedFunctionMissingCallsNothing) {
    SetKey(mpGate, "Trigger Entered Callback", String("NoSuchFunction"));
    Move(mpHero, kInside);
    EXPECT_EQ(Pass(), Lines{}) << "the default name is not tried";
    EXPECT_EQ(Gate()->GetInside().size(), 1u);
}

TEST_F(TriggerTest, OtherScenesAndTheTriggersOwnBox) {
    Scene* const other = OpenScene("b.scene");
    MakeAgent(other, "stranger", "module_selectable.prop", kInside);
    EXPECT_EQ(Pass(), Lines{});
    EXPECT_TRUE(Gate()->GetInside().empty()) << "neither the stranger nor the gate itself";
    SetKey(mpGate, "Trigger Target Name", String("stranger"));
    EXPECT_EQ(Pass(), Lines{}) << "a target of another scene is not found";
}

TEST_F(TriggerTest, DisabledKeepsItsListAndEnablingCatchesUp) {
    Move(mpHero, kInside);
    Pass();
    SetKey(mpGate, "Trigger Enabled", false);
    Move(mpHero, kOutside);
    EXPECT_EQ(Pass(), Lines{});
    EXPECT_EQ(Gate()->GetInside().size(), 1u);
    SetKey(mpGate, "Trigger Enabled", true);
    EXPECT_EQ(Pass(), Lines{"heroExitedgate 0"});
}

TEST_F(TriggerTest, AgentTornDownInsideLeavesNoEntry) {
    Move(mpHero, kInside);
    Pass();
    ASSERT_EQ(Gate()->GetInside().size(), 1u);
    mpScene->DeleteAgent(Symbol("hero"));
    Scene::UpdateAll();
    EXPECT_TRUE(Gate()->GetInside().empty());
    EXPECT_EQ(Pass(), Lines{});
}

// The teardown hook: the agent's selectable leaves other triggers' lists at once, without a call, while
// the agent itself still lives.
// A box off its node's origin: the far corner (-1, 1, 0.1) lies further out than either the minimum or
// the maximum corner, and an agent there, 1.34 from the trigger's origin, is inside the volume.
TEST_F(TriggerTest, OverlapNearAFarCornerIsNotRejectedEarly) {
    SetKey(mpGate, "Extents Min", Vector3(-1.0f, 0.0f, -0.1f));
    SetKey(mpGate, "Extents Max", Vector3(0.0f, 1.0f, 0.1f));
    MakeBoxed(mpScene, "cat", Vector3(-0.95f, 0.95f, 0.0f), Vector3(-0.1f, -0.1f, -0.1f),
              Vector3(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(Pass(), Lines{});
    EXPECT_EQ(Gate()->GetInside().size(), 1u);
}

TEST_F(TriggerTest, ForgetAgentLeavesOnlyOtherTriggersLists) {
    Move(mpHero, kInside);
    Pass();
    ASSERT_EQ(Gate()->GetInside().size(), 1u);
    Trigger::ForgetAgent(*mpGate);
    EXPECT_EQ(Gate()->GetInside().size(), 1u) << "the gate's own agent forgets nothing of its own list";
    Trigger::ForgetAgent(*mpHero);
    EXPECT_TRUE(Gate()->GetInside().empty());
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_EQ(Pass(), Lines{"heroEnteredgate 0"}) << "still overlapping: it enters afresh";
}

TEST_F(TriggerTest, ClosingEverySceneEmptiesTheListsQuietly) {
    Move(mpHero, kInside);
    Pass();
    Trigger::ClearAllInside();
    EXPECT_TRUE(Gate()->GetInside().empty());
    EXPECT_EQ(TakeLog(), Lines{});
    Pass(); // enters again, once
    ASSERT_EQ(Gate()->GetInside().size(), 1u);
    Scene::RemoveAll();
    EXPECT_EQ(TakeLog(), Lines{}) << "no exit call";
    EXPECT_TRUE(Trigger::GetList().IsEmpty());
}

// A callback that destroys agents and triggers during the pass cannot break it: every event found in
// the pass is still called.
TEST_F(TriggerTest, CallbackDestroyingTheTriggerDuringThePass) {
    MakeAgent(mpScene, "dog", "module_selectable.prop", kInside);
    Move(mpHero, kInside);
    lua_State* const L = ScriptManager::GetState();
    lua_register(L, "DeleteGate", [](lua_State*) -> int {
        if (Scene* const scene = Scene::FindScene(Symbol("a.scene")))
            scene->DeleteAgent(Symbol("gate"));
        return 0;
    });
    ASSERT_EQ(Eval("function heroEnteredgate() Log('hero in') DeleteGate() end"), "nil");
    const Lines lines = Pass();
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines == (Lines{"hero in", "dog in"}) || lines == (Lines{"dog in", "hero in"}));
    EXPECT_TRUE(Trigger::GetList().IsEmpty());
}

// A named function that deletes another trigger's agent and its own: the other trigger's pending call
// is not made, as its agent is gone, and nothing reaches the deleted agents' script objects afterwards.
TEST_F(TriggerTest, CallDeletingTheOtherTriggersAgentAndItsOwn) {
    Agent* const post = MakeAgent(mpScene, "post", "module_trigger.prop", Vector3(1.2f, 0.0f, 0.0f));
    lua_State* const L = ScriptManager::GetState();
    lua_register(L, "DeleteTriggers", [](lua_State*) -> int {
        if (Scene* const scene = Scene::FindScene(Symbol("a.scene"))) {
            scene->DeleteAgent(Symbol("post"));
            scene->DeleteAgent(Symbol("gate"));
        }
        return 0;
    });
    ASSERT_EQ(Eval("function OnInDelete(...) Log('in ' .. Names(...)) DeleteTriggers() end"), "nil");
    SetKey(mpGate, "Trigger Entered Callback", String("OnInDelete"));
    SetKey(post, "Trigger Entered Callback", String("OnIn"));
    TakeLog();
    Move(mpHero, Vector3(0.6f, 0.0f, 0.0f)); // across the gap between the two volumes
    EXPECT_EQ(Pass(), Lines{"in hero,gate"});
    EXPECT_TRUE(Trigger::GetList().IsEmpty());
    EXPECT_EQ(Pass(), Lines{});
}

TEST_F(TriggerTest, RolloverLockFollowsTheCursorLook) {
    MakeSet("look_a.prop");
    MakeSet("look_b.prop");
    Agent* const lamp = MakeAgent(mpScene, "lamp", "module_rollover.prop", Vector3());
    Rollover* const rollover = Rollover::FindForAgent(*lamp);
    ASSERT_NE(rollover, nullptr);
    const Handle<PropertySet> a(String("look_a.prop"));
    const Handle<PropertySet> b(String("look_b.prop"));
    SetKey(lamp, "Rollover Cursor Props", a);
    EXPECT_EQ(a.GetHandleObjectInfo()->mLockCount, 1);
    SetKey(lamp, "Rollover Cursor Props", b);
    EXPECT_EQ(a.GetHandleObjectInfo()->mLockCount, 0);
    EXPECT_EQ(b.GetHandleObjectInfo()->mLockCount, 1);
    SetKey(lamp, "Rollover Cursor Props", a);
    EXPECT_EQ(a.GetHandleObjectInfo()->mLockCount, 1);
    EXPECT_EQ(b.GetHandleObjectInfo()->mLockCount, 0);
    Handle<PropertySet> seen;
    EXPECT_TRUE(gSceneSeams.GetAgentRolloverCursorProperties(lamp, seen));
    EXPECT_TRUE(seen == a);
    EXPECT_FALSE(gSceneSeams.GetAgentRolloverCursorProperties(mpHero, seen));
    mpScene->DeleteAgent(Symbol("lamp"));
    Scene::UpdateAll();
    EXPECT_EQ(a.GetHandleObjectInfo()->mLockCount, 0) << "the lock goes with the module";
}

} // namespace
} // namespace cvtest
