// The agent script functions: agent arguments by name or table, creation, copies, lookup, renaming,
// order, hiding, restoring, destroy callbacks, the agent's scene and its position; damaged arguments of
// each.
#include "chore/Mover.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "scene/Camera.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"
#include "tests/scriptapi/SceneScriptFixture.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

class AgentFunctionsTest : public SceneScriptTest {
protected:
    Agent* MakeAgent(const std::string& name, const Vector3& position = Vector3()) {
        return mpStreet->CreateAgent(String(name), MakeSet("hero.prop"), position, Quaternion(), true);
    }
};

struct AgentArgCase {
    const char* mpArgument; // script text of the agent argument
    const char* mpName;     // what AgentGetName answers
    size_t mReports;        // "ScriptError" marks
};

TEST_F(AgentFunctionsTest, AgentArgumentCases) {
    MakeAgent("Hero");
    const AgentArgCase cases[] = {
        {"'hero'", "Hero", 0},
        {"'HERO'", "Hero", 0},
        {"AgentFind('hero')", "Hero", 0},
        {"'nobody'", "", 0},
        {"nil", "", 0},
        {"", "", 0},
        {"42", "", 0},
        {"true", "", 1}, // neither a name nor a table
        {"{}", "", 1},
        {"{x = 1}", "", 1},
        {"AgentGetScene('hero')", "", 1}, // a resource object of a scene, not of an agent
        {"0/0", "", 0},
        {"1e38", "", 0},
    };
    for (const AgentArgCase& c : cases) {
        EXPECT_EQ(Run(std::string("return AgentGetName(") + c.mpArgument + ")"), c.mpName) << c.mpArgument;
        EXPECT_EQ(ScriptErrors(), c.mReports) << c.mpArgument;
    }
}

// Integer arguments are rounded to the nearest, ties to even; NaN and numbers out of range give -2^31.
int luaIntegerProbe(lua_State* L) {
    lua_pushinteger(L, lua_tointeger(L, 1));
    return 1;
}

TEST_F(AgentFunctionsTest, IntegerArgumentsRoundToEven) {
    lua_register(ScriptManager::GetState(), "IntegerProbe", &luaIntegerProbe);
    const std::pair<const char*, const char*> cases[] = {
        {"2.5", "2"},
        {"3.5", "4"},
        {"-2.5", "-2"},
        {"1.4", "1"},
        {"-1.6", "-2"},
        {"0/0", "-2147483648"},
        {"1e30", "-2147483648"},
        {"'7.5'", "8"},
        {"nil", "0"},
        {"{}", "0"},
    };
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(Run(std::string("return IntegerProbe(") + argument + ")"), expected) << argument;
}

TEST_F(AgentFunctionsTest, CreateWithNameAndClassSetOnly) {
    EXPECT_EQ(Run("return AgentGetName(AgentCreate('lamp', 'hero'))"), "lamp");
    Agent* const lamp = Agent::FindAgent(Symbol("lamp"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetScene(), mpStreet);
    EXPECT_FALSE(lamp->IsHidden());
    const Vector3 position = lamp->GetWorldPosition();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(AgentFunctionsTest, CreateTakesPositionRotationHiddenAndTransient) {
    Run("AgentCreate('lamp', 'hero.prop', {x = 1, y = 2, z = 3}, {x = 0, y = 90, z = 0}, 'street', true, "
        "false)");
    Agent* const lamp = Agent::FindAgent(Symbol("lamp"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_FLOAT_EQ(lamp->GetWorldPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(lamp->GetWorldPosition().z, 3.0f);
    EXPECT_NEAR(lamp->GetWorldRotation().w, 0.70710677f, 1e-5f);
    EXPECT_TRUE(lamp->IsHidden());
    Scene::AgentInfo* const info = mpStreet->FindAgentInfo(Symbol("lamp"));
    ASSERT_NE(info, nullptr);
    bool startVisible = true;
    info->mAgentSceneProps.GetKeyValue(kSceneKeyStartVisibility, startVisible, false);
    EXPECT_FALSE(startVisible);
    EXPECT_FALSE(info->IsTransient());
}

TEST_F(AgentFunctionsTest, CreateIgnoresPositionsThatAreNoTables) {
    Run("AgentCreate('lamp', 'hero', '5,5,5', 7)");
    Agent* const lamp = Agent::FindAgent(Symbol("lamp"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetWorldPosition().x, 0.0f);
    EXPECT_EQ(lamp->GetWorldRotation().w, 1.0f);
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(AgentFunctionsTest, CreateFailuresAnswerNilAndReport) {
    const char* const calls[] = {
        "return AgentCreate('lamp')",                                   // no class set
        "return AgentCreate('lamp', {})",                               // a table that is no set
        "return AgentCreate('lamp', 'hero', nil, nil, 'nowhere')",      // no such scene
        "return AgentCreate('lamp', 'hero', nil, nil, 0/0)",            // a number for a scene
        "return AgentCreate('lamp', 'hero', nil, nil, 'street', 1e38)", // hidden: a number is true
    };
    for (int i = 0; i < 4; ++i) {
        TakeLines();
        EXPECT_EQ(Run(calls[i]), "nil") << calls[i];
        EXPECT_GE(ScriptErrors(), 1u) << calls[i];
    }
    EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), nullptr);
    EXPECT_EQ(Run(calls[4]), "table");
    EXPECT_TRUE(Agent::FindAgent(Symbol("lamp"))->IsHidden());
}

// An agent-hidden hook: hiding the agent named "doomed" deletes it through its scene, as a script
// callback may when the walk animator pauses what it plays on the agent.
void DeleteDoomedWhenHidden(Agent& agent, bool hidden) {
    if (hidden && agent.GetName() == String("doomed"))
        agent.GetScene()->DeleteAgent(agent.GetNameSymbol());
}

// A new agent that its hiding deletes is not read after it: no start visibility is stored for it, and
// the call answers nil, as for an agent that was not made.
TEST_F(AgentFunctionsTest, CreateHiddenOfAnAgentItsHidingDeletes) {
    gSceneHooks.mAgentHidden.Add(&DeleteDoomedWhenHidden);
    EXPECT_EQ(Run("return AgentCreate('doomed', 'hero', nil, nil, 'street', true)"), "nil");
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    EXPECT_EQ(mpStreet->FindAgentInfo(Symbol("doomed")), nullptr);
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(Run("return AgentGetName(AgentCreate('lamp', 'hero', nil, nil, 'street', true))"), "lamp");
    EXPECT_TRUE(Agent::FindAgent(Symbol("lamp"))->IsHidden());
}

// A name that an agent of the scene has already: nothing is made, and the agent's record keeps its start
// transform, its class set and its not being transient (it would otherwise go when its scene closes).
TEST_F(AgentFunctionsTest, CreateUnderATakenNameLeavesTheAgentsRecord) {
    Agent* const door = mpStreet->CreateAgent(String("door"), MakeSet("door.prop"), Vector3(1.0f, 0.0f, 0.0f),
                                              Quaternion(), false);
    ASSERT_NE(door, nullptr);
    TakeLines();
    EXPECT_EQ(Run("return AgentGetName(AgentCreate('door', 'hero.prop', {x = 5, y = 0, z = 0}))"), "door");
    EXPECT_EQ(Agent::FindAgent(Symbol("door")), door);
    Scene::AgentInfo* const info = mpStreet->FindAgentInfo(Symbol("door"));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->IsTransient());
    Vector3 start;
    ASSERT_TRUE(info->mAgentSceneProps.GetKeyValue(kSceneKeyStartPosition, start, false));
    EXPECT_EQ(start.x, 1.0f);
    DCArray<Handle<PropertySet>> parents;
    info->mAgentSceneProps.GetParents(parents, false);
    ASSERT_EQ(parents.GetSize(), 1);
    EXPECT_EQ(parents[0].GetObjectName(), String("door.prop"));
    mpStreet->Remove();
    EXPECT_NE(mpStreet->FindAgentInfo(Symbol("door")), nullptr) << "a record that is not transient stays";
}

TEST_F(AgentFunctionsTest, CreateWithoutAnOpenSceneFails) {
    Scene::RemoveAll();
    TakeLines();
    EXPECT_EQ(Run("return AgentCreate('lamp', 'hero')"), "nil");
    EXPECT_EQ(ScriptErrors(), 1u);
}

TEST_F(AgentFunctionsTest, DuplicateWithAttachmentsTakesTheFirstFreeNumber) {
    Agent* const a = MakeAgent("a", Vector3(4.0f, 0.0f, 0.0f));
    MakeAgent("a1");
    Agent* const hat = MakeAgent("hat");
    hat->GetNode()->AttachTo(a->GetNode(), true);
    EXPECT_EQ(Run("return AgentGetName(AgentDuplicate(nil, 'a', true))"), "a2");
    Agent* const copy = Agent::FindAgent(Symbol("a2"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetWorldPosition().x, 4.0f);
    // The hat was copied too, and hangs from the copy.
    Agent* const hatCopy = Agent::FindAgent(Symbol("hat1"));
    ASSERT_NE(hatCopy, nullptr);
    EXPECT_EQ(hatCopy->GetNode()->GetParent(), copy->GetNode());
    EXPECT_EQ(hat->GetNode()->GetParent(), a->GetNode());
}

// A set-up callback that deletes agents while the copies are made. The source gone once its copy exists:
// the duplication stops and answers nil, and the copy made stays. An attached agent gone before its turn:
// there is nothing more to copy, and the copy answers with what was copied.
TEST_F(AgentFunctionsTest, DuplicateWhoseSourceASetUpCallbackDeletes) {
    Agent* const a = MakeAgent("a");
    Agent* const hat = MakeAgent("hat");
    Agent* const cane = MakeAgent("cane");
    hat->GetNode()->AttachTo(a->GetNode(), true);
    cane->GetNode()->AttachTo(a->GetNode(), true);
    Run("EngineAddOnAgentSetupCallback(function(agent)\n"
        "  local name = AgentGetName(agent)\n"
        "  if name == 'b' then SceneDeleteAgent('street', 'a') end\n"
        "  if name == 'hat1' then SceneDeleteAgent('street', 'cane') end\n"
        "  if name == 'cane1' then SceneDeleteAgent('street', 'hat') end\n"
        "end)");
    TakeLines();
    EXPECT_EQ(Run("return AgentDuplicate('b', 'a', true)"), "nil");
    EXPECT_GE(ScriptErrors(), 1u);
    EXPECT_EQ(Agent::FindAgent(Symbol("a")), nullptr);
    EXPECT_NE(Agent::FindAgent(Symbol("b")), nullptr);

    Agent* const d = MakeAgent("d");
    Agent* const hat2 = Agent::FindAgent(Symbol("hat"));
    ASSERT_NE(hat2, nullptr);
    Agent* const cane2 = MakeAgent("cane");
    hat2->GetNode()->AttachTo(d->GetNode(), true);
    cane2->GetNode()->AttachTo(d->GetNode(), true);
    // Whichever attachment is copied first deletes the other one.
    EXPECT_EQ(Run("return AgentGetName(AgentDuplicate('e', 'd', true))"), "e");
    const bool hatFirst = Agent::FindAgent(Symbol("hat1")) != nullptr;
    Agent* const copied = Agent::FindAgent(Symbol(hatFirst ? "hat1" : "cane1"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetNode()->GetParent(), Agent::FindAgent(Symbol("e"))->GetNode());
    EXPECT_EQ(Agent::FindAgent(Symbol(hatFirst ? "cane" : "hat")), nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol(hatFirst ? "cane1" : "hat1")), nullptr);
}

TEST_F(AgentFunctionsTest, DuplicateAloneAtTheSourcesWorldPosition) {
    Agent* const a = MakeAgent("a");
    a->GetNode()->SetWorldPosition(Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(Run("return AgentGetName(AgentDuplicate('b', 'A'))"), "b");
    Agent* const b = Agent::FindAgent(Symbol("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->GetWorldPosition().y, 2.0f);
    EXPECT_TRUE(mpStreet->FindAgentInfo(Symbol("b"))->IsTransient());
    for (const char* call : {"return AgentDuplicate('c', 'nobody')", "return AgentDuplicate('c', {})",
                             "return AgentDuplicate()", "return AgentDuplicate(0/0, 1e38, 'x')"}) {
        TakeLines();
        EXPECT_EQ(Run(call), "nil") << call;
        EXPECT_GE(ScriptErrors(), 1u) << call;
    }
}

// A copy never takes a name an agent already has: the existing agent is neither answered as the copy
// nor changed (no keys imported, nothing hung from it).
TEST_F(AgentFunctionsTest, DuplicateUnderATakenNameFails) {
    Agent* const hero = MakeAgent("hero");
    Agent* const hat = MakeAgent("hat");
    hat->GetNode()->AttachTo(hero->GetNode(), true);
    Agent* const lamp = MakeAgent("lamp");
    const char* const calls[] = {
        "return AgentDuplicate('LAMP', 'hero')",
        "return AgentDuplicate('lamp', 'hero', true)",
        "return AgentDuplicate('hero', 'hero', true)",
        "return AgentDuplicate('hat', 'hero', true)",
    };
    for (const char* call : calls) {
        TakeLines();
        EXPECT_EQ(Run(call), "nil") << call;
        EXPECT_GE(ScriptErrors(), 1u) << call;
        EXPECT_EQ(lamp->GetNode()->GetFirstChild(), nullptr) << call;
        EXPECT_EQ(hat->GetNode()->GetFirstChild(), nullptr) << call;
        EXPECT_EQ(hat->GetNode()->GetParent(), hero->GetNode()) << call;
    }
    EXPECT_EQ(Run("return table.concat(SceneGetAgentNames('street'), ',')"), "hat,hero,lamp");
}

TEST_F(AgentFunctionsTest, FindExistsAndIsValid) {
    MakeAgent("hero");
    EXPECT_EQ(Run("return AgentGetName(AgentFind('HeRo'))"), "hero");
    EXPECT_EQ(Run("return AgentFind('nobody')"), "nil");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return AgentFind(AgentFind('hero'))"), "nil"); // a table is no name
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(Run("return AgentExists('HERO')"), "true");
    EXPECT_EQ(Run("return AgentExists('nobody')"), "false");
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(Run("return AgentExists({})"), "false");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return AgentIsValid('hero')"), "true");
    EXPECT_EQ(Run("return AgentIsValid('nobody')"), "nil");
    EXPECT_EQ(Run("return AgentIsReferenced('hero')"), "false");
    EXPECT_EQ(Run("return AgentIsReferenced(0/0)"), "nil");
    EXPECT_EQ(Run("return AgentIsHidden()"), "nil");
}

TEST_F(AgentFunctionsTest, SetNameAndInsert) {
    MakeAgent("first");
    MakeAgent("second");
    Run("AgentSetName('second', 'Second One')");
    EXPECT_EQ(Run("return AgentGetName('second one')"), "Second One");
    Run("AgentInsert('Second One', 'first')");
    EXPECT_EQ(mpStreet->GetAgentList().GetHead()->mAgentName, String("Second One"));
    Run("AgentSetName('nobody', 'x')");
    EXPECT_EQ(ScriptErrors(), 1u);
    Run("AgentInsert('first', 'nobody') AgentInsert(nil, 'first')");
    EXPECT_EQ(mpStreet->GetAgentList().GetHead()->mAgentName, String("Second One"));
}

TEST_F(AgentFunctionsTest, HideWritesTheRuntimeKey) {
    Agent* const hero = MakeAgent("hero");
    Agent* const hat = MakeAgent("hat");
    hat->GetNode()->AttachTo(hero->GetNode(), true);
    auto runtimeVisible = [](Agent* agent) {
        bool visible = false;
        agent->GetRuntimeProps().GetObject()->GetKeyValue(kAgentKeyRuntimeVisible, visible, true);
        return visible;
    };
    Run("AgentHide('hero', true)");
    EXPECT_TRUE(hero->IsHidden());
    EXPECT_FALSE(runtimeVisible(hero));
    EXPECT_FALSE(hat->IsHidden());
    EXPECT_EQ(Run("return AgentIsHidden('hero')"), "true");
    Run("AgentHide('hero')"); // absent counts as false: shown
    EXPECT_FALSE(hero->IsHidden());
    EXPECT_TRUE(runtimeVisible(hero));
    Run("AgentHide('hero', true, true)");
    EXPECT_TRUE(hat->IsHidden());
    Run("AgentHide(nil, true) AgentHide({}, true)");
    EXPECT_TRUE(hero->IsHidden());
}

// An agent that its showing deletes is left alone after it: nothing more of it is read or written, with
// its attachments asked for or not.
TEST_F(AgentFunctionsTest, HideOfAnAgentItsShowingDeletes) {
    gSceneHooks.mAgentHidden.Add(&DeleteDoomedWhenShown);
    for (const char* const script : {"AgentHide('doomed', false)", "AgentHide('doomed', false, true)"}) {
        SCOPED_TRACE(script);
        Agent* const doomed = MakeAgent("doomed");
        Agent* const hat = MakeAgent("hat");
        hat->GetNode()->AttachTo(doomed->GetNode(), true);
        Run("AgentHide('doomed', true, true)");
        ASSERT_TRUE(hat->IsHidden());
        Run(script);
        EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
        EXPECT_EQ(ScriptErrors(), 0u);
        mpStreet->DeleteAgent(Symbol("hat"));
    }
}

struct RestoreCase {
    const char* mpWhat; // the second argument's script text, empty for none
    bool mTransform;    // the start position came back
    bool mVisibility;   // the start visibility came back
};

TEST_F(AgentFunctionsTest, RestoreCases) {
    const RestoreCase cases[] = {
        {"", true, true},       {", 0", true, false},   {", 1.5", true, false},  {", 1", true, false},
        {", 2", false, true},   {", 2.9", false, true}, {", 1e30", false, true}, {", -5", true, false},
        {", 0/0", true, false}, {", 'x'", true, false},
    };
    for (const RestoreCase& c : cases) {
        Agent* const hero = MakeAgent("hero", Vector3(1.0f, 0.0f, 0.0f));
        hero->GetNode()->SetLocalPosition(Vector3(9.0f, 0.0f, 0.0f));
        hero->SetHidden(true);
        Run(std::string("AgentRestore('hero'") + c.mpWhat + ")");
        EXPECT_EQ(hero->GetWorldPosition().x, c.mTransform ? 1.0f : 9.0f) << c.mpWhat;
        EXPECT_EQ(hero->IsHidden(), !c.mVisibility) << c.mpWhat;
        mpStreet->DestroyAgent(hero);
        Scene::UpdateAll();
    }
}

TEST_F(AgentFunctionsTest, DestroyAndItsCallbacks) {
    MakeAgent("hero");
    Run("gone = 0 AgentAddOnDestroyCallback('hero', function(agent) gone = gone + 1 end)");
    EXPECT_EQ(ScriptErrors(), 0u);
    Run("AgentAddOnDestroyCallback('hero', 5)");
    EXPECT_EQ(ScriptErrors(), 1u);
    Run("AgentDestroy('HERO') AgentDestroy('nobody') AgentDestroy()");
    EXPECT_NE(Agent::FindAgent(Symbol("hero")), nullptr); // destroyed at the next scene step
    Scene::UpdateAll();
    EXPECT_EQ(Agent::FindAgent(Symbol("hero")), nullptr);
    EXPECT_EQ(Run("return gone"), "1");
}

// A destroy callback that destroys its own agent again: the agent goes once, its callback runs once, and
// nothing is left queued to reach the agent after it is gone.
TEST_F(AgentFunctionsTest, DestroyCallbackDestroyingItsOwnAgent) {
    MakeAgent("hero");
    Run("gone = 0 AgentAddOnDestroyCallback('hero', function() gone = gone + 1 AgentDestroy('hero') end)");
    Run("AgentDestroy('hero')");
    Scene::UpdateAll();
    EXPECT_EQ(Agent::FindAgent(Symbol("hero")), nullptr);
    EXPECT_EQ(Run("return gone"), "1");
    EXPECT_TRUE(mpStreet->GetPendingAgentDestroys().IsEmpty());
    Scene::UpdateAll();
    EXPECT_EQ(Run("return gone"), "1");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(AgentFunctionsTest, SceneAndCameraOfAnAgent) {
    MakeAgent("hero");
    EXPECT_EQ(Run("return rawequal(AgentGetScene('hero'), AgentGetScene('HERO'))"), "true");
    EXPECT_EQ(Run("return type(AgentGetScene('hero'))"), "table");
    EXPECT_EQ(Run("return AgentGetScene('nobody')"), "nil");
    EXPECT_EQ(Run("return AgentGetCamera('hero')"), "nil");
    EXPECT_EQ(Run("return SceneGetCamera('street')"), "nil");
    EXPECT_EQ(Run("return AgentPreLoad('hero')"), "nil");

    // A camera pushed on the scene: both functions answer its agent.
    Agent* const cam = MakeAgent("cam");
    Camera* const camera = cam->GetNode()->GetObjData<Camera>(Symbol(), true);
    camera->SetAgent(cam);
    mpStreet->PushCamera(camera);
    EXPECT_EQ(Run("return AgentGetName(AgentGetCamera('hero'))"), "cam");
    EXPECT_EQ(Run("return AgentGetName(SceneGetCamera('street'))"), "cam");
    EXPECT_EQ(Run("return AgentGetCamera('nobody')"), "nil");
    EXPECT_EQ(Run("return SceneGetCamera('nowhere')"), "nil");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(AgentFunctionsTest, EnableMoverMakesItOnce) {
    Agent* const hero = MakeAgent("hero");
    Run("AgentEnableMover('hero', false)");
    Mover* const mover = hero->GetNode()->GetObjData<Mover>(Symbol(), false);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->GetAgent(), hero);
    EXPECT_EQ(mover->GetFlags(), 0x4u);
    Run("AgentEnableMover('HERO', true)");
    EXPECT_EQ(hero->GetNode()->GetObjDataCount(), 1);
    EXPECT_TRUE(mover->IsEnabled());
    Run("AgentEnableMover('hero')"); // absent: false, disabled
    EXPECT_FALSE(mover->IsEnabled());
    EXPECT_EQ(ScriptErrors(), 0u);
    Run("AgentEnableMover('nobody', true) AgentEnableMover(0/0, true)");
    EXPECT_EQ(ScriptErrors(), 2u);
}

// Agents made before the scripts start, while nothing in the process has described the agent type yet:
// the table AgentFind gives is an agent's, so AgentGetName answers its name (it answered "" when the
// table's object had been made without a type). Run alone, this is the first use of the type.
class AgentsBeforeScripts : public SceneTest {
protected:
    AgentsBeforeScripts() {
        Scene* const yard = MakeScene("yard.scene");
        yard->Open();
        mpStatue =
            yard->CreateAgent(String("statue"), MakeSet("statue_class.prop"), Vector3(), Quaternion(), true);
        StartScripts();
    }
    Agent* mpStatue = nullptr;
};

TEST_F(AgentsBeforeScripts, FoundAgentKnowsItsName) {
    EXPECT_EQ(Eval("return AgentGetName(AgentFind('statue'))"), "statue");
    const Ptr<ScriptObject> object = ScriptManager::FindScriptObject(mpStatue);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetObjectDescription(), GetMetaClassDescription<Agent>());
    EXPECT_EQ(Eval("return AgentGetName(AgentFind('STATUE'))"), "statue");
}

} // namespace

// The position is the root node's local one: below a parent it is relative to the parent; an empty node
// name addresses the root too.
TEST_F(AgentFunctionsTest, PositionGetAndSet) {
    Agent* const cart = MakeAgent("cart", Vector3(10, 0, 0));
    Agent* const crate = MakeAgent("crate", Vector3(1, 2, 3));
    EXPECT_EQ(Run("local p = AgentGetPos('crate') return p.x .. ' ' .. p.y .. ' ' .. p.z"), "1 2 3");
    Run("AgentSetPos('crate', {x = 0.5, y = 1, z = 0})");
    crate->GetNode()->AttachTo(cart->GetNode(), false);
    EXPECT_EQ(crate->GetWorldPosition(), Vector3(10.5f, 1, 0));
    EXPECT_EQ(Run("local p = AgentGetPos('crate', '') return p.x .. ' ' .. p.y .. ' ' .. p.z"), "0.5 1 0");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Damaged arguments: no agent gives nil; a bone name without a skeleton is reported and gives nil; a
// text that is no vector reads as the origin (the text form of vectors), and a value that is neither text
// nor table is reported and moves the agent to the origin too.
TEST_F(AgentFunctionsTest, PositionDamagedArguments) {
    Agent* const crate = MakeAgent("crate", Vector3(1, 2, 3));
    EXPECT_EQ(Run("return tostring(AgentGetPos('nobody'))"), "nil");
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(Run("return tostring(AgentGetPos('crate', 'head'))"), "nil");
    EXPECT_EQ(ScriptErrors(), 1u);
    Run("AgentSetPos('crate', 'x')");
    EXPECT_EQ(crate->GetNode()->GetLocalTransform().mTrans, Vector3());
    Run("AgentSetPos('crate', {x = 4}) AgentSetPos('crate', true)");
    EXPECT_GE(ScriptErrors(), 1u);
    EXPECT_EQ(crate->GetNode()->GetLocalTransform().mTrans, Vector3());
}

} // namespace cvtest
