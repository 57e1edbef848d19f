// The agent map's lookups: actors by agent (exact) and agents by actor (case ignored), agents of a model
// and models of an agent walked with a previous name, edits that add missing agents, the checksum, and
// the game's map named by the engine preferences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameEngine.h"
#include "foundation/CRC32.h"
#include "object/HandleObjectInfo.h"
#include "object/PropertySet.h"
#include "scene/AgentMap.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

using AgentMapQueriesTest = SceneTest;

// hero (actor Hero, models cape and hero), guard and guard2 (both model guard.d3dmesh, guard2 played by
// "Night Watch"), lamp (no actor, no models).
AgentMap MakeQueryMap() {
    AgentMap map;
    map.SetActor(String("Hero"), String("hero"));
    map.AddModel(String("hero.d3dmesh"), String("hero"));
    map.AddModel(String("cape.d3dmesh"), String("hero"));
    map.AddModel(String("guard.d3dmesh"), String("guard"));
    map.AddModel(String("Guard.D3DMesh"), String("guard2"));
    map.SetActor(String("Night Watch"), String("guard2"));
    map.SetActor(String(""), String("lamp"));
    return map;
}

// Actor by agent is exact; agent by actor ignores case and answers the first in key order.
TEST_F(AgentMapQueriesTest, ActorLookupCaseRules) {
    const AgentMap map = MakeQueryMap();
    struct Case {
        const char* mpAgent;
        const char* mpActor;
    };
    const Case toActor[] = {
        {"hero", "Hero"}, {"HERO", ""}, {"guard2", "Night Watch"}, {"lamp", ""}, {"x", ""}};
    for (const Case& c : toActor)
        EXPECT_EQ(map.AgentToActor(String(c.mpAgent)), String(c.mpActor)) << c.mpAgent;
    const Case toAgent[] = {{"hero", "hero"},
                            {"guard2", "NIGHT WATCH"},
                            {"guard2", "night watch"},
                            {"", "Night"},
                            {"", "nobody"}};
    for (const Case& c : toAgent)
        EXPECT_EQ(map.ActorToAgent(String(c.mpActor)), String(c.mpAgent)) << c.mpActor;
    // The lamp's empty actor: the first agent without one.
    EXPECT_EQ(map.ActorToAgent(String()), String("guard"));
    EXPECT_TRUE(map.HasEntries());
    EXPECT_FALSE(AgentMap().HasEntries());
}

// Two agents of one model, walked by passing each answer back: the first, the second, then empty; the
// model and the previous agent both match ignoring case; an unknown previous agent ends the walk.
TEST_F(AgentMapQueriesTest, ModelToAgentsWalk) {
    const AgentMap map = MakeQueryMap();
    const String model("GUARD.d3dmesh");
    const String first = map.ModelToAgents(model);
    EXPECT_EQ(first, String("guard"));
    const String second = map.ModelToAgents(model, &first);
    EXPECT_EQ(second, String("guard2"));
    EXPECT_EQ(map.ModelToAgents(model, &second), String());
    const String shouted("GUARD");
    EXPECT_EQ(map.ModelToAgents(model, &shouted), String("guard2"));
    const String unknown("visitor");
    EXPECT_EQ(map.ModelToAgents(model, &unknown), String());
    EXPECT_EQ(map.ModelToAgents(String("hat.d3dmesh")), String());
}

// Models of an agent in set order after a previous model (matched ignoring case); the last model, a
// missing previous one, an agent without models or a missing agent give empty.
TEST_F(AgentMapQueriesTest, AgentToModelsWalk) {
    const AgentMap map = MakeQueryMap();
    const String hero("hero");
    EXPECT_EQ(map.AgentToModels(hero), String("cape.d3dmesh"));
    const String cape("CAPE.d3dmesh");
    EXPECT_EQ(map.AgentToModels(hero, &cape), String("hero.d3dmesh"));
    const String last("hero.d3dmesh");
    EXPECT_EQ(map.AgentToModels(hero, &last), String());
    const String missing("hat.d3dmesh");
    EXPECT_EQ(map.AgentToModels(hero, &missing), String());
    EXPECT_EQ(map.AgentToModels(String("lamp")), String());
    EXPECT_EQ(map.AgentToModels(String("Hero")), String()) << "the agent's name is exact";
}

// SetActor and AddModel add a missing agent under its name, with its name in the entry; on an agent
// already there they change only what they set.
TEST_F(AgentMapQueriesTest, EditsAddMissingAgents) {
    AgentMap map;
    map.AddModel(String("boat.d3dmesh"), String("boat"));
    ASSERT_EQ(map.maAgents.size(), 1u);
    const AgentMap::AgentMapEntry& boat = map.maAgents[String("boat")];
    EXPECT_EQ(boat.mzName, String("boat"));
    EXPECT_EQ(boat.mzActor, String());
    map.SetActor(String("Skipper"), String("boat"));
    map.AddModel(String("boat.d3dmesh"), String("boat"));
    EXPECT_EQ(boat.mzActor, String("Skipper"));
    EXPECT_EQ(boat.mazModels.size(), 1u);
    map.SetActor(String("Gull"), String("gull"));
    EXPECT_EQ(map.maAgents[String("gull")].mzName, String("gull"));
    EXPECT_TRUE(map.maAgents[String("gull")].mazModels.empty());

    Set<String> names;
    names.insert(String("already"));
    map.CollectAgentNames(names);
    EXPECT_EQ(std::vector<String>(names.begin(), names.end()),
              (std::vector<String>{String("already"), String("boat"), String("gull")}));
}

// The checksum runs over names, actors and models in key order with nothing between them: 0 for an
// empty map, the CRC-32 of "heroHerocape.d3dmeshhero.d3dmesh" for one agent, and a change of where one
// text ends and the next begins leaves it alone.
TEST_F(AgentMapQueriesTest, Checksum) {
    EXPECT_EQ(AgentMap().ComputeCrc(), 0u);
    AgentMap one;
    one.SetActor(String("Hero"), String("hero"));
    one.AddModel(String("hero.d3dmesh"), String("hero"));
    one.AddModel(String("cape.d3dmesh"), String("hero"));
    const std::string joined = "heroHerocape.d3dmeshhero.d3dmesh";
    EXPECT_EQ(one.ComputeCrc(), CRC32(0, joined.data(), joined.size()));
    // "123456789" is the check text of CRC-32: 0xCBF43926.
    AgentMap check;
    check.SetActor(String("456"), String("123"));
    check.AddModel(String("789"), String("123"));
    EXPECT_EQ(check.ComputeCrc(), 0xCBF43926u);
    AgentMap shifted;
    shifted.SetActor(String("3456"), String("12"));
    shifted.AddModel(String("789"), String("12"));
    EXPECT_EQ(shifted.ComputeCrc(), 0xCBF43926u);
}

// The game's map over a bare engine's preferences.
class AgentMapGameMapTest : public SceneTest {
protected:
    AgentMapGameMapTest() { mpEngine = GameEngine::CreateBare(); }
    ~AgentMapGameMapTest() override { GameEngine::DestroyBare(); }
    void WriteAmap(const char* name, const char* agent, const char* actor) {
        AgentMap map;
        map.SetActor(String(actor), String(agent));
        const std::vector<uint8_t> bytes = WriteDescribedChecked(map);
        WriteFile(GameFolder::ePack, name, std::string(bytes.begin(), bytes.end()));
    }
    GameEngine* mpEngine = nullptr;
};

// Without the preference (or with it holding no text) the handle is empty; the key is searched in the
// preference set's parents. The first call that names a map loads it at once; later ones leave the load
// to the handle's first use. (Declared first among the tests that name a game map: the first call is
// the process's.)
TEST_F(AgentMapGameMapTest, NamedByThePreference) {
    ASSERT_NE(mpEngine, nullptr);
    EXPECT_TRUE(AgentMap::GetGameAgentMap().IsEmpty());
    PropertySet& prefs = *GameEngine::GetPreferences();
    prefs.SetKeyValue(Symbol("Agent Map"), 3);
    EXPECT_TRUE(AgentMap::GetGameAgentMap().IsEmpty()) << "not a String";
    prefs.RemoveKey(Symbol("Agent Map"));

    WriteAmap("first.amap", "hero", "Hero");
    WriteAmap("second.amap", "lamp", "Lamplighter");
    const Handle<PropertySet> defaults = MakeSet("prefs_agentmap.prop");
    defaults.GetObject()->SetKeyValue(Symbol("Agent Map"), String("first.amap"));
    prefs.AddParent(defaults);
    const Handle<AgentMap> first = AgentMap::GetGameAgentMap();
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(first.GetObjectName(), String("first.amap"));
    EXPECT_TRUE(first.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_Loaded))
        << "the first call loads the map";

    prefs.SetKeyValue(Symbol("Agent Map"), String("second.amap"));
    const Handle<AgentMap> second = AgentMap::GetGameAgentMap();
    EXPECT_EQ(second.GetObjectName(), String("second.amap"));
    EXPECT_FALSE(second.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_Loaded))
        << "later calls leave the load to the first use";
    ASSERT_NE(second.GetObject(), nullptr);
    EXPECT_EQ(second.GetObject()->AgentToActor(String("lamp")), String("Lamplighter"));
}

// A read that changes the content saves the game's map over its file; one that gives the same content
// does not. The file carries bytes after the map, which the reader leaves alone and a save drops.
TEST_F(AgentMapGameMapTest, ReadTextSavesOnlyChangedContent) {
    ASSERT_NE(mpEngine, nullptr);
    AgentMap stored;
    stored.SetActor(String("Hero"), String("hero"));
    stored.AddModel(String("hero.d3dmesh"), String("hero"));
    const std::vector<uint8_t> bytes = WriteDescribedChecked(stored);
    const std::string file = std::string(bytes.begin(), bytes.end()) + "tail";
    WriteFile(GameFolder::ePack, "game.amap", file);
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Agent Map"), String("game.amap"));
    AgentMap* const game = AgentMap::GetGameAgentMap().GetObject();
    ASSERT_NE(game, nullptr);

    WriteFile(GameFolder::ePack, "agentmap.txt", "# the same content\nhero\tHero  hero.d3dmesh\n");
    game->ReadText();
    EXPECT_EQ(mTemp.ReadFile("pack/game.amap"), file) << "unchanged: not saved";

    WriteFile(GameFolder::ePack, "agentmap.txt", "hero Hero hero.d3dmesh\nlamp Lamplighter\n");
    game->ReadText();
    EXPECT_EQ(game->AgentToActor(String("lamp")), String("Lamplighter"));
    const std::string saved = mTemp.ReadFile("pack/game.amap");
    EXPECT_NE(saved, file) << "changed: saved";
    AgentMap reloaded;
    ASSERT_TRUE(ReadDescribed(std::vector<uint8_t>(saved.begin(), saved.end()), reloaded));
    EXPECT_EQ(reloaded.AgentToActor(String("lamp")), String("Lamplighter"));
}

} // namespace
} // namespace cvtest
