// Referenced scenes: their agents appear in the referencing scene with keys inherited from the referenced
// records, the scenes stay locked while it is open, and the list can be edited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Console.h"
#include "foundation/Set.h"
#include "object/HandleObjectInfo.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

using SceneReferencesTest = SceneTest;

const Symbol kReferencedColour("Colour");
const Symbol kReferencedSize("Size");

Scene::AgentInfo* AddRecord(Scene& scene, const char* name) {
    return scene.AddAgent(String(name), Handle<PropertySet>());
}

std::string Value(PropertySet& set, const Symbol& key) {
    String value;
    return set.GetKeyValue(key, value, true) ? value.StdString() : "<none>";
}

int32_t Locks(const Scene& scene) {
    return scene.GetCacheEntry()->mLockCount;
}

std::vector<std::string> ReferenceNames(Scene& scene) {
    std::vector<std::string> names;
    for (const HandleLock<Scene>& held : scene.GetReferencedScenes())
        names.push_back(held.GetObject()->GetName().StdString());
    return names;
}

uint64_t Lines() {
    return ConsoleBase::Get().GetTotalLines();
}

// The second reference of a scene changes nothing: no second record, agent or lock.
TEST_F(SceneReferencesTest, AddingTheSameSceneTwiceChangesNothing) {
    Scene* const town = MakeScene("town.scene");
    AddRecord(*town, "door");
    Scene* const room = MakeScene("room.scene");
    room->Open();
    ASSERT_TRUE(room->AddReference(town->GetHandle()));
    const int32_t locks = Locks(*town);
    EXPECT_EQ(locks, 2) << "the reference's own lock and the open scene's";
    EXPECT_FALSE(room->AddReference(town->GetHandle()));
    EXPECT_EQ(Locks(*town), locks);
    EXPECT_EQ(room->GetReferencedScenes().GetSize(), 1);
    EXPECT_EQ(room->GetAgentList().GetCount(), 1);
    Agent* const door = Agent::FindAgent(Symbol("door"));
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->IsReferenced());
    EXPECT_EQ(door->GetScene(), room);
}

// A record of the same name in the referencing scene stays with its own keys, gains the origin and
// inherits what it does not set itself.
TEST_F(SceneReferencesTest, LocalKeysOverrideReferencedOnes) {
    Scene* const town = MakeScene("town.scene");
    PropertySet& townDoor = AddRecord(*town, "door")->mAgentSceneProps;
    townDoor.SetKeyValue(kReferencedColour, String("red"));
    townDoor.SetKeyValue(kReferencedSize, String("big"));
    Scene* const room = MakeScene("room.scene");
    Scene::AgentInfo* const roomDoor = AddRecord(*room, "door");
    roomDoor->mAgentSceneProps.SetKeyValue(kReferencedSize, String("small"));
    ASSERT_TRUE(room->AddReference(town->GetHandle()));
    room->Open();

    EXPECT_EQ(room->FindAgentInfo(Symbol("door")), roomDoor);
    EXPECT_EQ(room->GetAgentList().GetCount(), 1);
    EXPECT_EQ(roomDoor->GetLoadedOriginScene(), town);
    Agent* const door = roomDoor->mpAgent;
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(KeyText(*door, "Size"), "small");
    EXPECT_EQ(KeyText(*door, "Colour"), "red");

    room->Remove();
    EXPECT_EQ(Value(roomDoor->mAgentSceneProps, kReferencedColour), "<none>") << "unlinked at removal";
    EXPECT_EQ(roomDoor->GetLoadedOriginScene(), town) << "the record keeps its origin";
}

// Two open scenes reference the town, whose door takes its colour from the country it references
// itself. Closing one of them leaves the other's door with the colour: the town's link to the country
// is shared, and closing the room dropped it, so the hall's door lost every key the country gave it.
TEST_F(SceneReferencesTest, ClosingOneSceneLeavesAnotherItsInheritedKeys) {
    Scene* const country = MakeScene("country.scene");
    AddRecord(*country, "door")->mAgentSceneProps.SetKeyValue(kReferencedColour, String("red"));
    Scene* const town = MakeScene("town.scene");
    AddRecord(*town, "door");
    town->GetReferencedScenes().PushBack(HandleLock<Scene>(country->GetCacheEntry()));
    Scene* const room = MakeScene("room.scene");
    Scene* const hall = MakeScene("hall.scene");
    room->GetReferencedScenes().PushBack(HandleLock<Scene>(town->GetCacheEntry()));
    hall->GetReferencedScenes().PushBack(HandleLock<Scene>(town->GetCacheEntry()));
    room->Open();
    hall->Open();
    Agent* const hallDoor = hall->FindAgentInfo(Symbol("door"))->mpAgent;
    ASSERT_NE(hallDoor, nullptr);
    EXPECT_EQ(KeyText(*hallDoor, "Colour"), "red");
    Agent* const roomDoor = room->FindAgentInfo(Symbol("door"))->mpAgent;
    ASSERT_NE(roomDoor, nullptr);
    EXPECT_EQ(KeyText(*roomDoor, "Colour"), "red");
    room->Remove();
    EXPECT_EQ(KeyText(*hallDoor, "Colour"), "red");
    EXPECT_EQ(Value(room->FindAgentInfo(Symbol("door"))->mAgentSceneProps, kReferencedColour), "<none>")
        << "the closed room's own record is unlinked";
    room->Open();
    EXPECT_EQ(KeyText(*room->FindAgentInfo(Symbol("door"))->mpAgent, "Colour"), "red");
}

// A closed scene that takes a reference makes the agents at once; they finish their set-up when it opens.
TEST_F(SceneReferencesTest, AddReferenceOnAClosedSceneStillInstantiates) {
    Scene* const town = MakeScene("town.scene");
    AddRecord(*town, "lamp");
    Scene* const room = MakeScene("room.scene");
    ASSERT_TRUE(room->AddReference(town->GetHandle()));
    EXPECT_EQ(Locks(*town), 1) << "no open scene's lock";
    Agent* const lamp = Agent::FindAgent(Symbol("lamp"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetScene(), room);
    EXPECT_EQ(Agent::GetPendingAgents().GetHead(), lamp) << "waiting for its scene";
    room->Open();
    EXPECT_TRUE(Agent::GetPendingAgents().IsEmpty());
    EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), lamp);
}

// A reference added while the scene closes (a destroy callback of its agents asking) keeps its records
// but makes no agents: the removal has passed the room's own "door", which the town also holds, and an
// agent made for it would stay alive in the closed room. Nor does the closing room lock the town: its
// locks were given back already, and one taken then stayed while the room was closed. The next opening
// makes the agents and takes the lock.
TEST_F(SceneReferencesTest, AReferenceAddedWhileTheSceneClosesWaitsForTheNextOpening) {
    Scene* const town = MakeScene("town.scene");
    AddRecord(*town, "door");
    AddRecord(*town, "well");
    Scene* const room = MakeScene("room.scene");
    AddRecord(*room, "door");
    AddRecord(*room, "chest");
    room->Open();
    static Scene* sRoom = nullptr;
    static Scene* sTown = nullptr;
    sRoom = room;
    sTown = town;
    constexpr SceneHookList<Agent&>::Hook kReferTheTown = [](Agent& agent) {
        if (agent.GetName() == String("chest"))
            sRoom->AddReference(sTown->GetHandle());
    };
    gSceneHooks.mAgentDestroyed.Add(kReferTheTown);
    room->Remove();
    gSceneHooks.mAgentDestroyed.Remove(kReferTheTown);
    sRoom = nullptr;
    sTown = nullptr;
    EXPECT_EQ(ReferenceNames(*room), std::vector<std::string>{"town.scene"});
    EXPECT_EQ(Locks(*town), 1) << "the reference's own lock, not the closed room's";
    EXPECT_EQ(Agent::FindAgent(Symbol("door")), nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol("well")), nullptr);
    ASSERT_NE(room->FindAgentInfo(Symbol("well")), nullptr);
    EXPECT_TRUE(Agent::GetAllAgents().IsEmpty());

    room->Open();
    for (const char* name : {"door", "well", "chest"}) {
        Agent* const agent = Agent::FindAgent(Symbol(name));
        ASSERT_NE(agent, nullptr) << name;
        EXPECT_EQ(agent->GetScene(), room) << name;
    }
    EXPECT_TRUE(Agent::FindAgent(Symbol("door"))->IsReferenced());
    EXPECT_EQ(Locks(*town), 2);
    room->Remove();
    EXPECT_EQ(Locks(*town), 1);
}

// A scene that reaches the referencing one (itself included) is refused with one report: its agents
// would come back through themselves.
TEST_F(SceneReferencesTest, ACycleIsRefused) {
    Scene* const town = MakeScene("town.scene");
    Scene* const street = MakeScene("street.scene");
    Scene* const room = MakeScene("room.scene");
    ASSERT_TRUE(town->AddReference(street->GetHandle()));
    ASSERT_TRUE(street->AddReference(room->GetHandle()));
    for (Scene* const referenced : {town, room}) {
        const uint64_t before = Lines();
        EXPECT_FALSE(room->AddReference(referenced->GetHandle())) << referenced->GetName().c_str();
        EXPECT_EQ(Lines(), before + 1);
    }
    EXPECT_TRUE(room->GetReferencedScenes().IsEmpty());
    EXPECT_FALSE(room->AddReference(Handle<Scene>())) << "nothing to reference";
}

// A loop that a file brought in stops every walk with one report; the scene still opens and closes.
TEST_F(SceneReferencesTest, ALoopFromAFileEndsTheWalks) {
    Scene* const town = MakeScene("town.scene");
    Scene* const room = MakeScene("room.scene");
    AddRecord(*town, "door");
    town->GetReferencedScenes().PushBack(HandleLock<Scene>(room->GetCacheEntry()));
    room->GetReferencedScenes().PushBack(HandleLock<Scene>(town->GetCacheEntry()));
    const int32_t townLocks = Locks(*town);
    const int32_t roomLocks = Locks(*room);
    room->Open();
    EXPECT_NE(Agent::FindAgent(Symbol("door")), nullptr);
    room->Remove();
    EXPECT_EQ(Locks(*town), townLocks);
    EXPECT_EQ(Locks(*room), roomLocks);
}

// Every count the open scene raised on what its references reach, also through a reference taken while
// open, is back where it started after the removal, and the references' own locks go with them.
TEST_F(SceneReferencesTest, LockCountsReturnToTheirStartAfterRemove) {
    Scene* const town = MakeScene("town.scene");
    Scene* const village = MakeScene("village.scene");
    Scene* const farm = MakeScene("farm.scene");
    Scene* const field = MakeScene("field.scene");
    ASSERT_TRUE(town->AddReference(village->GetHandle()));
    ASSERT_TRUE(farm->AddReference(field->GetHandle()));
    Scene* const room = MakeScene("room.scene");
    ASSERT_TRUE(room->AddReference(town->GetHandle()));
    const int32_t start[] = {Locks(*town), Locks(*village), Locks(*farm), Locks(*field)};
    EXPECT_EQ(start[0], 1);
    EXPECT_EQ(start[1], 1);

    room->Open();
    EXPECT_EQ(Locks(*town), 2);
    EXPECT_EQ(Locks(*village), 2) << "reached through the town";
    ASSERT_TRUE(room->AddReference(farm->GetHandle()));
    EXPECT_EQ(Locks(*farm), 2);
    EXPECT_EQ(Locks(*field), 2);
    room->Remove();
    EXPECT_EQ(Locks(*town), start[0]);
    EXPECT_EQ(Locks(*village), start[1]);
    EXPECT_EQ(Locks(*farm), start[2] + 1) << "the reference's own lock stays with it";
    EXPECT_EQ(Locks(*field), start[3]);

    room->Open();
    room->RemoveReference(farm->GetHandle());
    EXPECT_EQ(Locks(*farm), start[2]);
    EXPECT_EQ(Locks(*field), start[3]);
    room->Remove();
    EXPECT_EQ(Locks(*town), start[0]);
    EXPECT_EQ(Locks(*village), start[1]);

    // A reference the village gains while the room is open was never locked by the room, and its removal
    // gives back none of the village's own lock on it.
    Scene* const well = MakeScene("well.scene");
    room->Open();
    ASSERT_TRUE(village->AddReference(well->GetHandle()));
    EXPECT_EQ(Locks(*well), 1);
    room->Remove();
    EXPECT_EQ(Locks(*well), 1);
    EXPECT_EQ(Locks(*village), start[1]);
}

// Removing a reference queues its agents' destruction; the scene's own agents stay.
TEST_F(SceneReferencesTest, RemoveReferenceDestroysItsAgents) {
    Scene* const town = MakeScene("town.scene");
    AddRecord(*town, "cart");
    Scene* const room = MakeScene("room.scene");
    AddRecord(*room, "hero");
    room->Open();
    ASSERT_TRUE(room->AddReference(town->GetHandle()));
    ASSERT_NE(Agent::FindAgent(Symbol("cart")), nullptr);
    room->RemoveReference(town->GetHandle());
    EXPECT_TRUE(room->GetReferencedScenes().IsEmpty());
    EXPECT_EQ(room->GetPendingAgentDestroys().GetSize(), 1);
    Scene::UpdateAll();
    EXPECT_EQ(Agent::FindAgent(Symbol("cart")), nullptr);
    EXPECT_NE(Agent::FindAgent(Symbol("hero")), nullptr);
    room->RemoveReference(town->GetHandle()); // not referenced any more: nothing
}

// The reference moves to the front, the others keep their order and every lock count stays.
TEST_F(SceneReferencesTest, MoveReferenceToFrontKeepsTheOthersInOrder) {
    Scene* const a = MakeScene("a.scene");
    Scene* const b = MakeScene("b.scene");
    Scene* const c = MakeScene("c.scene");
    Scene* const room = MakeScene("room.scene");
    for (Scene* const scene : {a, b, c})
        ASSERT_TRUE(room->AddReference(scene->GetHandle()));
    room->MoveReferenceToFront(c->GetHandle());
    EXPECT_EQ(ReferenceNames(*room), (std::vector<std::string>{"c.scene", "a.scene", "b.scene"}));
    room->MoveReferenceToFront(room->GetHandle()); // not a reference: nothing
    EXPECT_EQ(ReferenceNames(*room).size(), 3u);
    for (Scene* const scene : {a, b, c})
        EXPECT_EQ(Locks(*scene), 1) << scene->GetName().c_str();
}

// Of two referenced scenes that hold the same name, the last one is the origin, from the first opening on;
// the record is reported once and unlinks completely.
TEST_F(SceneReferencesTest, TheLastReferenceHoldingANameIsItsOrigin) {
    Scene* const town = MakeScene("town.scene");
    Scene* const village = MakeScene("village.scene");
    AddRecord(*town, "well")->mAgentSceneProps.SetKeyValue(kReferencedColour, String("grey"));
    AddRecord(*village, "well")->mAgentSceneProps.SetKeyValue(kReferencedColour, String("green"));
    Scene* const room = MakeScene("room.scene");
    room->GetReferencedScenes().PushBack(HandleLock<Scene>(town->GetCacheEntry()));
    room->GetReferencedScenes().PushBack(HandleLock<Scene>(village->GetCacheEntry()));
    for (int opening = 0; opening < 2; ++opening) {
        const uint64_t before = Lines();
        room->Open();
        EXPECT_EQ(Lines(), before + 1) << "the second scene's well is there already";
        Scene::AgentInfo* const well = room->FindAgentInfo(Symbol("well"));
        ASSERT_NE(well, nullptr);
        EXPECT_EQ(well->GetLoadedOriginScene(), village) << opening;
        EXPECT_EQ(KeyText(*well->mpAgent, "Colour"), "green") << opening;
        room->Remove();
        DCArray<Handle<PropertySet>> parents;
        well->mAgentSceneProps.GetParents(parents, false);
        EXPECT_EQ(parents.GetSize(), 0) << "no cross-scene parent left to be written";
    }
}

// Agents copied from another scene: those whose name holds the filter, with their keys and base sets; a
// name this scene has already is reported and skipped.
TEST_F(SceneReferencesTest, CopyAgentsFromTakesTheFilteredRecords) {
    const Handle<PropertySet> guardClass = MakeSet("class_guard.prop");
    guardClass.GetObject()->SetKeyValue(kReferencedSize, String("tall"));
    Scene* const barracks = MakeScene("barracks.scene");
    barracks->AddAgent(String("guard_1"), guardClass)
        ->mAgentSceneProps.SetKeyValue(kReferencedColour, String("blue"));
    barracks->AddAgent(String("guard_2"), guardClass);
    AddRecord(*barracks, "captain");
    Scene* const room = MakeScene("room.scene");
    AddRecord(*room, "guard_2");
    room->Open();

    const uint64_t before = Lines();
    const Set<String> copied = room->CopyAgentsFrom(barracks->GetHandle(), String("guard"));
    EXPECT_EQ(Lines(), before + 1);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(*copied.begin(), String("guard_1"));
    Scene::AgentInfo* const guard = room->FindAgentInfo(Symbol("guard_1"));
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(guard->mpAgent, nullptr);
    EXPECT_EQ(KeyText(*guard->mpAgent, "Colour"), "blue");
    EXPECT_EQ(KeyText(*guard->mpAgent, "Size"), "tall") << "the base set came along";
    EXPECT_EQ(room->FindAgentInfo(Symbol("captain")), nullptr);

    EXPECT_EQ(room->CopyAgentsFrom(barracks->GetHandle(), String()).size(), 1u) << "only the captain is new";
    EXPECT_TRUE(room->CopyAgentsFrom(Handle<Scene>(), String()).empty());
}

// A copy of a live agent takes its run-time values into a runtime set of its own: sharing the source's
// would give the source agent the copy's scene keys.
TEST_F(SceneReferencesTest, CopiedAgentsGetRuntimeSetsOfTheirOwn) {
    Scene* const barracks = MakeScene("barracks.scene");
    AddRecord(*barracks, "guard")->mAgentSceneProps.SetKeyValue(kReferencedColour, String("blue"));
    barracks->Open();
    Scene::AgentInfo* const source = barracks->FindAgentInfo(Symbol("guard"));
    ASSERT_NE(source->mpAgent, nullptr);
    source->mhRuntimeProps.GetObject()->SetKeyValue(kReferencedSize, String("tall"));
    Scene* const room = MakeScene("room.scene");
    room->Open();
    ASSERT_EQ(room->CopyAgentsFrom(barracks->GetHandle(), String()).size(), 1u);

    Scene::AgentInfo* const copy = room->FindAgentInfo(Symbol("guard"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->mhRuntimeProps.GetObject(), source->mhRuntimeProps.GetObject());
    EXPECT_EQ(KeyText(*copy->mpAgent, "Size"), "tall");
    copy->mAgentSceneProps.SetKeyValue(kReferencedColour, String("red"));
    EXPECT_EQ(KeyText(*source->mpAgent, "Colour"), "blue") << "the source agent keeps its own keys";
}

} // namespace
} // namespace cvtest
