// Save games over the scene tests' game: what a save holds (agents that left their placement, run-time
// sets with data), the ".save" file in the save folder, and a load that tears the world down and gives the
// sets and placements back; damaged files leave the running game as it was.
#include "tests/game/SaveGameTestSupport.h"

#include "filesys/PathName.h"
#include "game/logic/GameLogic.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "object/HandleObjectInfo.h"
#include "object/RuntimePropertySets.h"
#include "scene/AgentKeys.h"
#include "scene/AgentModules.h"
#include "script/ScriptManager.h"

#include <cmath>
#include <filesystem>

namespace cvtest {
namespace {

// A turn of 90 degrees about the up axis.
const Quaternion kQuarterTurn(0.0f, 0.70710677f, 0.0f, 0.70710677f);

// The walker carries a node "hand" below its own, as a skeleton would carry a bone: a module set-up
// makes it each time the agent is set up, so it is there again when the agent comes back. Nodes are held
// by counted pointers only, and a parent does not count its children: the test keeps the hands.
std::vector<Ptr<Node>>& Hands() {
    static std::vector<Ptr<Node>> hands;
    return hands;
}

void GiveWalkerAHand(Agent& agent, const Handle<PropertySet>&) {
    if (agent.GetName() != String("walker"))
        return;
    const Ptr<Node> hand = Node::Create();
    hand->SetName(Symbol("hand"));
    hand->SetLocalPosition(Vector3(0.5f, 1.0f, 0.0f));
    hand->SetAgent(&agent);
    hand->AttachTo(agent.GetNode(), false);
    Hands().push_back(hand);
}

std::vector<std::string> EntryNames(const SaveGame& record) {
    std::vector<std::string> names;
    for (const SaveGame::AgentInfo& info : record.mAgentInfo)
        names.push_back(info.mAgentName.StdString());
    return names;
}

bool Near(const Vector3& a, const Vector3& b) {
    return (a - b).LengthSquared() < 1e-8f;
}

} // namespace

// A save keeps the agents that moved, turned, or both, and the one attached to another agent's node; an
// agent at its start is not stored. After the load and the scene's reopening every one of them stands
// where it stood, the attached one below the same node again.
TEST_F(SaveGameTest, PlacementsComeBack) {
    AgentModules::SetSetup(AgentModules::eSetup_Scene, &GiveWalkerAHand);
    Scene* const scene = MakeScene("harbour.scene");
    struct Case {
        const char* name;
        Vector3 start;
        Vector3 moveTo; // where it stands at the save (the start: not moved)
        bool turn;
        bool stored;
    };
    const Case cases[] = {
        {"still", Vector3(1, 0, 0), Vector3(1, 0, 0), false, false},
        {"walker", Vector3(2, 0, 0), Vector3(2, 0, 5), false, true},
        {"turner", Vector3(3, 0, 0), Vector3(3, 0, 0), true, true},
        {"both", Vector3(4, 0, 0), Vector3(4, 1, 0), true, true},
        {"lantern", Vector3(5, 0, 0), Vector3(0, 0.25f, 0), false, true},
    };
    for (const Case& c : cases)
        scene->FindOrAddAgentInfo(String(c.name), Handle<PropertySet>(), c.start, Quaternion(), false);
    scene->Open();
    for (const Case& c : cases) {
        Agent* const agent = Agent::FindAgent(Symbol(c.name));
        ASSERT_NE(agent, nullptr) << c.name;
        agent->GetNode()->SetLocalPosition(c.moveTo);
        if (c.turn)
            agent->GetNode()->SetLocalRotation(kQuarterTurn);
    }
    Agent* const walker = Agent::FindAgent(Symbol("walker"));
    const Ptr<Node> hand = walker->FindNode(Symbol("hand"));
    ASSERT_NE(hand, nullptr);
    Agent::FindAgent(Symbol("lantern"))->GetNode()->AttachTo(hand.get(), false);

    const SaveGame collected = SaveGame::Collect();
    EXPECT_EQ(EntryNames(collected), (std::vector<std::string>{"walker", "turner", "both", "lantern"}));
    const SaveGame::AgentInfo& lanternInfo = collected.mAgentInfo[3];
    EXPECT_TRUE(lanternInfo.mbAttached);
    EXPECT_EQ(lanternInfo.mAttachedToAgent, String("walker"));
    EXPECT_EQ(lanternInfo.mAttachedToNode, Symbol("hand"));
    EXPECT_FALSE(collected.mAgentInfo[0].mbAttached);
    ASSERT_TRUE(SaveGame::Save(String("harbour")));

    // Elsewhere since the save: the load puts them back.
    Agent::FindAgent(Symbol("walker"))->GetNode()->SetLocalPosition(Vector3(9, 9, 9));
    ASSERT_TRUE(LoadNow("harbour"));
    EXPECT_TRUE(OpenSceneNames().empty()) << "the load closes the scenes";
    scene->Open();
    for (const Case& c : cases) {
        Agent* const agent = Agent::FindAgent(Symbol(c.name));
        ASSERT_NE(agent, nullptr) << c.name;
        const Transform& local = agent->GetNode()->GetLocalTransform();
        EXPECT_TRUE(Near(local.mTrans, c.moveTo)) << c.name;
        EXPECT_EQ(local.mRot == kQuarterTurn, c.turn) << c.name;
    }
    Agent* const lantern = Agent::FindAgent(Symbol("lantern"));
    Node* const parent = lantern->GetNode()->GetParent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetName(), Symbol("hand"));
    EXPECT_EQ(parent->GetAgent(), Agent::FindAgent(Symbol("walker")));
    // The hand stands at (2, 0, 5) + (0.5, 1, 0); the lantern a quarter above it.
    EXPECT_TRUE(Near(lantern->GetWorldPosition(), Vector3(2.5f, 1.25f, 5.0f)));
    for (const SaveGame::AgentInfo& info : SaveGame::GetLoadedSave().mAgentInfo)
        EXPECT_TRUE(info.mbApplied) << info.mAgentName.StdString();
    Scene::RemoveAll();
    Hands().clear();
}

// An entry whose parent agent never comes back is placed all the same, without attaching, and is not
// tried again; an entry whose agent is missing waits for it.
TEST_F(SaveGameTest, EntriesWaitForTheirAgents) {
    Scene* const scene = MakeScene("yard.scene");
    scene->AddAgent(String("crate"), Handle<PropertySet>());
    scene->AddAgent(String("cart"), Handle<PropertySet>());
    scene->Open();
    Agent* const cart = Agent::FindAgent(Symbol("cart"));
    Agent* const crate = Agent::FindAgent(Symbol("crate"));
    crate->GetNode()->SetLocalPosition(Vector3(0, 1, 0));
    crate->GetNode()->AttachTo(cart->GetNode(), false);
    ASSERT_TRUE(SaveGame::Save(String("yard")));
    ASSERT_TRUE(LoadNow("yard"));
    // Only the crate comes back, without its cart.
    scene->DeleteAgent(Symbol("cart"));
    EXPECT_EQ(SaveGame::GetLoadedSave().mAgentInfo.GetSize(), 1);
    EXPECT_FALSE(SaveGame::GetLoadedSave().mAgentInfo[0].mbApplied);
    scene->Open();
    Agent* const back = Agent::FindAgent(Symbol("crate"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SaveGame::GetLoadedSave().mAgentInfo[0].mbApplied);
    EXPECT_TRUE(Near(back->GetNode()->GetLocalTransform().mTrans, Vector3(0, 1, 0)));
    EXPECT_EQ(back->GetNode()->GetParent(), nullptr);
}

// An entry that would hang an agent below itself or below its own child (a save no writer makes, or a
// world whose attachments changed since) takes its place but leaves the agent where its scene hung it.
TEST_F(SaveGameTest, AnAttachmentThatWouldLoopKeepsTheScenesOne) {
    Scene* const scene = MakeScene("barn.scene");
    scene->AddAgent(String("cart"), Handle<PropertySet>());
    PropertySet& crateProps = scene->AddAgent(String("crate"), Handle<PropertySet>())->mAgentSceneProps;
    crateProps.SetKeyValue(kSceneKeyAttached, true);
    crateProps.SetKeyValue(kSceneKeyAttachAgent, String("cart"));
    crateProps.SetKeyValue(kSceneKeyAttachNode, Symbol("cart"));
    PropertySet& sackProps = scene->AddAgent(String("sack"), Handle<PropertySet>())->mAgentSceneProps;
    sackProps.SetKeyValue(kSceneKeyAttached, true);
    sackProps.SetKeyValue(kSceneKeyAttachAgent, String("crate"));
    sackProps.SetKeyValue(kSceneKeyAttachNode, Symbol("crate"));

    SaveGame record;
    record.mLuaDoFile = String("barn.lua");
    WriteFile(GameFolder::ePack, "barn.lua", "");
    for (const char* const onto : {"crate", "sack"}) {
        SaveGame::AgentInfo& crate = record.mAgentInfo.PushBackDefault();
        crate.mAgentName = String("crate");
        crate.mPosition = Vector3(0, 2, 0);
        crate.mbAttached = true;
        crate.mAttachedToAgent = String(onto);
    }
    mTemp.WriteFile("save/looping.save", SaveStream(record, {}));
    ASSERT_TRUE(LoadNow("looping"));
    scene->Open();
    Agent* const crate = Agent::FindAgent(Symbol("crate"));
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(Agent::FindAgent(Symbol("sack"))->GetNode()->GetParent(), crate->GetNode());
    EXPECT_EQ(crate->GetNode()->GetParent(), Agent::FindAgent(Symbol("cart"))->GetNode());
    EXPECT_TRUE(Near(crate->GetNode()->GetLocalTransform().mTrans, Vector3(0, 2, 0)));
    for (const SaveGame::AgentInfo& info : SaveGame::GetLoadedSave().mAgentInfo)
        EXPECT_TRUE(info.mbApplied);
    Scene::RemoveAll();
}

// An agent its scene hangs from another that was let go and set down elsewhere before the save comes
// back free, where it stood: its stored place is in the world, not below the parent the scene gives it
// again.
TEST_F(SaveGameTest, AnAgentLetGoComesBackFree) {
    Scene* const scene = MakeScene("stable.scene");
    scene->FindOrAddAgentInfo(String("cart"), Handle<PropertySet>(), Vector3(10, 0, 0), Quaternion(), false);
    PropertySet& crateProps = scene
                                  ->FindOrAddAgentInfo(String("crate"), Handle<PropertySet>(),
                                                       Vector3(0, 1, 0), Quaternion(), false)
                                  ->mAgentSceneProps;
    crateProps.SetKeyValue(kSceneKeyAttached, true);
    crateProps.SetKeyValue(kSceneKeyAttachAgent, String("cart"));
    crateProps.SetKeyValue(kSceneKeyAttachNode, Symbol("cart"));
    scene->Open();
    Agent* crate = Agent::FindAgent(Symbol("crate"));
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(crate->GetNode()->GetParent(), Agent::FindAgent(Symbol("cart"))->GetNode());
    crate->GetNode()->Detach(true);
    crate->GetNode()->SetLocalPosition(Vector3(3, 0, 2));
    crate->GetNode()->SetLocalRotation(kQuarterTurn);
    ASSERT_TRUE(SaveGame::Save(String("stable")));
    ASSERT_TRUE(LoadNow("stable"));
    scene->Open();
    crate = Agent::FindAgent(Symbol("crate"));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetNode()->GetParent(), nullptr);
    EXPECT_TRUE(Near(crate->GetWorldPosition(), Vector3(3, 0, 2)));
    Scene::RemoveAll();
}

// The run-time sets with data come back with the load: a script's set, the game-logic state, an agent's
// run-time change and a once-only rule's spent state; changes made after the save are gone.
TEST_F(SaveGameTest, RuntimeSetsComeBack) {
    Scene* const scene = MakeScene("inn.scene");
    const Handle<PropertySet> guardClass = MakeSet("guard_class.prop");
    guardClass.GetObject()->SetKeyValue(Symbol("Mood"), String("calm"));
    scene->AddAgent(String("guard"), guardClass);
    scene->Open();
    Agent::FindAgent(Symbol("guard"))
        ->GetAgentProps()
        .GetObject()
        ->SetKeyValue(Symbol("Mood"), String("angry"));

    PropertySet* const journal = GetOrCreatePropertySet(String("journal.prop")).GetObject();
    journal->SetKeyValue(Symbol("Chapter"), int32_t(2));
    GameLogic::Load();
    GameLogic::GetPropsHandle().GetObject()->SetKeyValue(Symbol("Lamps"), int32_t(3));

    Rules rules;
    auto* const once = new Rule;
    once->mName = String("Lamplighter");
    once->mFlags.mFlags |= Rule::kFlagRunOnce;
    LogicGroup::LogicItem addLamp;
    addLamp.mName = String("Game Logic");
    addLamp.SetKeyValue(Symbol("Lamps"), int32_t(1));
    addLamp.mKeyActionList[Symbol("Lamps")] = 1;
    once->mActions.mItems[String("a")] = addLamp;
    once->BindState(String("chapter1.rules"));
    rules.Add(once->mName, once);
    rules.Execute();
    EXPECT_FALSE(once->IsActive());

    ASSERT_TRUE(SaveGame::Save(String("inn")));
    const Set<String>& names = SaveGame::Collect().mRuntimePropNames;
    EXPECT_EQ(names.count(String("journal.prop")), 1u);
    EXPECT_EQ(names.count(String("runtime_game_logic.prop")), 1u);
    EXPECT_EQ(names.count(String("chapter1:  lamplighter")), 1u);

    journal->SetKeyValue(Symbol("Chapter"), int32_t(7));
    journal->SetKeyValue(Symbol("Later"), true);
    GameLogic::GetPropsHandle().GetObject()->SetKeyValue(Symbol("Lamps"), int32_t(40));
    once->GetStateProps().GetObject()->SetKeyValue(Symbol(Rule::kInactiveKey), false);
    ASSERT_TRUE(LoadNow("inn"));

    PropertySet* const restored = GetOrCreatePropertySet(String("journal.prop")).GetObject();
    int32_t chapter = 0;
    EXPECT_TRUE(restored->GetKeyValue(Symbol("Chapter"), chapter));
    EXPECT_EQ(chapter, 2);
    EXPECT_FALSE(restored->ExistKey(Symbol("Later"), true));
    int32_t lamps = 0;
    EXPECT_TRUE(GameLogic::GetPropsHandle().GetObject()->GetKeyValue(Symbol("Lamps"), lamps));
    EXPECT_EQ(lamps, 4) << "the rule's one run is in the saved state";
    EXPECT_FALSE(once->IsActive());
    rules.Execute();
    GameLogic::GetPropsHandle().GetObject()->GetKeyValue(Symbol("Lamps"), lamps);
    EXPECT_EQ(lamps, 4) << "a spent once-only rule stays spent";
    scene->Open();
    EXPECT_EQ(KeyText(*Agent::FindAgent(Symbol("guard")), "Mood"), "angry");
    GameLogic::Release();
}

// What a save leaves out: a set whose own keys all equal what its parents give (they are dropped), one
// whose only key is a visibility equal to its start visibility, sets kept out of saves or never
// serialised, and sets loaded from files. A saved set is written without its parents and keeps them in
// memory.
TEST_F(SaveGameTest, WhichSetsAreSaved) {
    const Handle<PropertySet> base = MakeSet("base.prop");
    base.GetObject()->SetKeyValue(Symbol("Speed"), 2.0f);
    base.GetObject()->SetKeyValue(kSceneKeyStartVisibility, true);
    struct Case {
        const char* name;
        const char* key; // null: no own key
        bool visible;    // the value of a bool key
        uint32_t flags;
        bool saved;
    };
    const Case cases[] = {
        {"equal.prop", "Speed", false, 0, false},
        {"visible_as_start.prop", "Runtime: Visible", true, 0, false},
        {"hidden_unlike_start.prop", "Runtime: Visible", false, 0, true},
        {"never.prop", "Door", false, PropertySet::ePropFlag_NeverInSaveGames, false},
        // Written, it would leave its place in the file empty and the file unreadable.
        {"unwritable.prop", "Door", true, PropertySet::ePropFlag_NeverSerialized, false},
        {"empty.prop", nullptr, false, 0, false},
        {"door.prop", "Door", true, 0, true},
    };
    for (const Case& c : cases) {
        PropertySet* const set = GetOrCreatePropertySet(String(c.name)).GetObject();
        ASSERT_NE(set, nullptr) << c.name;
        set->AddParent(base);
        set->SetPropertyFlags(c.flags);
        if (c.key && std::string(c.key) == "Speed")
            set->SetKeyValue(Symbol(c.key), 2.0f);
        else if (c.key)
            set->SetKeyValue(Symbol(c.key), c.visible);
    }
    MakeSet("loaded.prop").GetObject()->SetKeyValue(Symbol("Door"), true);
    const SaveGame record = SaveGame::Collect();
    for (const Case& c : cases)
        EXPECT_EQ(record.mRuntimePropNames.count(String(c.name)), c.saved ? 1u : 0u) << c.name;
    EXPECT_EQ(record.mRuntimePropNames.count(String("loaded.prop")), 0u);
    EXPECT_FALSE(GetOrCreatePropertySet(String("equal.prop")).GetObject()->ExistKey(Symbol("Speed"), false));

    ASSERT_TRUE(SaveGame::Save(String("sets")));
    PropertySet* door = GetOrCreatePropertySet(String("door.prop")).GetObject();
    ASSERT_EQ(door->GetParentList().size(), 1u);
    EXPECT_TRUE(door->IsMyParent(base, false));
    // Loaded back, the stored set brings no parent of its own; the live set keeps the one it has.
    ASSERT_TRUE(LoadNow("sets"));
    door = GetOrCreatePropertySet(String("door.prop")).GetObject();
    bool open = false;
    EXPECT_TRUE(door->GetKeyValue(Symbol("Door"), open, false));
    EXPECT_TRUE(open);
}

// The visibility rule passes over only a set whose one key of its own is its visibility: a set whose one
// key is another, while the visibility it inherits matches its start, is saved and its key comes back.
TEST_F(SaveGameTest, OneKeyBesideAnInheritedVisibilityIsSaved) {
    const Handle<PropertySet> scene = MakeSet("scene_agent.prop");
    scene.GetObject()->SetKeyValue(kSceneKeyStartVisibility, true);
    scene.GetObject()->SetKeyValue(kAgentKeyRuntimeVisible, true);
    struct Case {
        const char* name;
        const char* key;
        bool value;
        bool saved;
    };
    const Case cases[] = {
        {"lamp_runtime.prop", "Lit", false, true},
        {"shown_runtime.prop", "Runtime: Visible", true, false},
        {"hidden_runtime.prop", "Runtime: Visible", false, true},
    };
    for (const Case& c : cases) {
        PropertySet* const set = GetOrCreatePropertySet(String(c.name)).GetObject();
        ASSERT_NE(set, nullptr) << c.name;
        set->AddParent(scene);
        set->SetKeyValue(Symbol(c.key), c.value);
    }
    const SaveGame record = SaveGame::Collect();
    for (const Case& c : cases)
        EXPECT_EQ(record.mRuntimePropNames.count(String(c.name)), c.saved ? 1u : 0u) << c.name;

    ASSERT_TRUE(SaveGame::Save(String("lamp")));
    ASSERT_TRUE(LoadNow("lamp"));
    PropertySet* const lamp = GetOrCreatePropertySet(String("lamp_runtime.prop")).GetObject();
    ASSERT_NE(lamp, nullptr);
    bool lit = true;
    EXPECT_TRUE(lamp->GetKeyValue(Symbol("Lit"), lit, false));
    EXPECT_FALSE(lit);
}

// The further sets a record names (a save of this engine names none) are merged into the sets of those
// names: their other keys stay, the stored ones are taken; the keys of a named set that is nowhere to be
// had are dropped without a word, and the load goes on.
TEST_F(SaveGameTest, FurtherSetsMergeIntoTheirSets) {
    const Handle<PropertySet> story = MakeSet("story.prop");
    story.GetObject()->SetKeyValue(Symbol("Kept"), int32_t(1));
    story.GetObject()->SetKeyValue(Symbol("Taken"), int32_t(2));
    PropertySet stored;
    stored.SetKeyValue(Symbol("Taken"), int32_t(5));
    stored.SetKeyValue(Symbol("Added"), int32_t(6));
    PropertySet lost;
    lost.SetKeyValue(Symbol("Gone"), int32_t(7));
    SaveGame record;
    record.mLuaDoFile = String(kGameScript);
    record.mAdditionalPropNames.insert(String("story.prop"));
    record.mAdditionalPropNames.insert(String("unmade.prop"));
    mTemp.WriteFile("save/further.save", SaveStream(record, {&stored, &lost}));
    TakeLines();
    ASSERT_TRUE(LoadNow("further"));
    EXPECT_TRUE(TakeReports("FileSystem").empty());
    struct Case {
        const char* key;
        int32_t value;
    };
    for (const Case& c : {Case{"Kept", 1}, Case{"Taken", 5}, Case{"Added", 6}}) {
        int32_t value = 0;
        EXPECT_TRUE(story.GetObject()->GetKeyValue(Symbol(c.key), value, false)) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    const Handle<PropertySet> unmade(String("unmade.prop"));
    EXPECT_EQ(unmade.GetObject(), nullptr);
}

// The game-logic state keeps its default parent through saves and loads: a key equal to the parent's is
// dropped by the save and still reads the parent's value after the load, and one of its own comes back;
// a second save and load give the same.
TEST_F(SaveGameTest, GameLogicStateKeepsItsParentThroughLoads) {
    const Handle<PropertySet> defaults = MakeSet("story_defaults.prop");
    defaults.GetObject()->SetKeyValue(Symbol("Lamps"), int32_t(4));
    defaults.GetObject()->SetKeyValue(Symbol("Doors"), int32_t(1));
    GameLogic::Load();
    GameLogic::SetParent(defaults);
    PropertySet* logic = GameLogic::GetPropsHandle().GetObject();
    ASSERT_NE(logic, nullptr);
    logic->SetKeyValue(Symbol("Lamps"), int32_t(4));
    logic->SetKeyValue(Symbol("Doors"), int32_t(7));
    for (const char* save : {"keeper", "keeper again"}) {
        ASSERT_TRUE(SaveGame::Save(String(save))) << save;
        logic->SetKeyValue(Symbol("Doors"), int32_t(9));
        ASSERT_TRUE(LoadNow(save)) << save;
        logic = GameLogic::GetPropsHandle().GetObject();
        ASSERT_NE(logic, nullptr) << save;
        ASSERT_EQ(logic->GetParentList().size(), 1u) << save;
        EXPECT_TRUE(logic->IsMyParent(defaults, false)) << save;
        int32_t lamps = 0;
        int32_t doors = 0;
        EXPECT_TRUE(logic->GetKeyValue(Symbol("Lamps"), lamps)) << save;
        EXPECT_EQ(lamps, 4) << save;
        EXPECT_FALSE(logic->ExistKey(Symbol("Lamps"), false)) << save;
        EXPECT_TRUE(logic->GetKeyValue(Symbol("Doors"), doors, false)) << save;
        EXPECT_EQ(doors, 7) << save;
    }
    GameLogic::Release();
}

// The clean-up of a load: a run-time set that nothing else holds leaves the cache, one held elsewhere only
// loses its keys; sets loaded from files stay as they were.
TEST_F(SaveGameTest, ClearRuntimePropertiesDropsOrEmpties) {
    GetOrCreatePropertySet(String("alone.prop")).GetObject()->SetKeyValue(Symbol("A"), 1);
    const Handle<PropertySet> held = GetOrCreatePropertySet(String("held.prop"));
    held.GetObject()->SetKeyValue(Symbol("B"), 2);
    MakeSet("file.prop").GetObject()->SetKeyValue(Symbol("C"), 3);
    SaveGame::ClearRuntimeProperties(false);
    EXPECT_FALSE(mCache.ExistObject(String("alone.prop")));
    ASSERT_TRUE(mCache.ExistObject(String("held.prop")));
    EXPECT_EQ(held.GetObject()->GetNumKeys(false), 0);
    EXPECT_TRUE(held.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    EXPECT_TRUE(MakeSet("file.prop").GetObject()->ExistKey(Symbol("C"), false));
    // At shutdown a held set also becomes purgeable.
    SaveGame::Shutdown();
    EXPECT_FALSE(held.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
}

// The save goes to the save folder under the file-name part of the name with the extension "save",
// written through a temporary file that does not stay; a name that cannot be written fails with one
// console error.
TEST_F(SaveGameTest, SaveFileNameAndPlace) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"C:\\saves\\chapter2.dat", "chapter2.save"},
        {"../../outside/slot", "slot.save"},
        {"plain", "plain.save"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveGameFileName(String(c.name)), String(c.file)) << c.name;
        ASSERT_TRUE(SaveGame::Save(String(c.name))) << c.name;
        EXPECT_TRUE(std::filesystem::is_regular_file(SavePath(c.file))) << c.name;
    }
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(mTemp.Path() + "/save"))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{".keep", "chapter2.save", "plain.save", "slot.save"}));

    std::filesystem::create_directory(SavePath("taken.save"));
    TakeLines();
    EXPECT_FALSE(SaveGame::Save(String("taken")));
    EXPECT_EQ(TakeReports("FileSystem").size(), 1u);
}

// A save the game made read-only is kept: saving under its name again is refused with one console error
// and leaves the file as it was; once it is writable again the save goes through.
TEST_F(SaveGameTest, AReadOnlySaveIsKept) {
    ASSERT_TRUE(SaveGame::Save(String("locked")));
    const std::string kept = mTemp.ReadFile("save/locked.save");
    const std::filesystem::path path = SavePath("locked.save");
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    GetOrCreatePropertySet(String("journal.prop")).GetObject()->SetKeyValue(Symbol("Chapter"), int32_t(4));
    TakeLines();
    EXPECT_FALSE(SaveGame::Save(String("locked")));
    const std::vector<std::string> reports = TakeReports("FileSystem");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("locked.save"), std::string::npos) << reports[0];
    EXPECT_EQ(mTemp.ReadFile("save/locked.save"), kept);

    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(SaveGame::Save(String("locked")));
    EXPECT_NE(mTemp.ReadFile("save/locked.save"), kept);
}

// A request whose extension is exactly "lua" restarts the scripts from that script with "loaded" false
// after the same teardown, reading no file; "intro.LUA" is a save name.
TEST_F(SaveGameTest, ScriptRequestsStartTheScriptsAfresh) {
    WriteFile(GameFolder::ePack, "intro.lua", "");
    Scene* const scene = MakeScene("hall.scene");
    scene->Open();
    GetOrCreatePropertySet(String("alone.prop")).GetObject()->SetKeyValue(Symbol("A"), 1);
    SaveGame::RequestLoad(String("intro.lua"));
    EXPECT_TRUE(SaveGame::Update());
    EXPECT_TRUE(OpenSceneNames().empty());
    EXPECT_FALSE(mCache.ExistObject(String("alone.prop")));
    EXPECT_EQ(ScriptManager::GetBootScript(), String("intro.lua"));
    EXPECT_EQ(SaveGame::GetPendingLoad(), String());
    EXPECT_FALSE(SaveGame::Update()) << "the request is gone";

    ScriptManager::SetBootScript(String(), false);
    scene->Open();
    TakeLines();
    SaveGame::RequestLoad(String("intro.LUA"));
    EXPECT_FALSE(SaveGame::Update()) << "intro.save does not exist";
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"hall.scene"}));
    EXPECT_EQ(ScriptManager::GetBootScript(), String());
    EXPECT_EQ(TakeReports("FileSystem").size(), 1u);
}

// A loaded save that placed a sailor whose scene has not opened again yet.
class WaitingPlacementTest : public SaveGameTest {
protected:
    // A scene whose sailor starts at (1, 0, 0) and stood at (7, 0, 7) when the game was saved and loaded
    // back; the scene stays closed, so the sailor's placement still waits for him.
    Scene* SaveAndLoadAMovedSailor(const std::string& sceneName) {
        Scene* const scene = MakeScene(sceneName);
        scene->FindOrAddAgentInfo(String("sailor"), Handle<PropertySet>(), Vector3(1, 0, 0), Quaternion(),
                                  false);
        scene->Open();
        Agent::FindAgent(Symbol("sailor"))->GetNode()->SetLocalPosition(Vector3(7, 0, 7));
        EXPECT_TRUE(SaveGame::Save(String("sailor")));
        EXPECT_TRUE(LoadNow("sailor"));
        EXPECT_EQ(SaveGame::GetLoadedSave().mAgentInfo.GetSize(), 1);
        return scene;
    }
    // Where the sailor stands once his scene has opened again.
    static Vector3 SailorAfterOpening(Scene& scene) {
        scene.Open();
        Agent* const sailor = Agent::FindAgent(Symbol("sailor"));
        return sailor ? sailor->GetNode()->GetLocalTransform().mTrans : Vector3(-1, -1, -1);
    }
};

// A fresh start from a script after a load forgets the placements of that load that were still waiting
// for their agents: the new game's agents stand where their scenes put them.
TEST_F(WaitingPlacementTest, AFreshStartForgetsThem) {
    Scene* const scene = SaveAndLoadAMovedSailor("quay.scene");
    WriteFile(GameFolder::ePack, "intro.lua", "");
    ASSERT_TRUE(LoadNow("intro.lua"));
    EXPECT_EQ(SaveGame::GetLoadedSave().mAgentInfo.GetSize(), 0);
    EXPECT_TRUE(Near(SailorAfterOpening(*scene), Vector3(1, 0, 0)));
}

// A save made before every agent of the last load came back keeps the placements still waiting: the
// save after it gives them back as the load did.
TEST_F(WaitingPlacementTest, ASaveKeepsThem) {
    Scene* const scene = SaveAndLoadAMovedSailor("dock.scene");
    // Saved again before the sailor's scene opens, then loaded.
    ASSERT_TRUE(SaveGame::Save(String("again")));
    ASSERT_TRUE(LoadNow("again"));
    EXPECT_TRUE(Near(SailorAfterOpening(*scene), Vector3(7, 0, 7)));
    // Once he has been given back, a save stores him as he stands.
    Agent::FindAgent(Symbol("sailor"))->GetNode()->SetLocalPosition(Vector3(1, 0, 0));
    EXPECT_TRUE(SaveGame::Collect().mAgentInfo.IsEmpty());
}

// A request for a script the game's folders do not hold is refused before anything is torn down: the
// scene stays open, the script state runs on, the run-time sets and the placements still waiting keep
// what they hold, no other script is queued, and one console error names the script. The request is gone.
TEST_F(WaitingPlacementTest, AMissingScriptLeavesTheGameRunning) {
    Scene* const scene = SaveAndLoadAMovedSailor("pier.scene");
    Scene* const hall = MakeScene("hall.scene");
    hall->Open();
    StartScripts("watch = 'lit'");
    lua_State* const state = ScriptManager::GetState();
    const String boot = ScriptManager::GetBootScript();
    GetOrCreatePropertySet(String("journal.prop")).GetObject()->SetKeyValue(Symbol("Chapter"), int32_t(3));
    for (const char* name : {"nosuch.lua", "folder/nosuch.lua"}) {
        TakeLines();
        SaveGame::RequestLoad(String(name));
        EXPECT_FALSE(SaveGame::Update()) << name;
        const std::vector<std::string> reports = TakeReports("FileSystem");
        ASSERT_EQ(reports.size(), 1u) << name;
        EXPECT_NE(reports[0].find(name), std::string::npos) << reports[0];
        EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"hall.scene"})) << name;
        EXPECT_EQ(ScriptManager::GetState(), state) << name;
        EXPECT_EQ(Eval("return watch"), "lit") << name;
        EXPECT_EQ(ScriptManager::GetBootScript(), boot) << name;
        EXPECT_EQ(SaveGame::GetPendingLoad(), String()) << name;
        int32_t chapter = 0;
        GetOrCreatePropertySet(String("journal.prop")).GetObject()->GetKeyValue(Symbol("Chapter"), chapter);
        EXPECT_EQ(chapter, 3) << name;
        EXPECT_EQ(SaveGame::GetLoadedSave().mAgentInfo.GetSize(), 1) << name;
    }
    EXPECT_TRUE(Near(SailorAfterOpening(*scene), Vector3(7, 0, 7)));
}

// A later request replaces an earlier one; an empty one cancels it.
TEST_F(SaveGameTest, RequestsReplaceEachOther) {
    SaveGame::RequestLoad(String("one"));
    SaveGame::RequestLoad(String("two.lua"));
    EXPECT_EQ(SaveGame::GetPendingLoad(), String("two.lua"));
    SaveGame::RequestLoad(String());
    EXPECT_FALSE(SaveGame::Update());
}

// The load restarts the scripts from the script that ran last when the game was saved, with "loaded"
// true.
TEST_F(SaveGameTest, LoadRestartsTheSavedScript) {
    WriteFile(GameFolder::ePack, "chapter1.lua", "print('chapter 1, loaded ' .. tostring(loaded))\n");
    StartScripts();
    ASSERT_TRUE(ScriptManager::DoFile(String("chapter1.lua")));
    ASSERT_TRUE(SaveGame::Save(String("scripted")));
    ASSERT_TRUE(LoadNow("scripted"));
    EXPECT_EQ(ScriptManager::GetState(), nullptr) << "the load shuts the script host down";
    EXPECT_EQ(ScriptManager::GetBootScript(), String("chapter1.lua"));
    TakeLines();
    ScriptManager::Update();
    std::vector<std::string> printed;
    for (const ConsoleLineRecord& line : TakeLines())
        if (line.mText.find("chapter 1") != std::string::npos)
            printed.push_back(line.mText);
    EXPECT_EQ(printed, (std::vector<std::string>{"chapter 1, loaded true"}));
}

// A damaged save leaves the running game as it was: the scene stays open, the script state runs on, the
// run-time sets keep their keys, one console error says why, and no script is queued.
TEST_F(SaveGameTest, DamagedSavesLeaveTheGameRunning) {
    Scene* const scene = MakeScene("keep.scene");
    scene->Open();
    StartScripts();
    GetOrCreatePropertySet(String("journal.prop")).GetObject()->SetKeyValue(Symbol("Chapter"), int32_t(2));
    ASSERT_TRUE(SaveGame::Save(String("good")));
    const std::string good = mTemp.ReadFile("save/good.save");
    for (const DamagedSave& damaged : DamagedSaves(good)) {
        mTemp.WriteFile("save/damaged.save", damaged.mBytes);
        GetOrCreatePropertySet(String("journal.prop"))
            .GetObject()
            ->SetKeyValue(Symbol("Chapter"), int32_t(5));
        TakeLines();
        EXPECT_FALSE(LoadNow("damaged")) << damaged.mWhat;
        const std::vector<std::string> reports = TakeReports("FileSystem");
        EXPECT_EQ(reports.size(), 1u) << damaged.mWhat << ": " << (reports.empty() ? "" : reports[0]) << " / "
                                      << (reports.size() > 1 ? reports[1] : "");
        EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"keep.scene"})) << damaged.mWhat;
        EXPECT_NE(ScriptManager::GetState(), nullptr) << damaged.mWhat;
        EXPECT_EQ(ScriptManager::GetBootScript(), String()) << damaged.mWhat;
        int32_t chapter = 0;
        GetOrCreatePropertySet(String("journal.prop")).GetObject()->GetKeyValue(Symbol("Chapter"), chapter);
        EXPECT_EQ(chapter, 5) << damaged.mWhat;
        EXPECT_FALSE(
            SaveGame::CheckSaveBytes(std::vector<uint8_t>(damaged.mBytes.begin(), damaged.mBytes.end())))
            << damaged.mWhat;
    }
    EXPECT_FALSE(mCache.ExistObject(String("unopened.scene")));
    EXPECT_TRUE(SaveGame::CheckSaveBytes(std::vector<uint8_t>(good.begin(), good.end())));
}

} // namespace cvtest
