// Opening and closing one scene: the cache entry held while open, the light groups, agents instantiated
// from their records and torn down with them, run-time keys kept across a reopening, transient records,
// queued agent destruction, and the scene's type description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "scene/AgentKeys.h"
#include "scene/SceneLightGroup.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

using SceneLifecycleTest = SceneTest;

Agent* AgentOf(Scene& scene, const char* name) {
    Scene::AgentInfo* const info = scene.FindAgentInfo(Symbol(name));
    return info ? info->mpAgent : nullptr;
}

// An open scene holds its own cache entry (one handle, one lock) and has the light group "default";
// opening it again changes nothing but a console line; removing it gives everything back.
TEST_F(SceneLifecycleTest, OpenHoldsTheEntryAndRemoveGivesItBack) {
    Scene* const scene = MakeScene("a.scene");
    HandleObjectInfo* const entry = scene->GetCacheEntry();
    ASSERT_NE(entry, nullptr);
    const int32_t handles = entry->mHandleCount;
    const int32_t locks = entry->mLockCount;
    scene->Open();
    EXPECT_TRUE(scene->IsOpen());
    EXPECT_EQ(entry->mHandleCount, handles + 1);
    EXPECT_EQ(entry->mLockCount, locks + 1);
    ASSERT_NE(scene->GetLightGroup(Symbol("default"), false), nullptr);
    TakeLines();
    scene->Open();
    EXPECT_EQ(TakeReports("Scene").size(), 1u);
    EXPECT_EQ(entry->mLockCount, locks + 1);
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"a.scene"}));

    scene->Remove();
    EXPECT_FALSE(scene->IsOpen());
    EXPECT_TRUE(scene->IsClosing());
    EXPECT_EQ(entry->mHandleCount, handles);
    EXPECT_EQ(entry->mLockCount, locks);
    EXPECT_EQ(scene->GetLightGroups().GetCount(), 0);
    EXPECT_TRUE(OpenSceneNames().empty());
}

// Removing a scene that was never opened still tears down its light groups and its queued agents, but
// touches no cache count.
TEST_F(SceneLifecycleTest, RemovingAClosedSceneTouchesNoCounts) {
    Scene* const scene = MakeScene("a.scene");
    HandleObjectInfo* const entry = scene->GetCacheEntry();
    const int32_t handles = entry->mHandleCount;
    scene->CreateLightGroup(Symbol("spots"));
    Agent* const agent =
        scene->CreateAgent(String("ghost"), Handle<PropertySet>(), Vector3(), Quaternion(), false);
    ASSERT_NE(agent, nullptr);
    scene->DestroyAgent(agent);
    scene->Remove();
    EXPECT_EQ(entry->mHandleCount, handles);
    EXPECT_EQ(scene->GetLightGroups().GetCount(), 0);
    EXPECT_EQ(Agent::FindAgent(Symbol("ghost")), nullptr);
    EXPECT_EQ(scene->FindAgentInfo(Symbol("ghost")), nullptr);
}

// Groups are found by name front to back, made on request and appended; deleting a missing name does
// nothing.
TEST_F(SceneLifecycleTest, LightGroupList) {
    Scene* const scene = MakeScene("a.scene");
    EXPECT_EQ(scene->GetLightGroup(Symbol("warm"), false), nullptr);
    SceneLightGroup* const warm = scene->GetLightGroup(Symbol("warm"), true);
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(warm->GetName(), Symbol("warm"));
    EXPECT_EQ(warm->GetScene(), scene);
    EXPECT_EQ(scene->GetLightGroup(Symbol("WARM"), true), warm);
    SceneLightGroup* const cold = scene->CreateLightGroup(Symbol("cold"));
    EXPECT_EQ(scene->GetLightGroups().GetHead(), warm);
    EXPECT_EQ(scene->GetLightGroups().GetTail(), cold);
    scene->DeleteLightGroup(Symbol("missing"));
    EXPECT_EQ(scene->GetLightGroups().GetCount(), 2);
    scene->DeleteLightGroup(Symbol("warm"));
    EXPECT_EQ(scene->GetLightGroups().GetHead(), cold);
    EXPECT_EQ(scene->GetLightGroup(Symbol("warm"), false), nullptr);
}

// A run-time change of an agent survives closing and reopening the scene in its runtime set; a scene
// that is left out of save games, and an agent that only holds its start visibility, start afresh.
TEST_F(SceneLifecycleTest, RunTimeKeysAcrossReopening) {
    struct Case {
        const char* what;
        bool excludeFromSaveGames;
        bool writeMood;
        bool hide;
        bool runtimeSetKept;
        const char* mood;
        bool hidden;
    };
    const Case cases[] = {
        {"a key written at run time comes back", false, true, false, true, "angry", false},
        {"the scene excludes save games: a fresh set", true, true, false, false, "calm", false},
        {"hidden at run time: the set stays with its visibility", false, false, true, true, "calm", true},
        {"only the start visibility: the set is let go", false, false, false, false, "calm", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        Scene* const scene = MakeScene("case" + std::to_string(index++) + ".scene");
        if (c.excludeFromSaveGames)
            scene->GetSceneFlags() |= Scene::eSceneFlag_ExcludeFromSaveGames;
        const Handle<PropertySet> base = MakeSet("guard_class.prop");
        base.GetObject()->SetKeyValue(Symbol("Mood"), String("calm"));
        scene->AddAgent(String("guard"), base);
        scene->Open();
        Agent* const guard = AgentOf(*scene, "guard");
        ASSERT_NE(guard, nullptr) << c.what;
        EXPECT_EQ(KeyText(*guard, "Mood"), "calm") << c.what;
        PropertySet* const agentSet = guard->GetAgentProps().GetObject();
        if (c.writeMood)
            agentSet->SetKeyValue(Symbol("Mood"), String("angry"));
        if (c.hide)
            agentSet->SetKeyValue(kAgentKeyRuntimeVisible, false);
        PropertySet::ProcessModifiedSets();
        EXPECT_EQ(guard->IsHidden(), c.hide) << c.what;
        // Writes through the agent set land in the runtime set; the scene's own settings stay.
        EXPECT_FALSE(agentSet->ExistKey(Symbol("Mood"), false)) << c.what;

        scene->Remove();
        EXPECT_EQ(Agent::FindAgent(Symbol("guard")), nullptr) << c.what;
        Scene::AgentInfo* const info = scene->FindAgentInfo(Symbol("guard"));
        ASSERT_NE(info, nullptr) << c.what;
        EXPECT_EQ(!info->mhRuntimeProps.IsEmpty(), c.runtimeSetKept) << c.what;

        scene->Open();
        Agent* const again = AgentOf(*scene, "guard");
        ASSERT_NE(again, nullptr) << c.what;
        EXPECT_EQ(KeyText(*again, "Mood"), c.mood) << c.what;
        EXPECT_EQ(again->IsHidden(), c.hidden) << c.what;
        scene->Remove();
    }
}

// A record made at run time ("Scene: Transient") lives only while the scene stays open; the others stay
// for the next opening, without their agents.
TEST_F(SceneLifecycleTest, TransientRecordsEndWithTheOpening) {
    Scene* const scene = MakeScene("a.scene");
    scene->AddAgent(String("guard"), Handle<PropertySet>());
    scene->Open();
    Agent* const ghost = scene->CreateAgent(String("ghost"), Handle<PropertySet>(), Vector3(1.0f, 2.0f, 3.0f),
                                            Quaternion(), true);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetNode()->GetLocalTransform().mTrans, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(scene->GetAgentList().GetCount(), 2);
    scene->Remove();
    EXPECT_EQ(scene->FindAgentInfo(Symbol("ghost")), nullptr);
    ASSERT_NE(scene->FindAgentInfo(Symbol("guard")), nullptr);
    EXPECT_EQ(scene->FindAgentInfo(Symbol("guard"))->mpAgent, nullptr);
    EXPECT_EQ(scene->GetAgentList().GetCount(), 1);
    scene->Open();
    EXPECT_EQ(Agent::FindAgent(Symbol("ghost")), nullptr);
    EXPECT_NE(Agent::FindAgent(Symbol("guard")), nullptr);
}

// A second request to create an agent of an existing name reports it and gives the existing agent; a
// request in a scene that is not open makes the agent all the same, with a report.
TEST_F(SceneLifecycleTest, CreateAgentReports) {
    Scene* const scene = MakeScene("a.scene");
    TakeLines();
    Agent* const first =
        scene->CreateAgent(String("guard"), Handle<PropertySet>(), Vector3(), Quaternion(), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TakeReports("Scene").size(), 1u) << "the scene is not open";
    scene->Open();
    TakeLines();
    EXPECT_EQ(scene->CreateAgent(String("Guard"), Handle<PropertySet>(), Vector3(), Quaternion(), false),
              first);
    EXPECT_EQ(TakeReports("Scene").size(), 1u) << "the agent exists";
}

// Destruction waits for the next scene step and happens once, however often it was asked for; the
// record goes for good. While the scene closes, requests are refused.
TEST_F(SceneLifecycleTest, DestroyAgentIsQueued) {
    Scene* const scene = MakeScene("a.scene");
    scene->AddAgent(String("lamp"), Handle<PropertySet>());
    scene->AddAgent(String("door"), Handle<PropertySet>());
    scene->Open();
    Agent* const lamp = AgentOf(*scene, "lamp");
    scene->DestroyAgent(lamp);
    scene->DestroyAgent(lamp);
    EXPECT_EQ(scene->GetPendingAgentDestroys().GetSize(), 1);
    EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), lamp) << "alive until the scene step";
    Scene::UpdateAll();
    EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), nullptr);
    EXPECT_EQ(scene->FindAgentInfo(Symbol("lamp")), nullptr);
    EXPECT_TRUE(scene->GetPendingAgentDestroys().IsEmpty());
    scene->Remove();
    scene->Open();
    EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), nullptr);

    static Scene* sClosing = nullptr;
    sClosing = scene;
    gSceneHooks.mAgentDestroyed.Add([](Agent&) {
        if (Agent* const door = Agent::FindAgent(Symbol("door")))
            sClosing->DestroyAgent(door);
    });
    TakeLines();
    scene->Remove();
    EXPECT_FALSE(TakeReports("Scene").empty());
    EXPECT_TRUE(scene->GetPendingAgentDestroys().IsEmpty());
    sClosing = nullptr;
}

// An agent whose destroy callback destroys it again is not queued a second time: the queue would reach it
// after it is gone, and would tear down in its place whatever agent was made in its memory meanwhile (here
// the one the next destroy callback makes). Each agent goes once; the new one stays.
TEST_F(SceneLifecycleTest, DestroyFromItsOwnDestroyCallbackIsNotQueuedAgain) {
    Scene* const scene = MakeScene("a.scene");
    scene->AddAgent(String("lamp"), Handle<PropertySet>());
    scene->AddAgent(String("door"), Handle<PropertySet>());
    scene->Open();
    static Scene* sScene = nullptr;
    static std::vector<std::string> sHeard;
    sScene = scene;
    sHeard.clear();
    gSceneHooks.mAgentDestroyed.Add([](Agent& agent) {
        sHeard.push_back(agent.GetName().c_str());
        if (agent.GetName() == String("lamp")) {
            sScene->DestroyAgent(&agent);
            sHeard.push_back(sScene->GetPendingAgentDestroys().Find(&agent) >= 0 ? "queued again"
                                                                                 : "not queued");
        } else if (agent.GetName() == String("door")) {
            sScene->CreateAgent(String("ghost"), Handle<PropertySet>(), Vector3(), Quaternion(), false);
        }
    });
    scene->DestroyAgent(AgentOf(*scene, "lamp"));
    scene->DestroyAgent(AgentOf(*scene, "door"));
    Scene::UpdateAll();
    EXPECT_EQ(sHeard, (std::vector<std::string>{"lamp", "not queued", "door"}));
    EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol("door")), nullptr);
    Agent* const ghost = Agent::FindAgent(Symbol("ghost"));
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(AgentOf(*scene, "ghost"), ghost);
    EXPECT_TRUE(scene->GetPendingAgentDestroys().IsEmpty());

    // Destroyed at once while queued, the agent leaves the queue too.
    scene->DestroyAgent(ghost);
    scene->DeleteAgent(Symbol("ghost"));
    EXPECT_EQ(scene->GetPendingAgentDestroys().GetSize(), 1);
    EXPECT_EQ(scene->GetPendingAgentDestroys()[0], nullptr);
    Scene::UpdateAll();
    EXPECT_EQ(Agent::FindAgent(Symbol("ghost")), nullptr);
    sScene = nullptr;
}

// A destroy callback run by the removal that asks for an agent of a record the removal has passed
// already (here the door's callback asks for the lamp) is refused whole: the agent would be set up in
// the closing scene and stay alive once it is closed. The lamp's record keeps its keys, and the next
// opening makes the lamp as before.
TEST_F(SceneLifecycleTest, NoAgentIsMadeWhileTheSceneCloses) {
    Scene* const scene = MakeScene("a.scene");
    scene->AddAgent(String("lamp"), Handle<PropertySet>());
    scene->AddAgent(String("door"), Handle<PropertySet>());
    scene->Open();
    static Scene* sScene = nullptr;
    static Agent* sMade = nullptr;
    sScene = scene;
    sMade = reinterpret_cast<Agent*>(1);
    constexpr SceneHookList<Agent&>::Hook kAskForTheLamp = [](Agent& agent) {
        if (agent.GetName() == String("door"))
            sMade = sScene->CreateAgent(String("lamp"), Handle<PropertySet>(), Vector3(4.0f, 0.0f, 0.0f),
                                        Quaternion(), true);
    };
    gSceneHooks.mAgentDestroyed.Add(kAskForTheLamp);
    TakeLines();
    scene->Remove();
    EXPECT_EQ(sMade, nullptr);
    EXPECT_EQ(TakeReports("Scene").size(), 1u);
    EXPECT_FALSE(scene->IsOpen());
    EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), nullptr);
    ASSERT_NE(scene->FindAgentInfo(Symbol("lamp")), nullptr);
    EXPECT_EQ(AgentOf(*scene, "lamp"), nullptr);
    EXPECT_FALSE(scene->FindAgentInfo(Symbol("lamp"))->IsTransient());
    Vector3 start(9.0f, 9.0f, 9.0f);
    scene->FindAgentInfo(Symbol("lamp"))->mAgentSceneProps.GetKeyValue(kSceneKeyStartPosition, start, true);
    EXPECT_EQ(start, Vector3());
    sScene = nullptr;
    sMade = nullptr;
    gSceneHooks.mAgentDestroyed.Remove(kAskForTheLamp);

    scene->Open();
    ASSERT_NE(AgentOf(*scene, "lamp"), nullptr);
    EXPECT_EQ(AgentOf(*scene, "lamp"), Agent::FindAgent(Symbol("lamp")));
    scene->Remove();
}

// An agent starts at its record's start position and rotation.
TEST_F(SceneLifecycleTest, StartTransformFromTheRecord) {
    Scene* const scene = MakeScene("a.scene");
    const Quaternion turned(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    scene->FindOrAddAgentInfo(String("crate"), Handle<PropertySet>(), Vector3(4.0f, 0.0f, -2.0f), turned,
                              false);
    scene->Open();
    Agent* const crate = AgentOf(*scene, "crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetWorldPosition(), Vector3(4.0f, 0.0f, -2.0f));
    EXPECT_EQ(crate->GetWorldRotation(), turned);
}

// A namesake in another scene has an agent set of its own: making the second does not empty the first.
TEST_F(SceneLifecycleTest, NamesakesInTwoScenesKeepTheirAgentSets) {
    Scene* const one = MakeScene("one.scene");
    Scene* const two = MakeScene("two.scene");
    one->AddAgent(String("guard"), Handle<PropertySet>());
    two->AddAgent(String("guard"), Handle<PropertySet>());
    one->Open();
    Agent* const first = AgentOf(*one, "guard");
    first->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), String("angry"));
    two->Open();
    Agent* const second = AgentOf(*two, "guard");
    EXPECT_NE(first->GetAgentProps().GetHandleObjectInfo(), second->GetAgentProps().GetHandleObjectInfo());
    EXPECT_EQ(first->GetAgentProps().GetObjectName(), String("\"guard:one.scene\" agent properties"));
    EXPECT_EQ(KeyText(*first, "Mood"), "angry");
    EXPECT_EQ(KeyText(*second, "Mood"), "<none>");
    EXPECT_EQ(first->GetTransientProps().GetObjectName(), String("\"guard:one.scene\" transient Properties"));
}

// The agent named like its scene carries the scene's visibility.
TEST_F(SceneLifecycleTest, HidingTheSceneAgentHidesTheScene) {
    Scene* const scene = MakeScene("a.scene");
    scene->AddAgent(String("a.scene"), Handle<PropertySet>());
    scene->Open();
    Agent* const sceneAgent = scene->GetSceneAgent();
    ASSERT_NE(sceneAgent, nullptr);
    sceneAgent->SetHidden(true);
    EXPECT_TRUE(scene->IsHidden());
    sceneAgent->SetHidden(false);
    EXPECT_FALSE(scene->IsHidden());
}

// A new time scale is told to the time-scale hooks once; the same scale again tells nothing.
TEST_F(SceneLifecycleTest, TimeScaleChangesAreTold) {
    static int sTold = 0;
    sTold = 0;
    gSceneHooks.mTimeScaleChanged.Add([](Scene&) { ++sTold; });
    Scene* const scene = MakeScene("a.scene");
    EXPECT_EQ(scene->GetTimeScale(), 1.0f);
    scene->SetTimeScale(1.0f);
    EXPECT_EQ(sTold, 0);
    scene->SetTimeScale(0.5f);
    scene->SetTimeScale(0.5f);
    EXPECT_EQ(sTold, 1);
    EXPECT_EQ(scene->GetTimeScale(), 0.5f);
}

// The scene's description: a resource of extension "scene" named "Scene: " and its name, one unit long,
// whose copy is an empty scene.
TEST_F(SceneLifecycleTest, TypeDescription) {
    MetaClassDescription* const type = GetMetaClassDescription<Scene>();
    EXPECT_EQ(type->GetTypeName(), String("Scene"));
    Scene* const scene = MakeScene("a.scene");
    String name;
    EXPECT_EQ(RunMetaOperation(scene, type, nullptr, eMetaOp_GetObjectName, &name), eMetaOp_Succeed);
    EXPECT_EQ(name, String("Scene: a.scene"));
    const String renamed("street.scene");
    RunMetaOperation(scene, type, nullptr, eMetaOp_SetObjectName, const_cast<String*>(&renamed));
    EXPECT_EQ(scene->GetName(), renamed);
    float length = 0.0f;
    EXPECT_EQ(RunMetaOperation(scene, type, nullptr, eMetaOp_GetLength, &length), eMetaOp_Succeed);
    EXPECT_EQ(length, 1.0f);
    scene->AddAgent(String("guard"), Handle<PropertySet>());
    alignas(Scene) unsigned char storage[sizeof(Scene)];
    type->CopyConstruct(storage, scene);
    Scene* const copy = reinterpret_cast<Scene*>(storage);
    EXPECT_EQ(copy->GetAgentList().GetCount(), 0);
    EXPECT_TRUE(copy->GetName().empty());
    type->Destroy(copy);
}

} // namespace
} // namespace cvtest
