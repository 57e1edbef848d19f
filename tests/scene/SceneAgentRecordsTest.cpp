// A scene's agent records as scripts reach them: renaming with the sets and attachments, the list order,
// names, the sets of a record by name, the console listing and the copy of a record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Console.h"
#include "foundation/Quaternion.h"
#include "foundation/Set.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "scene/AgentKeys.h"
#include "tests/scene/SceneRecordNames.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

using SceneAgentRecordsTest = SceneTest;

Agent* Create(Scene& scene, const char* name) {
    return scene.CreateAgent(String(name), Handle<PropertySet>(), Vector3(), Quaternion(), false);
}

// A renamed agent keeps its record (found by the new name only), its runtime set moves to the name
// built with the new name, and an agent hanging from it names it as its attach agent.
TEST_F(SceneAgentRecordsTest, RenameKeepsRecordSetsAndAttachments) {
    Scene* const scene = MakeScene("street.scene");
    scene->Open();
    Agent* const guard = Create(*scene, "guard");
    Agent* const hat = Create(*scene, "hat");
    ASSERT_TRUE(guard && hat);
    hat->GetNode()->AttachTo(guard->GetNode(), false);
    guard->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), int32_t(3));

    scene->RenameAgent(guard, String("captain"));
    EXPECT_EQ(scene->FindAgentInfo(Symbol("guard")), nullptr);
    Scene::AgentInfo* const record = scene->FindAgentInfo(Symbol("captain"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mpAgent, guard);
    EXPECT_EQ(guard->GetName(), String("captain"));
    EXPECT_TRUE(record->mhRuntimeProps.GetObjectName().EqualsIgnoreCase(
        "\"captain:street.scene\" Runtime Properties"));
    int32_t mood = 0;
    EXPECT_TRUE(record->mhRuntimeProps.GetObject()->GetKeyValue(Symbol("Mood"), mood, false));
    EXPECT_EQ(mood, 3);
    EXPECT_TRUE(record->mAgentSceneProps.GetHandle().GetObjectName().EqualsIgnoreCase(
        "\"captain:street.scene\" Scene Properties"));

    PropertySet* const hatProps = scene->GetAgentSceneProps(String("hat")).GetObject();
    ASSERT_NE(hatProps, nullptr);
    String attachAgent;
    Symbol attachNode;
    EXPECT_TRUE(hatProps->GetKeyValue(kSceneKeyAttachAgent, attachAgent));
    EXPECT_TRUE(hatProps->GetKeyValue(kSceneKeyAttachNode, attachNode));
    EXPECT_EQ(attachAgent, String("captain"));
    EXPECT_EQ(attachNode, Symbol("captain"));
}

// Two live agents of one scene never share a name (their records would name the same sets, and a reopened
// scene would give both one set): a rename onto another live agent's name, in any case, is reported and
// changes nothing. The agent's own name in another case is no clash.
TEST_F(SceneAgentRecordsTest, RenameOntoALiveAgentsNameIsRefused) {
    Scene* const scene = MakeScene("street.scene");
    scene->Open();
    Agent* const guard = Create(*scene, "guard");
    Agent* const hat = Create(*scene, "hat");
    ASSERT_TRUE(guard && hat);
    hat->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), int32_t(5));
    const String hatRuntime = hat->GetRuntimeProps().GetObjectName();
    TakeReports("Scene");

    for (const char* name : {"guard", "GUARD"}) {
        scene->RenameAgent(hat, String(name));
        EXPECT_EQ(TakeReports("Scene").size(), 1u) << name;
        EXPECT_EQ(hat->GetName(), String("hat")) << name;
        EXPECT_EQ(Agent::FindAgent(Symbol("hat")), hat) << name;
        Scene::AgentInfo* const record = scene->FindAgentInfo(Symbol("hat"));
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->mpAgent, hat) << name;
        EXPECT_EQ(scene->FindAgentInfo(Symbol("guard"))->mpAgent, guard) << name;
        EXPECT_EQ(scene->GetAgentList().GetCount(), 2) << name;
        EXPECT_EQ(hat->GetRuntimeProps().GetObjectName(), hatRuntime) << name;
        int32_t mood = 0;
        EXPECT_TRUE(hat->GetAgentProps().GetObject()->GetKeyValue(Symbol("Mood"), mood)) << name;
        EXPECT_EQ(mood, 5) << name;
        EXPECT_FALSE(guard->GetAgentProps().GetObject()->GetKeyValue(Symbol("Mood"), mood, false)) << name;
    }

    // Each agent still moves its own record.
    scene->MoveAgentToBack(guard);
    EXPECT_EQ(scene->GetAgentList().GetTail()->mpAgent, guard);
    scene->MoveAgentToBack(hat);
    EXPECT_EQ(scene->GetAgentList().GetTail()->mpAgent, hat);

    scene->RenameAgent(hat, String("Hat"));
    EXPECT_TRUE(TakeReports("Scene").empty());
    EXPECT_EQ(hat->GetName(), String("Hat"));
    EXPECT_EQ(scene->FindAgentInfo(Symbol("hat"))->mpAgent, hat);
}

// A record that has no agent yet (added by "SceneAddAgent" to the open scene) names the same sets as a
// live agent would: a rename onto its name is refused too. Taken, the scene would hold two records of
// one name, which its next opening makes into two agents of that name sharing one runtime set.
TEST_F(SceneAgentRecordsTest, RenameOntoARecordWithoutAgentIsRefused) {
    Scene* const scene = MakeScene("street.scene");
    scene->Open();
    Agent* const hat = Create(*scene, "hat");
    ASSERT_NE(hat, nullptr);
    scene->AddAgent(String("guard"), Handle<PropertySet>());
    hat->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), int32_t(5));
    TakeReports("Scene");

    scene->RenameAgent(hat, String("Guard"));
    EXPECT_EQ(TakeReports("Scene").size(), 1u);
    EXPECT_EQ(hat->GetName(), String("hat"));
    EXPECT_EQ(RecordNames(*scene), (std::vector<std::string>{"hat", "guard"}));
    EXPECT_EQ(scene->FindAgentInfo(Symbol("guard"))->mpAgent, nullptr);

    // Reopened, each record makes its own agent with its own runtime set.
    scene->Remove();
    scene->Open();
    Agent* const newHat = Agent::FindAgent(Symbol("hat"));
    Agent* const guard = Agent::FindAgent(Symbol("guard"));
    ASSERT_TRUE(newHat && guard);
    EXPECT_NE(newHat->GetRuntimeProps().GetHandleObjectInfo(),
              guard->GetRuntimeProps().GetHandleObjectInfo());
    int32_t mood = 0;
    EXPECT_TRUE(newHat->GetAgentProps().GetObject()->GetKeyValue(Symbol("Mood"), mood));
    EXPECT_EQ(mood, 5);
    EXPECT_FALSE(guard->GetAgentProps().GetObject()->GetKeyValue(Symbol("Mood"), mood));
}

// A new agent of a renamed agent's old name gets an agent set of its own: the renamed agent keeps its
// set, which still reads its own values and writes them into its own runtime set.
TEST_F(SceneAgentRecordsTest, NewAgentOfARenamedAgentsOldNameHasItsOwnSet) {
    Scene* const scene = MakeScene("street.scene");
    scene->Open();
    Agent* const guard = Create(*scene, "guard");
    ASSERT_NE(guard, nullptr);
    guard->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), int32_t(3));
    scene->RenameAgent(guard, String("captain"));
    Agent* const newGuard = Create(*scene, "guard");
    ASSERT_NE(newGuard, nullptr);
    newGuard->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), int32_t(7));

    EXPECT_NE(guard->GetAgentProps().GetObject(), newGuard->GetAgentProps().GetObject());
    int32_t mood = 0;
    EXPECT_TRUE(guard->GetAgentProps().GetObject()->GetKeyValue(Symbol("Mood"), mood));
    EXPECT_EQ(mood, 3);
    EXPECT_TRUE(newGuard->GetAgentProps().GetObject()->GetKeyValue(Symbol("Mood"), mood));
    EXPECT_EQ(mood, 7);
}

// Renamed to the name of an agent that is gone, whose sets the cache still holds, the agent takes that
// name for its own sets; a new agent of its old name then gets sets of its own. Swapping agents this way
// (delete b, rename a to b, make a new a) keeps every agent's values.
TEST_F(SceneAgentRecordsTest, RenameOntoTheNameOfAGoneAgent) {
    Scene* const scene = MakeScene("street.scene");
    scene->Open();
    Agent* const first = Create(*scene, "a");
    ASSERT_NE(Create(*scene, "b"), nullptr);
    first->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), int32_t(3));
    scene->DeleteAgent(Symbol("b"));
    scene->RenameAgent(first, String("b"));
    Agent* const second = Create(*scene, "a");
    ASSERT_NE(second, nullptr);
    second->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), int32_t(7));

    EXPECT_NE(first->GetAgentProps().GetObject(), second->GetAgentProps().GetObject());
    EXPECT_NE(first->GetRuntimeProps().GetObject(), second->GetRuntimeProps().GetObject());
    EXPECT_TRUE(
        first->GetRuntimeProps().GetObjectName().EqualsIgnoreCase("\"b:street.scene\" Runtime Properties"));
    int32_t mood = 0;
    EXPECT_TRUE(first->GetAgentProps().GetObject()->GetKeyValue(Symbol("Mood"), mood));
    EXPECT_EQ(mood, 3);
    EXPECT_TRUE(second->GetAgentProps().GetObject()->GetKeyValue(Symbol("Mood"), mood));
    EXPECT_EQ(mood, 7);
}

// A set the gone agent left that something still holds (a script kept its handle) is not taken from its
// holder by the rename: the holder still reads its values, and the renamed agent keeps sets of its own.
TEST_F(SceneAgentRecordsTest, RenameOntoAGoneAgentsNameLeavesAHeldSetAlone) {
    Scene* const scene = MakeScene("street.scene");
    scene->Open();
    Agent* const first = Create(*scene, "a");
    Agent* const gone = Create(*scene, "b");
    ASSERT_TRUE(first && gone);
    first->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), int32_t(3));
    gone->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), int32_t(5));
    const Handle<PropertySet> kept = gone->GetRuntimeProps();
    scene->DeleteAgent(Symbol("b"));
    scene->RenameAgent(first, String("b"));

    PropertySet* const held = kept.GetObject();
    ASSERT_NE(held, nullptr);
    int32_t mood = 0;
    EXPECT_TRUE(held->GetKeyValue(Symbol("Mood"), mood, false));
    EXPECT_EQ(mood, 5);
    EXPECT_NE(first->GetRuntimeProps().GetObject(), held);
    EXPECT_TRUE(first->GetAgentProps().GetObject()->GetKeyValue(Symbol("Mood"), mood));
    EXPECT_EQ(mood, 3);
}

// Insert and the four moves change only the list order; a missing name or an end changes nothing.
TEST_F(SceneAgentRecordsTest, ListOrder) {
    Scene* const scene = MakeScene("street.scene");
    scene->Open();
    for (const char* name : {"a", "b", "c", "d"})
        Create(*scene, name);
    Agent* const c = scene->FindAgentInfo(Symbol("c"))->mpAgent;
    Agent* const a = scene->FindAgentInfo(Symbol("a"))->mpAgent;
    struct Step {
        const char* what;
        void (*run)(Scene&, Agent*, Agent*);
        std::vector<std::string> order;
    };
    const Step steps[] = {
        {"insert d before b",
         [](Scene& s, Agent*, Agent*) { s.InsertAgent(String("d"), String("b")); },
         {"a", "d", "b", "c"}},
        {"insert before a missing name",
         [](Scene& s, Agent*, Agent*) { s.InsertAgent(String("d"), String("zz")); },
         {"a", "d", "b", "c"}},
        {"insert before a name of other case",
         [](Scene& s, Agent*, Agent*) { s.InsertAgent(String("c"), String("A")); },
         {"a", "d", "b", "c"}},
        {"c to the front", [](Scene& s, Agent* c, Agent*) { s.MoveAgentToFront(c); }, {"c", "a", "d", "b"}},
        {"c forward at the front",
         [](Scene& s, Agent* c, Agent*) { s.MoveAgentForward(c); },
         {"c", "a", "d", "b"}},
        {"a backward", [](Scene& s, Agent*, Agent* a) { s.MoveAgentBackward(a); }, {"c", "d", "a", "b"}},
        {"a forward", [](Scene& s, Agent*, Agent* a) { s.MoveAgentForward(a); }, {"c", "a", "d", "b"}},
        {"c to the back", [](Scene& s, Agent* c, Agent*) { s.MoveAgentToBack(c); }, {"a", "d", "b", "c"}},
        {"c backward at the back",
         [](Scene& s, Agent* c, Agent*) { s.MoveAgentBackward(c); },
         {"a", "d", "b", "c"}},
    };
    for (const Step& step : steps) {
        step.run(*scene, c, a);
        EXPECT_EQ(RecordNames(*scene), step.order) << step.what;
    }
    EXPECT_EQ(scene->GetAgentList().GetCount(), 4);
}

// A destroy callback that moves the record of the agent going (a script's "AgentInsert" naming it)
// leaves it where it is: the record has left the list, and moved back into it, it stayed there after
// it was freed. Each move is asked of the door's record while the door is destroyed.
TEST_F(SceneAgentRecordsTest, TheRecordOfAnAgentGoingDoesNotMove) {
    using Move = void (*)(Scene&, Agent&);
    const struct {
        const char* what;
        Move move;
    } cases[] = {
        {"insert", [](Scene& s, Agent&) { s.InsertAgent(String("door"), String("lamp")); }},
        {"to the front", [](Scene& s, Agent& a) { s.MoveAgentToFront(&a); }},
        {"to the back", [](Scene& s, Agent& a) { s.MoveAgentToBack(&a); }},
        {"forward", [](Scene& s, Agent& a) { s.MoveAgentForward(&a); }},
        {"backward", [](Scene& s, Agent& a) { s.MoveAgentBackward(&a); }},
    };
    static Scene* sScene = nullptr;
    static Move sMove = nullptr;
    constexpr SceneHookList<Agent&>::Hook kMoveTheDoor = [](Agent& agent) {
        if (agent.GetName() == String("door"))
            sMove(*sScene, agent);
    };
    gSceneHooks.mAgentDestroyed.Add(kMoveTheDoor);
    for (const auto& c : cases) {
        Scene* const scene = MakeScene(std::string("street_") + c.what + ".scene");
        scene->Open();
        for (const char* name : {"lamp", "door", "well"})
            Create(*scene, name);
        sScene = scene;
        sMove = c.move;
        scene->DestroyAgent(scene->FindAgentInfo(Symbol("door"))->mpAgent);
        scene->ProcessPendingAgentDestroys();
        EXPECT_EQ(scene->GetAgentList().GetCount(), 2) << c.what;
        EXPECT_EQ(RecordNames(*scene), (std::vector<std::string>{"lamp", "well"})) << c.what;
        EXPECT_EQ(scene->FindAgentInfo(Symbol("door")), nullptr) << c.what;
        scene->Remove();
    }
    gSceneHooks.mAgentDestroyed.Remove(kMoveTheDoor);
    sScene = nullptr;
    sMove = nullptr;
}

// A destroy callback of a closing scene that moves a record the removal has not reached in front of
// the one it is on (here the well before the lamp while the lamp goes) no longer keeps that record's
// agent alive in the closed scene.
TEST_F(SceneAgentRecordsTest, ARecordMovedWhileTheSceneClosesLosesItsAgentToo) {
    Scene* const scene = MakeScene("street.scene");
    scene->Open();
    for (const char* name : {"lamp", "door", "well"})
        Create(*scene, name);
    static Scene* sScene = nullptr;
    sScene = scene;
    constexpr SceneHookList<Agent&>::Hook kWellFirst = [](Agent& agent) {
        if (agent.GetName() == String("lamp"))
            sScene->InsertAgent(String("well"), String("lamp"));
    };
    gSceneHooks.mAgentDestroyed.Add(kWellFirst);
    scene->Remove();
    gSceneHooks.mAgentDestroyed.Remove(kWellFirst);
    sScene = nullptr;
    EXPECT_EQ(RecordNames(*scene), (std::vector<std::string>{"well", "lamp", "door"}));
    for (const char* name : {"lamp", "door", "well"}) {
        EXPECT_EQ(scene->FindAgentInfo(Symbol(name))->mpAgent, nullptr) << name;
        EXPECT_EQ(Agent::FindAgent(Symbol(name)), nullptr) << name;
    }
}

// Names, the sets of a record by name (empty for a missing name), and the listing: a line per record,
// one more for a record without agent, one per inherited set.
TEST_F(SceneAgentRecordsTest, NamesSetsAndListing) {
    Scene* const scene = MakeScene("street.scene");
    scene->AddAgent(String("door"), MakeSet("class_door.prop", {"module_renderable.prop"}));
    Set<String> names;
    scene->GetAgentNames(names);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(scene->GetAgentSceneProps(String("none")).IsEmpty());
    EXPECT_TRUE(scene->GetAgentRuntimeProps(String("door")).IsEmpty()) << "no agent yet";
    const Handle<PropertySet> sceneProps = scene->GetAgentSceneProps(String("door"));
    EXPECT_EQ(sceneProps.GetObject(), &scene->FindAgentInfo(Symbol("door"))->mAgentSceneProps);

    TakeLines();
    scene->DumpAgents();
    const std::vector<std::string> lines = TakeReports("Scene");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("door"), std::string::npos);
    EXPECT_NE(lines[2].find("class_door.prop"), std::string::npos);
    EXPECT_NE(lines[3].find("module_renderable.prop"), std::string::npos);

    scene->Open();
    EXPECT_FALSE(scene->GetAgentRuntimeProps(String("door")).IsEmpty());
}

// A copy of a record, as the record's description makes it, holds the same name, keys and handles and
// is in no list or map.
TEST_F(SceneAgentRecordsTest, RecordCopy) {
    Scene* const scene = MakeScene("street.scene");
    Scene::AgentInfo* const source = scene->FindOrAddAgentInfo(
        String("door"), Handle<PropertySet>(), Vector3(0.0f, 2.0f, 0.0f), Quaternion(), false);
    MetaClassDescription* const type = GetMetaClassDescription<Scene::AgentInfo>();
    void* const copy = type->New();
    ASSERT_NE(copy, nullptr);
    type->Destroy(copy);
    type->CopyConstruct(copy, source);
    Scene::AgentInfo& made = *static_cast<Scene::AgentInfo*>(copy);
    EXPECT_EQ(made.mAgentName, String("door"));
    EXPECT_EQ(made.mAgentNameSymbol, Symbol("door"));
    Vector3 position;
    EXPECT_TRUE(made.mAgentSceneProps.GetKeyValue(kSceneKeyStartPosition, position, false));
    EXPECT_EQ(position, Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(Scene::AgentList::GetNext(&made), nullptr);
    EXPECT_EQ(scene->GetAgentList().GetCount(), 1);
    type->Delete(copy);
}

} // namespace
} // namespace cvtest
