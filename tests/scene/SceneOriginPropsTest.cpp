// Agents taken from referenced scenes: their records inherit the same agent's keys in the origin scene
// (a chain of origins becomes a chain of parents), and those links never reach a written scene file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Console.h"
#include "object/HandleObjectInfo.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

using SceneOriginPropsTest = SceneTest;

const Symbol kColour("Colour");
const Symbol kSize("Size");

Handle<Scene> HandleOf(Scene* scene) {
    return Handle<Scene>(scene->GetCacheEntry());
}

// A "door" record in the scene, with the origin (when given) and the scene set marked as an
// instantiated record's, as the origin scene's records are while their scene is in use.
Scene::AgentInfo* AddDoor(Scene& scene, const Handle<PropertySet>& base, Scene* origin, bool instantiated) {
    Scene::AgentInfo* const door = scene.AddAgent(String("door"), base);
    if (origin)
        door->mhOriginScene = HandleOf(origin);
    if (instantiated)
        door->mAgentSceneProps.SetPropertyFlags(Agent::kInstantiatedScenePropsFlag);
    return door;
}

std::string Text(PropertySet& set, const Symbol& key) {
    String value;
    return set.GetKeyValue(key, value, true) ? std::string(value.c_str()) : "<none>";
}

int ParentCount(PropertySet& set) {
    DCArray<Handle<PropertySet>> parents;
    set.GetParents(parents, false);
    return parents.GetSize();
}

// base.scene <- middle.scene <- room: each door inherits from the next scene's door, nearest first;
// keys set nearer win.
struct Chain {
    Scene* base;
    Scene* middle;
    Scene::AgentInfo* baseDoor;
    Scene::AgentInfo* middleDoor;
};

Chain MakeChain(Scene* base, Scene* middle) {
    Chain chain{base, middle, AddDoor(*base, Handle<PropertySet>(), nullptr, true),
                AddDoor(*middle, Handle<PropertySet>(), base, true)};
    chain.baseDoor->mAgentSceneProps.SetKeyValue(kColour, String("red"));
    chain.baseDoor->mAgentSceneProps.SetKeyValue(kSize, String("big"));
    chain.middleDoor->mAgentSceneProps.SetKeyValue(kSize, String("small"));
    return chain;
}

TEST_F(SceneOriginPropsTest, ChainOfOriginsBecomesChainOfParents) {
    const Handle<PropertySet> doorClass = MakeSet("class_door.prop");
    doorClass.GetObject()->SetKeyValue(kColour, String("grey"));
    const Chain chain = MakeChain(MakeScene("base.scene"), MakeScene("middle.scene"));
    Scene room;
    room.SetName(String("room"));
    Scene::AgentInfo* const door = AddDoor(room, doorClass, chain.middle, false);

    door->LinkOriginProps();
    EXPECT_TRUE(door->mAgentSceneProps.IsMyParent(chain.middleDoor->mAgentSceneProps.GetHandle(), false));
    EXPECT_TRUE(
        chain.middleDoor->mAgentSceneProps.IsMyParent(chain.baseDoor->mAgentSceneProps.GetHandle(), false));
    EXPECT_EQ(Text(door->mAgentSceneProps, kSize), "small") << "the nearer scene's key wins";
    // The file parent comes first: its key hides the farther scene's.
    EXPECT_EQ(Text(door->mAgentSceneProps, kColour), "grey");
    door->mAgentSceneProps.SetKeyValue(kSize, String("tiny"));
    EXPECT_EQ(Text(door->mAgentSceneProps, kSize), "tiny") << "a key set here overrides";

    door->UnlinkOriginProps();
    EXPECT_EQ(ParentCount(door->mAgentSceneProps), 1);
    EXPECT_TRUE(door->mAgentSceneProps.IsMyParent(doorClass, false)) << "file parents stay";
    // The middle record's own link is shared by every scene that references the middle scene.
    EXPECT_EQ(ParentCount(chain.middleDoor->mAgentSceneProps), 1) << "the chain further on stays";
}

// Written, a record keeps only the parents its file lists: the bytes equal those of the same scene
// without references; after the write the cross-scene parents are back.
TEST_F(SceneOriginPropsTest, WrittenFileHoldsNoCrossSceneParents) {
    const Handle<PropertySet> doorClass = MakeSet("class_door.prop");
    const Chain chain = MakeChain(MakeScene("base.scene"), MakeScene("middle.scene"));
    Scene room;
    room.SetName(String("room"));
    Scene::AgentInfo* const door = AddDoor(room, doorClass, chain.middle, false);
    door->mAgentSceneProps.SetKeyValue(kSize, String("tiny"));
    door->LinkOriginProps();
    Scene plain;
    plain.SetName(String("room"));
    AddDoor(plain, doorClass, nullptr, false)->mAgentSceneProps.SetKeyValue(kSize, String("tiny"));

    const std::vector<uint8_t> bytes = WriteDescribedChecked(room);
    EXPECT_EQ(bytes, WriteDescribedChecked(plain));
    EXPECT_TRUE(door->mAgentSceneProps.IsMyParent(chain.middleDoor->mAgentSceneProps.GetHandle(), false));
    EXPECT_TRUE(
        chain.middleDoor->mAgentSceneProps.IsMyParent(chain.baseDoor->mAgentSceneProps.GetHandle(), false));
    EXPECT_EQ(Text(door->mAgentSceneProps, kColour), "red");

    Scene read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    Scene::AgentInfo* const readDoor = read.FindAgentInfo(Symbol("door"));
    ASSERT_NE(readDoor, nullptr);
    EXPECT_EQ(ParentCount(readDoor->mAgentSceneProps), 1);
    EXPECT_TRUE(readDoor->mAgentSceneProps.IsMyParent(doorClass, false));
    EXPECT_EQ(Text(readDoor->mAgentSceneProps, kColour), "<none>");
}

// Referenced scenes are not opened, so their records never made an agent: the link to such a record is
// still dropped around a write and when unlinking.
TEST_F(SceneOriginPropsTest, LinksToRecordsOfUnopenedScenesAreNotWritten) {
    const Handle<PropertySet> doorClass = MakeSet("class_door.prop");
    Scene* const base = MakeScene("base.scene");
    Scene::AgentInfo* const baseDoor = AddDoor(*base, Handle<PropertySet>(), nullptr, false);
    baseDoor->mAgentSceneProps.SetKeyValue(kColour, String("red"));
    Scene room;
    room.SetName(String("room"));
    Scene::AgentInfo* const door = AddDoor(room, doorClass, base, false);
    door->LinkOriginProps();
    ASSERT_EQ(Text(door->mAgentSceneProps, kColour), "red");
    Scene plain;
    plain.SetName(String("room"));
    AddDoor(plain, doorClass, nullptr, false);

    EXPECT_EQ(WriteDescribedChecked(room), WriteDescribedChecked(plain));
    EXPECT_EQ(Text(door->mAgentSceneProps, kColour), "red") << "linked again after the write";
    door->UnlinkOriginProps();
    EXPECT_EQ(ParentCount(door->mAgentSceneProps), 1);
    EXPECT_TRUE(door->mAgentSceneProps.IsMyParent(doorClass, false));
}

// An agent made from a record with an origin reads the origin's keys and is marked referenced; closing
// its scene drops the cross-scene parents.
TEST_F(SceneOriginPropsTest, AgentsLinkWhenMadeAndUnlinkWhenTheirSceneCloses) {
    const Chain chain = MakeChain(MakeScene("base.scene"), MakeScene("middle.scene"));
    Scene* const room = MakeScene("room.scene");
    Scene::AgentInfo* const door = AddDoor(*room, Handle<PropertySet>(), chain.middle, false);
    room->Open();
    EXPECT_EQ(door->mpAgent, nullptr) << "records with an origin are not made by opening";
    Agent* const agent =
        room->CreateAgent(String("door"), Handle<PropertySet>(), Vector3(), Quaternion(), false);
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(agent->IsReferenced());
    EXPECT_EQ(KeyText(*agent, "Colour"), "red");
    EXPECT_EQ(KeyText(*agent, "Size"), "small");

    room->Remove();
    EXPECT_EQ(ParentCount(door->mAgentSceneProps), 0);
    EXPECT_EQ(ParentCount(chain.middleDoor->mAgentSceneProps), 1) << "shared with other referencing scenes";
}

// Two scenes that name each other as origins: linking and unlinking end, the loop is reported, and a
// write still works.
TEST_F(SceneOriginPropsTest, OriginsThatLoopBackEnd) {
    Scene* const first = MakeScene("first.scene");
    Scene* const second = MakeScene("second.scene");
    Scene::AgentInfo* const firstDoor = AddDoor(*first, Handle<PropertySet>(), second, true);
    Scene::AgentInfo* const secondDoor = AddDoor(*second, Handle<PropertySet>(), first, true);
    secondDoor->mAgentSceneProps.SetKeyValue(kColour, String("blue"));

    const uint64_t before = ConsoleBase::Get().GetTotalLines();
    firstDoor->LinkOriginProps();
    EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), before + 1);
    EXPECT_EQ(Text(firstDoor->mAgentSceneProps, kColour), "blue");
    EXPECT_EQ(ParentCount(secondDoor->mAgentSceneProps), 0) << "the link that closes the loop is refused";

    firstDoor->UnlinkOriginProps();
    EXPECT_EQ(ParentCount(firstDoor->mAgentSceneProps), 0);
    EXPECT_FALSE(WriteDescribedChecked(*first).empty());
}

} // namespace
} // namespace cvtest
