// The agent life cycle: set-up that waits for the scene to open (modules, visibility, the scripts'
// set-up callbacks), the scene's attach keys, module reset, and teardown that leaves attached agents
// where they are in the world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FrameTiming.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaOperation.h"
#include "render/frame/AfterEffect.h"
#include "scene/AgentKeys.h"
#include "scene/AgentModules.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

// An object a module attaches to its agent's node.
struct LampObject {
    static inline int sLive = 0;
    LampObject() { ++sLive; }
    ~LampObject() { --sLive; }
};

} // namespace
} // namespace cvtest

template <> struct MetaTypeTable<cvtest::LampObject> {
    static constexpr const char* kName = "struct cvtest::LampObject";
};

namespace cvtest {
namespace {

// The light module of these tests: an agent that carries "module_light.prop" gets a LampObject.
void SetupLamp(Agent& agent, const Handle<PropertySet>& module) {
    if (!AgentModules::AgentCarries(agent, module))
        return;
    SceneTest::Log().push_back("module " + agent.GetName().StdString());
    agent.GetNode()->GetObjData<LampObject>(Symbol(), true);
}

class AgentLifeCycleTest : public SceneTest {
protected:
    AgentLifeCycleTest() {
        MakeSet("module_light.prop");
        MakeSet("module_after_effect.prop");
        AgentModules::LoadPropertySets();
        AgentModules::SetSetup(AgentModules::eSetup_Light, &SetupLamp);
        mpScene = MakeScene("a.scene");
    }
    Agent* Create(const char* name, const Handle<PropertySet>& base = Handle<PropertySet>(),
                  bool transient = false) {
        return mpScene->CreateAgent(String(name), base, Vector3(), Quaternion(), transient);
    }
    Scene* mpScene = nullptr;
};

// An agent made while its scene is closed exists but waits: its modules and the scripts' set-up
// callbacks come in the call that opens the scene.
TEST_F(AgentLifeCycleTest, AgentOfAClosedSceneIsSetUpWhenItOpens) {
    StartScripts("function OnSetupAgent(agent) Log('script set-up') end");
    ScriptManager::AddAgentSetupCallback(ScriptManager::RefGlobalFunction(String("OnSetupAgent")));
    Agent* const lamp = Create("lamp", MakeSet("lamp_class.prop", {"module_light.prop"}));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(Agent::GetPendingAgents().GetHead(), lamp);
    EXPECT_EQ(lamp->GetNode()->GetObjDataCount(), 0);
    Agent::ProcessPendingAgents();
    EXPECT_TRUE(TakeLog().empty());

    mpScene->Open();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"module lamp", "script set-up"}));
    EXPECT_EQ(lamp->GetNode()->GetObjData<LampObject>(Symbol(), false) != nullptr, true);
    EXPECT_TRUE(Agent::GetPendingAgents().IsEmpty());
}

// Every entry of the set-up callback list is called in order, a script error in one does not stop the
// next, and an empty entry is skipped. A file run adds whatever "OnSetupAgent" then holds, so a function
// defined once is called once for each later file.
TEST_F(AgentLifeCycleTest, SetupCallbacks) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a script error in the first callback does not stop the second",
         {"function OnSetupAgent(agent) Log('first') error('boom') end",
          "function OnSetupAgent(agent) Log('second ' .. type(agent)) end"},
         {"first", "second table"}},
        {"a file without the function adds an empty entry, which is skipped",
         {"x = 1", "function OnSetupAgent(agent) Log('only') end"},
         {"only"}},
        {"a function defined once is listed again by each later file",
         {"function OnSetupAgent(agent) Log('kept') end", "y = 2", "z = 3"},
         {"kept", "kept", "kept"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        StartScripts();
        for (const std::string& code : c.files) {
            const std::string name = "setup" + std::to_string(index++) + ".lua";
            WriteFile(GameFolder::ePack, name, code);
            ScriptManager::DoFile(String(name));
        }
        mpScene->Open();
        TakeLog();
        Create("guard", Handle<PropertySet>(), true);
        EXPECT_EQ(TakeLog(), c.log) << c.what;
        mpScene->Remove();
    }
}

// The scene's attach keys hang a new agent from another agent's node, its start transform then
// relative to that node; transient agents and unknown agents stay unattached, and a key naming the
// agent's own node is erased.
TEST_F(AgentLifeCycleTest, AttachKeys) {
    struct Case {
        const char* what;
        const char* agent;
        const char* attachAgent;
        const char* attachNode;
        bool transient;
        const char* parent; // the agent whose node becomes the parent; null: none
        const char* keptAttachAgent;
    };
    const Case cases[] = {
        {"under the named agent's node", "hat", "guard", "guard", false, "guard", "guard"},
        {"a transient agent is not attached", "cap", "guard", "guard", true, nullptr, "guard"},
        {"an unknown agent is ignored", "scarf", "nobody", "nobody", false, nullptr, "nobody"},
        {"an unknown node is ignored", "glove", "guard", "elbow", false, nullptr, "guard"},
        {"the agent's own node clears the keys", "boot", "boot", "boot", false, nullptr, ""},
    };
    mpScene->FindOrAddAgentInfo(String("guard"), Handle<PropertySet>(), Vector3(10.0f, 0.0f, 0.0f),
                                Quaternion(), false);
    for (const Case& c : cases) {
        // A transient agent is made while the scene is open; the others come with the opening.
        if (c.transient)
            mpScene->Open();
        Scene::AgentInfo* const info = mpScene->FindOrAddAgentInfo(
            String(c.agent), Handle<PropertySet>(), Vector3(0.0f, 2.0f, 0.0f), Quaternion(), c.transient);
        PropertySet& props = info->mAgentSceneProps;
        props.SetKeyValue(kSceneKeyAttached, true);
        props.SetKeyValue(kSceneKeyAttachAgent, String(c.attachAgent));
        props.SetKeyValue(kSceneKeyAttachNode, Symbol(c.attachNode));
        if (c.transient)
            mpScene->CreateAgent(String(c.agent), Handle<PropertySet>(), Vector3(0.0f, 2.0f, 0.0f),
                                 Quaternion(), true);
        else
            mpScene->Open();
        Agent* const agent = info->mpAgent;
        ASSERT_NE(agent, nullptr) << c.what;
        Node* const expected = c.parent ? Agent::FindAgent(Symbol(c.parent))->GetNode() : nullptr;
        EXPECT_EQ(agent->GetNode()->GetParent(), expected) << c.what;
        EXPECT_EQ(agent->GetNode()->GetLocalTransform().mTrans, Vector3(0.0f, 2.0f, 0.0f)) << c.what;
        String kept;
        props.GetKeyValue(kSceneKeyAttachAgent, kept, false);
        EXPECT_EQ(kept, String(c.keptAttachAgent)) << c.what;
        mpScene->Remove();
        // Each case's agent alone: the records of earlier cases go.
        mpScene->DeleteAllAgentInfo();
        mpScene->FindOrAddAgentInfo(String("guard"), Handle<PropertySet>(), Vector3(10.0f, 0.0f, 0.0f),
                                    Quaternion(), false);
    }
}

// A start visibility of false with no run-time visibility anywhere sets the agent up hidden; the
// visibility key is bound once, even when the modules are set up again.
TEST_F(AgentLifeCycleTest, StartVisibilityAndModuleReset) {
    Scene::AgentInfo* const info =
        mpScene->AddAgent(String("lamp"), MakeSet("lamp_class.prop", {"module_light.prop"}));
    info->mAgentSceneProps.SetKeyValue(kSceneKeyStartVisibility, false);
    mpScene->Open();
    Agent* const lamp = info->mpAgent;
    EXPECT_TRUE(lamp->IsHidden());
    EXPECT_EQ(LampObject::sLive, 1);
    PropertySet* const agentSet = lamp->GetAgentProps().GetObject();
    EXPECT_EQ(agentSet->GetKeyCallbackCount(kAgentKeyRuntimeVisible), 1);

    Agent::ResetModules(lamp);
    EXPECT_EQ(LampObject::sLive, 1) << "the old module went, a new one came";
    EXPECT_EQ(agentSet->GetKeyCallbackCount(kAgentKeyRuntimeVisible), 1);
    agentSet->SetKeyValue(kAgentKeyRuntimeVisible, true);
    PropertySet::ProcessModifiedSets();
    EXPECT_FALSE(lamp->IsHidden());
    mpScene->Remove();
    EXPECT_EQ(LampObject::sLive, 0);
}

// Tearing an agent down keeps the agents attached to it where they are in the world: they move up to
// its parent, or become roots. So does an agent attached to a deeper node of it (a bone of its skeleton),
// whose node ends with the removed agent.
TEST_F(AgentLifeCycleTest, TeardownKeepsChildrenInTheWorld) {
    struct Case {
        const char* what;
        bool withGrandparent;
        bool onBone;
    };
    const Case cases[] = {{"the child moves up to the removed agent's parent", true, false},
                          {"the child of a root becomes a root", false, false},
                          {"an agent on a bone moves up to the removed agent's parent", true, true},
                          {"an agent on a bone of a root becomes a root", false, true}};
    for (const Case& c : cases) {
        mpScene->Open();
        Agent* const base = Create("base");
        Agent* const arm = Create("arm");
        Agent* const hand = Create("hand");
        base->GetNode()->SetLocalPosition(Vector3(0.0f, 5.0f, 0.0f));
        arm->GetNode()->SetLocalPosition(Vector3(10.0f, 0.0f, 0.0f));
        arm->GetNode()->SetLocalRotation(Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f));
        hand->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 1.0f));
        if (c.withGrandparent)
            arm->GetNode()->AttachTo(base->GetNode(), false);
        // A skeleton's nodes: a root under the agent's node, then a bone; both the arm's.
        Ptr<Node> root = Node::Create();
        Ptr<Node> bone = Node::Create();
        root->SetAgent(arm);
        bone->SetAgent(arm);
        root->AttachTo(arm->GetNode(), false);
        bone->SetLocalPosition(Vector3(0.0f, 0.0f, 3.0f));
        bone->AttachTo(root.get(), false);
        hand->GetNode()->AttachTo(c.onBone ? bone.get() : arm->GetNode(), false);
        const Transform before = hand->GetWorldTransform();

        mpScene->DestroyAgent(arm);
        Scene::UpdateAll();
        bone = nullptr; // the skeleton's nodes end with it
        root = nullptr;
        EXPECT_EQ(Agent::FindAgent(Symbol("arm")), nullptr) << c.what;
        EXPECT_EQ(hand->GetNode()->GetParent(), c.withGrandparent ? base->GetNode() : nullptr) << c.what;
        const Transform after = hand->GetWorldTransform();
        EXPECT_NEAR(after.mTrans.x, before.mTrans.x, 1e-5f) << c.what;
        EXPECT_NEAR(after.mTrans.y, before.mTrans.y, 1e-5f) << c.what;
        EXPECT_NEAR(after.mTrans.z, before.mTrans.z, 1e-5f) << c.what;
        EXPECT_NEAR(after.mRot.Dot(before.mRot), 1.0f, 1e-5f) << c.what;
        mpScene->Remove();
    }
}

// The agents attached to an agent that moves up stay attached to it: only the removed agent's own nodes
// end, so an agent hanging from another agent's node is no deeper node of the removed one.
TEST_F(AgentLifeCycleTest, TeardownLeavesAttachedAgentsTheirOwnChildren) {
    mpScene->Open();
    Agent* const base = Create("base");
    Agent* const arm = Create("arm");
    Agent* const hand = Create("hand");
    Agent* const ring = Create("ring");
    arm->GetNode()->AttachTo(base->GetNode(), false);
    hand->GetNode()->AttachTo(arm->GetNode(), false);
    ring->GetNode()->SetLocalPosition(Vector3(0.0f, 2.0f, 0.0f));
    ring->GetNode()->AttachTo(hand->GetNode(), false);

    mpScene->DestroyAgent(arm);
    Scene::UpdateAll();
    EXPECT_EQ(hand->GetNode()->GetParent(), base->GetNode());
    EXPECT_EQ(ring->GetNode()->GetParent(), hand->GetNode());
    EXPECT_EQ(ring->GetNode()->GetLocalTransform().mTrans, Vector3(0.0f, 2.0f, 0.0f));
    mpScene->Remove();
}

// Teardown tells the destroy hooks and the agent's own callbacks, deletes its modules and ends its
// script object, whose table then no longer names the agent.
TEST_F(AgentLifeCycleTest, TeardownEndsWhatRefersToTheAgent) {
    StartScripts("function OnSetupAgent(agent) held = agent end");
    ScriptManager::AddAgentSetupCallback(ScriptManager::RefGlobalFunction(String("OnSetupAgent")));
    static std::vector<std::string> sTold;
    sTold.clear();
    gSceneHooks.mAgentDestroyed.Add(
        [](Agent& agent) { sTold.push_back("hook " + agent.GetName().StdString()); });
    mpScene->Open();
    Agent* const lamp = Create("lamp", MakeSet("lamp_class.prop", {"module_light.prop"}));
    EXPECT_GT(lamp->GetScriptLockCount(), 0);
    const int32_t objects = ScriptObject::GetCount(ScriptObject::eList_Objects);
    EXPECT_EQ(LampObject::sLive, 1);
    Agent* doomed = lamp;
    Agent::Teardown(doomed);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(sTold, (std::vector<std::string>{"hook lamp"}));
    EXPECT_EQ(LampObject::sLive, 0);
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Objects), objects - 1);
    // The record stays; the scene's teardown passes over its missing agent.
    mpScene->FindAgentInfo(Symbol("lamp"))->mpAgent = nullptr;
}

// The agent set of a torn-down agent is emptied and made purgeable; unless it was used in this frame it
// leaves the cache at once.
TEST_F(AgentLifeCycleTest, TeardownLetsTheAgentSetGo) {
    struct Case {
        const char* what;
        int framesBefore;
        bool leavesCache;
    };
    const Case cases[] = {{"used in this frame: stays for the unload pass", 0, false},
                          {"unused since: leaves the cache", 1, true}};
    mpScene->Open();
    for (const Case& c : cases) {
        Agent* agent = Create("lamp", Handle<PropertySet>(), true);
        const String name = agent->GetAgentProps().GetObjectName();
        for (int i = 0; i < c.framesBefore; ++i)
            AdvanceFrameCounter();
        mpScene->DestroyAgent(agent);
        Scene::UpdateAll();
        HandleObjectInfo* const record = mCache.FindObject(name);
        EXPECT_EQ(record == mCache.GetNullObject(), c.leavesCache) << c.what;
        if (!c.leavesCache) {
            EXPECT_FALSE(record->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable)) << c.what;
            EXPECT_EQ(static_cast<PropertySet*>(record->mpObject)->GetNumKeys(false), 0) << c.what;
        }
    }
}

// The renderer's post-effect module is an agent module: an agent that carries its set gets one object,
// also when its modules are set up again, and the object goes with the agent.
TEST_F(AgentLifeCycleTest, PostEffectModule) {
    mpScene->Open();
    const int32_t before = AfterEffect::GetCount();
    Agent* const statue = Create("statue", MakeSet("statue_class.prop", {"module_after_effect.prop"}), true);
    Agent* const plain = Create("plain", Handle<PropertySet>(), true);
    ASSERT_NE(AfterEffect::FindForAgent(statue), nullptr);
    EXPECT_EQ(AfterEffect::FindForAgent(plain), nullptr);
    Agent::ResetModules(statue);
    EXPECT_EQ(AfterEffect::GetCount(), before + 1);
    mpScene->DestroyAgent(statue);
    Scene::UpdateAll();
    EXPECT_EQ(AfterEffect::GetCount(), before);
}

// The "Agent" description: script objects lock their agent, and its object name carries its name.
TEST_F(AgentLifeCycleTest, AgentTypeDescription) {
    MetaClassDescription* const type = GetMetaClassDescription<Agent>();
    EXPECT_EQ(type->GetTypeName(), String("Agent"));
    EXPECT_EQ(type->New(), nullptr);
    mpScene->Open();
    Agent* const door = Create("door");
    String name;
    EXPECT_EQ(RunMetaOperation(door, type, nullptr, eMetaOp_GetObjectName, &name), eMetaOp_Succeed);
    EXPECT_EQ(name, String("Agent: door"));
    const int32_t locks = door->GetScriptLockCount();
    RunMetaOperation(door, type, nullptr, eMetaOp_ScriptLock, nullptr);
    EXPECT_EQ(door->GetScriptLockCount(), locks + 1);
    RunMetaOperation(door, type, nullptr, eMetaOp_ScriptUnlock, nullptr);
    EXPECT_EQ(door->GetScriptLockCount(), locks);
}

// The agent-hidden hooks hear of every change of the hidden flag, and of nothing else.
TEST_F(AgentLifeCycleTest, HiddenHooks) {
    static std::vector<std::string> sHeard;
    sHeard.clear();
    gSceneHooks.mAgentHidden.Add([](Agent& agent, bool hidden) {
        sHeard.push_back(agent.GetName().StdString() + (hidden ? " hidden" : " shown"));
    });
    mpScene->Open();
    Agent* const lamp = Create("lamp");
    lamp->SetVisible(true);
    lamp->SetHidden(true);
    lamp->SetHidden(true);
    lamp->SetVisible(true);
    EXPECT_EQ(sHeard, (std::vector<std::string>{"lamp hidden", "lamp shown"}));
}

} // namespace
} // namespace cvtest

namespace cvtest {
namespace {

// A set-up that, when it reaches the agent named sTrigger, deletes the agent named sVictim through its
// scene (as "SceneDeleteAgent" from a set-up script does); every other agent gets a LampObject.
struct DeletingSetup {
    static inline const char* sTrigger = "";
    static inline const char* sVictim = "";
    static void Run(Agent& agent, const Handle<PropertySet>&) {
        if (agent.GetName() == String(sTrigger)) {
            agent.GetScene()->DeleteAgent(Symbol(sVictim));
            return;
        }
        SceneTest::Log().push_back("module " + agent.GetName().StdString());
        agent.GetNode()->GetObjData<LampObject>(Symbol(), true);
    }
};

// An agent deleted while pending agents are set up (itself, or one set up earlier in the same call)
// leaves the walk whole: the others are still set up and nothing refers to the deleted one.
TEST_F(AgentLifeCycleTest, AgentDeletedDuringItsOwnSetup) {
    struct Case {
        const char* what;
        const char* trigger;
        const char* victim;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"the agent being set up deletes itself", "a", "a", {"module b", "module c"}},
        {"a later agent deletes one already set up", "c", "a", {"module a", "module b"}},
        {"an agent deletes one still waiting", "a", "c", {"module b"}},
    };
    AgentModules::SetSetup(AgentModules::eSetup_Light, &DeletingSetup::Run);
    for (const Case& c : cases) {
        DeletingSetup::sTrigger = c.trigger;
        DeletingSetup::sVictim = c.victim;
        Scene* const scene = MakeScene(std::string("deleting_") + c.trigger + c.victim + ".scene");
        for (const char* name : {"a", "b", "c"})
            ASSERT_NE(scene->CreateAgent(String(name), Handle<PropertySet>(), Vector3(), Quaternion(), true),
                      nullptr);
        TakeLog();
        scene->Open();
        EXPECT_EQ(TakeLog(), c.log) << c.what;
        EXPECT_TRUE(Agent::GetPendingAgents().IsEmpty()) << c.what;
        EXPECT_EQ(Agent::FindAgent(Symbol(c.victim)), nullptr) << c.what;
        scene->Remove();
    }
}

} // namespace
} // namespace cvtest

namespace cvtest {
namespace {

// An agent made in an open scene whose own set-up deletes it: the scene answers no agent, and its record
// is gone with it.
TEST_F(AgentLifeCycleTest, AgentMadeInAnOpenSceneDeletedByItsSetup) {
    AgentModules::SetSetup(AgentModules::eSetup_Light, &DeletingSetup::Run);
    DeletingSetup::sTrigger = "doomed";
    DeletingSetup::sVictim = "doomed";
    mpScene->Open();
    TakeLog();
    EXPECT_EQ(Create("doomed", Handle<PropertySet>(), true), nullptr);
    EXPECT_EQ(mpScene->FindAgentInfo(Symbol("doomed")), nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    Agent* const kept = Create("kept", Handle<PropertySet>(), true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"module kept"}));
}

} // namespace
} // namespace cvtest

namespace cvtest {
namespace {

// The agent whose modules were set up last, and the script function "DeleteSetUpAgent()" that deletes
// it through its scene, as a set-up script calling "SceneDeleteAgent" does.
struct SetUpAgent {
    static inline Agent* sLast = nullptr;
    static void Record(Agent& agent, const Handle<PropertySet>&) {
        sLast = &agent;
        SceneTest::Log().push_back("module " + agent.GetName().StdString());
    }
    static int LuaDelete(lua_State*) {
        if (sLast)
            sLast->GetScene()->DeleteAgent(sLast->GetNameSymbol());
        sLast = nullptr;
        return 0;
    }
};

// A set-up script that deletes its agent ends that agent's set-up: the later callbacks are not called
// for it, the next agent is set up in full, and the scene answers no agent for the deleted one.
TEST_F(AgentLifeCycleTest, SetupScriptDeletingItsAgent) {
    AgentModules::SetSetup(AgentModules::eSetup_Light, &SetUpAgent::Record);
    StartScripts("function OnSetupAgent(agent) Log('first') if deleting then DeleteSetUpAgent() end end");
    lua_register(ScriptManager::GetState(), "DeleteSetUpAgent", &SetUpAgent::LuaDelete);
    ScriptManager::AddAgentSetupCallback(ScriptManager::RefGlobalFunction(String("OnSetupAgent")));
    ScriptManager::AddAgentSetupCallback(ScriptManager::RefGlobalFunction(String("OnSetupAgent")));
    mpScene->Open();
    TakeLog();
    ScriptManager::RunString(String("deleting = true"));
    EXPECT_EQ(Create("doomed", Handle<PropertySet>(), true), nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"module doomed", "first"}));
    EXPECT_EQ(mpScene->FindAgentInfo(Symbol("doomed")), nullptr);
    ScriptManager::RunString(String("deleting = false"));
    EXPECT_NE(Create("kept", Handle<PropertySet>(), true), nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"module kept", "first", "first"}));
}

} // namespace
} // namespace cvtest

namespace cvtest {
namespace {

// Hiding the agent named "doomed" deletes it through its scene, as a chore that a hidden agent's walk
// animator ends may do.
void DeleteDoomedWhenHidden(Agent& agent, bool hidden) {
    if (hidden && agent.GetName() == String("doomed"))
        agent.GetScene()->DeleteAgent(agent.GetNameSymbol());
}

// An agent deleted by its own visibility at the start of its set-up (it starts hidden) ends that
// set-up there: its modules never run for it, the scene answers no agent for it, and the agents beside
// it are set up in full, whether it waited for its scene to open or was made in an open one.
TEST_F(AgentLifeCycleTest, AgentDeletedByItsStartVisibility) {
    gSceneHooks.mAgentHidden.Add(&DeleteDoomedWhenHidden);
    for (const bool madeInOpenScene : {false, true}) {
        SCOPED_TRACE(madeInOpenScene);
        Scene* const scene = MakeScene(madeInOpenScene ? "open_doomed.scene" : "closed_doomed.scene");
        const Handle<PropertySet> lamp = MakeSet("lamp_class.prop", {"module_light.prop"});
        if (madeInOpenScene)
            scene->Open();
        TakeLog();
        for (const char* name : {"doomed", "kept"}) {
            Scene::AgentInfo* const info = scene->AddAgent(String(name), lamp);
            ASSERT_NE(info, nullptr);
            info->mAgentSceneProps.SetKeyValue(kSceneKeyStartVisibility, false);
            if (madeInOpenScene) {
                Agent* const made = scene->CreateAgent(String(name), lamp, Vector3(), Quaternion(), false);
                EXPECT_EQ(made == nullptr, std::string(name) == "doomed");
            }
        }
        if (!madeInOpenScene)
            scene->Open();
        EXPECT_EQ(TakeLog(), (std::vector<std::string>{"module kept"}));
        EXPECT_EQ(scene->FindAgentInfo(Symbol("doomed")), nullptr);
        EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
        Agent* const kept = Agent::FindAgent(Symbol("kept"));
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(kept->IsHidden());
        EXPECT_TRUE(Agent::GetPendingAgents().IsEmpty());
        scene->Remove();
    }
}

} // namespace
} // namespace cvtest

namespace cvtest {
namespace {

// Showing the attached agents goes on past one that its showing deletes: the ones after it are shown,
// with their run-time visibility, and nothing of the deleted one is read.
TEST_F(AgentLifeCycleTest, ShowingAttachedAgentsPastOneItDeletes) {
    gSceneHooks.mAgentHidden.Add(&DeleteDoomedWhenShown);
    mpScene->Open();
    Agent* const hero = Create("hero", Handle<PropertySet>(), true);
    Agent* const doomed = Create("doomed", Handle<PropertySet>(), true);
    Agent* const hat = Create("hat", Handle<PropertySet>(), true);
    ASSERT_TRUE(hero && doomed && hat);
    doomed->GetNode()->AttachTo(hero->GetNode(), false);
    hat->GetNode()->AttachTo(hero->GetNode(), false);
    hero->SetChildrenHidden(true);
    ASSERT_TRUE(hat->IsHidden());

    hero->SetChildrenHidden(false);
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    EXPECT_FALSE(hat->IsHidden());
    bool visible = false;
    EXPECT_TRUE(hat->GetRuntimeProps().GetObject()->GetKeyValue(kAgentKeyRuntimeVisible, visible, true));
    EXPECT_TRUE(visible);
}

} // namespace
} // namespace cvtest
