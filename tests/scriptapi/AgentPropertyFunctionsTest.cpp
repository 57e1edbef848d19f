// The property, controller and render script functions over the street: a hero made from "hero.prop"
// (which inherits "walker.prop") and placed by a scene set with two class sets, keys read with and
// without their parents, groups of keys removed and imported (with the reports of a set that is not a
// parent and of the agent's own set), the controllers of the hero, lighting groups, and the alpha of a
// renderable agent's mesh, which AgentPreLoad readies ahead of drawing.
#include <gtest/gtest.h>

#include <string>

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "foundation/Map.h"
#include "foundation/Quaternion.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/AgentModules.h"
#include "tests/scriptapi/SceneScriptFixture.h"

namespace cvtest {
namespace {

class AgentPropertyFunctionsTest : public SceneScriptTest {
protected:
    AgentPropertyFunctionsTest() {
        PropertySet* const walker = MakeSet("walker.prop").GetObject();
        walker->SetKeyValue(Symbol("Walk Speed"), 1.5f);
        walker->SetKeyValue(Symbol("Gait"), String("stroll"));
        mHeroClass = MakeSet("hero_class.prop", {"walker.prop"});
        mHeroClass.GetObject()->SetKeyValue(Symbol("Title"), String("lamplighter"));
        mpHero = mpStreet->CreateAgent(String("hero"), mHeroClass, Vector3(), Quaternion(), false);
        mpHero->GetAgentProps().GetObject()->SetKeyValue(Symbol("Mood"), String("calm"));
        const Handle<PropertySet> door = MakeSet("door_class.prop");
        door.GetObject()->SetKeyValue(Symbol("Gait"), String("none"));
        mpDoor = mpStreet->CreateAgent(String("door"), door, Vector3(), Quaternion(), false);
        ScriptErrors();
    }
    PropertySet* HeroOwn() const { return mpHero->GetAgentProps().GetObject(); }
    Handle<PropertySet> mHeroClass;
    Agent* mpHero = nullptr;
    Agent* mpDoor = nullptr;
};

// The third argument false finds only the agent set's own keys; absent, the parents are searched too.
TEST_F(AgentPropertyFunctionsTest, GetPropertyWithAndWithoutParents) {
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"AgentGetProperty('hero', 'Mood')", "calm"},
        {"AgentGetProperty('hero', 'Mood', false)", "calm"},
        {"AgentGetProperty('hero', 'Walk Speed')", "1.5"},
        {"AgentGetProperty('hero', 'walk speed', true)", "1.5"},
        {"AgentGetProperty('hero', 'Walk Speed', false)", "nil"},
        {"AgentGetProperty('hero', 'Nothing')", "nil"},
        {"AgentGetProperty('nobody', 'Mood')", "nil"},
        {"AgentHasProperty('hero', 'Walk Speed')", "true"},
        {"AgentHasProperty('hero', 'Nothing')", "false"},
        {"AgentHasProperty('nobody', 'Mood')", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(std::string("return ") + c.call), c.result) << c.call;
    Run("AgentSetProperty('hero', 'Walk Speed', 2.25)");
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Walk Speed')"), "2.25");
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Walk Speed', false)"), "2.25")
        << "written into the agent";
    EXPECT_EQ(Run("return PropertyGet('walker.prop', 'Walk Speed')"), "1.5") << "the class set keeps its own";
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Each of the agent's sets as a script object, and the class sets as separate results.
TEST_F(AgentPropertyFunctionsTest, TheAgentsSets) {
    EXPECT_EQ(Run("return AgentGetProperties('hero') ~= nil and AgentGetTransientProperties('hero') ~= nil "
                  "and AgentGetRuntimeProperties('hero') ~= nil"),
              "true");
    EXPECT_EQ(Run("return PropertyGet(AgentGetSceneProperties('hero'), 'Title')"), "lamplighter");
    EXPECT_EQ(Run("return select('#', AgentGetClassProperties('hero'))"), "1");
    EXPECT_EQ(Run("return PropertyGet(AgentGetClassProperties('hero'), 'Title')"), "lamplighter");
    Run("AgentSetSceneProperty('hero', 'Title', 'keeper')");
    EXPECT_EQ(Run("return PropertyGet(AgentGetSceneProperties('hero'), 'Title')"), "keeper");
    EXPECT_EQ(Run("return AgentGetProperties('nobody')"), "nil");
    EXPECT_EQ(Run("return AgentGetClassProperties('nobody')"), "nil");
}

// A scene set with two parents gives two class sets (a base set flagged 0x2 hands the scene set its own
// parents).
TEST_F(AgentPropertyFunctionsTest, TwoClassSetsGiveTwoResults) {
    MakeSet("lamp_a.prop").GetObject()->SetKeyValue(Symbol("Glow"), 1.0f);
    MakeSet("lamp_b.prop").GetObject()->SetKeyValue(Symbol("Glow"), 2.0f);
    const Handle<PropertySet> base = MakeSet("lamp.prop", {"lamp_a.prop", "lamp_b.prop"});
    base.GetObject()->SetPropertyFlags(0x2);
    mpStreet->CreateAgent(String("lamp"), base, Vector3(), Quaternion(), false);
    Agent* const lamp = Agent::FindAgent(Symbol("lamp"));
    ASSERT_NE(lamp, nullptr);
    Set<Handle<PropertySet>> classes;
    lamp->GetClassProperties(classes);
    ASSERT_EQ(classes.size(), 2u) << "the scene set's parents";
    EXPECT_EQ(Run("return select('#', AgentGetClassProperties('lamp'))"), "2");
    EXPECT_EQ(Run("local a, b = AgentGetClassProperties('lamp') "
                  "return PropertyGet(a, 'Glow') + PropertyGet(b, 'Glow')"),
              "3");
}

// Removal: the agent's own values of the group's keys go, so its parents' values show again.
TEST_F(AgentPropertyFunctionsTest, RemoveKeyValues) {
    Run("AgentSetProperty('hero', 'Walk Speed', 3) AgentSetProperty('hero', 'Gait', 'run')");
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Gait', false)"), "run");
    // A = the hero's class set, B = its parent: the keys of the walker come back from the class sets.
    Run("AgentRemovePropertyKeyValues('hero', 'hero_class.prop', 'walker.prop')");
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Gait', false)"), "nil");
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Walk Speed')"), "1.5");
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Mood')"), "calm") << "not in the group";
    // The agent's own set as A: reported, nothing removed.
    Run("AgentSetProperty('hero', 'Gait', 'run')");
    const std::string own = "AgentGetProperties('hero')";
    Run("AgentRemovePropertyKeyValues('hero', " + own + ")");
    EXPECT_GE(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Gait', false)"), "run");
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Mood')"), "calm");
}

// Import with one set: a set is not its own parent, so the call is reported, and the keys still come in.
TEST_F(AgentPropertyFunctionsTest, ImportKeyValues) {
    Run("AgentImportPropertyKeyValues('hero', 'door_class.prop')");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Gait', false)"), "none");
    // Two sets, B a parent of A: A's values for B's keys, A's own override of the walker's gait included.
    mHeroClass.GetObject()->SetKeyValue(Symbol("Gait"), String("march"));
    Run("AgentImportPropertyKeyValues('hero', 'hero_class.prop', 'walker.prop')");
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Gait', false)"), "march");
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Walk Speed', false)"), "1.5");
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Title', false)"), "nil") << "not a key of the group";
    // From another agent: the door's values of its own set's keys.
    Run("AgentImportAgentPropertyKeyValues('door', 'hero', 'walker.prop')");
    EXPECT_EQ(Run("return AgentGetProperty('door', 'Walk Speed', false)"), "1.5");
    Run("AgentImportAgentPropertyKeyValues('door', 'hero')");
    EXPECT_EQ(Run("return AgentGetProperty('door', 'Mood', false)"), "calm");
    EXPECT_EQ(Run("return AgentIsParentProperty('hero', 'walker.prop')"), "true");
    EXPECT_EQ(Run("return AgentIsParentProperty('hero', 'door_class.prop')"), "false");
    EXPECT_EQ(Run("return AgentIsParentProperty('hero', 'missing.prop')"), "false");
}

// The controllers that play on the agent and the highest priority among them.
TEST_F(AgentPropertyFunctionsTest, Controllers) {
    EXPECT_EQ(Run("return AgentGetPriorityOfHighestPriorityContoller('hero')"), "-2147483648");
    EXPECT_EQ(Run("return #AgentGetControllers('hero')"), "0");
    AnimationManager* const manager = AnimationManager::Get(*mpHero, true);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Run("return AgentGetPriorityOfHighestPriorityContoller('hero')"), "-2147483648");
    {
        const Ptr<PlaybackController> low(new PlaybackController());
        const Ptr<PlaybackController> high(new PlaybackController());
        low->SetPriority(-600);
        high->SetPriority(35);
        manager->mpControllers.insert(low);
        manager->mpControllers.insert(high);
        EXPECT_EQ(Run("return AgentGetPriorityOfHighestPriorityContoller('hero')"), "35");
        EXPECT_EQ(Run("return #AgentGetControllers('hero')"), "2");
        EXPECT_EQ(Run("return AgentGetControllers('nobody')"), "nil");
        EXPECT_EQ(Run("return AgentGetPriorityOfHighestPriorityContoller('nobody')"), "nil");
        manager->mpControllers.clear();
    }
    // Unheld controllers stay in the global list until a frame step or a kill lets them go: none outlives
    // the test to be taken for a later test's own.
    PlaybackController::KillAll();
}

// Every texture of the inherited lighting-group map moves to the named group, in the agent's own key; an
// agent without the key is left alone.
TEST_F(AgentPropertyFunctionsTest, LightingForAllTextures) {
    Map<Symbol, Symbol> groups;
    groups[Symbol("skin")] = Symbol("day");
    groups[Symbol("cloth")] = Symbol("day");
    PropertySet* const walker = Handle<PropertySet>(String("walker.prop")).GetObject();
    walker->SetKeyValue(Symbol("Render Lighting Groups"), groups);
    Run("AgentSetLightingForAllTextures('hero', 'night')");
    Map<Symbol, Symbol> own;
    ASSERT_TRUE(HeroOwn()->RemoveKey(Symbol("Render Lighting Groups"), false)) << "the agent's own key";
    ASSERT_TRUE(HeroOwn()->GetSymbolMapValue(Symbol("Render Lighting Groups"), own, true));
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[Symbol("skin")], Symbol("night"));
    EXPECT_EQ(own[Symbol("cloth")], Symbol("night"));
    Map<Symbol, Symbol> inherited;
    ASSERT_TRUE(walker->GetSymbolMapValue(Symbol("Render Lighting Groups"), inherited, false));
    EXPECT_EQ(inherited[Symbol("skin")], Symbol("day")) << "the class set keeps its own";
    Run("AgentSetLightingForAllTextures('door', 'night')");
    EXPECT_FALSE(mpDoor->GetAgentProps().GetObject()->ExistKey(Symbol("Render Lighting Groups"), true));
}

// A mesh that draws as alpha, or whose base mesh has a triangle set blended by alpha; no mesh, none.
TEST_F(AgentPropertyFunctionsTest, AlphaBlendedTexture) {
    PropertySet* const module = MakeSet("module_renderable.prop").GetObject();
    module->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>());
    module->SetKeyValue(Symbol("Render Force As Alpha"), false);
    AgentModules::LoadPropertySets();
    InstallRenderObjectSeams();
    for (const char* name : {"plain.d3dmesh", "glass.d3dmesh"}) {
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String(name);
        mesh->mTriangleSets.PushBackDefault();
        mesh->mTriangleSets.PushBackDefault().mAlphaMode =
            std::string(name) == "glass.d3dmesh" ? eBlendModeAlpha : eBlendModeAlphaTest;
        mCache.AddObject(String(name), mesh, GetMetaClassDescription<D3DMesh>());
    }
    for (const char* name : {"plain", "glass", "forced"}) {
        const Handle<PropertySet> set =
            MakeSet(std::string(name) + "_class.prop", {"module_renderable.prop"});
        const char* const mesh = std::string(name) == "glass" ? "glass.d3dmesh" : "plain.d3dmesh";
        set.GetObject()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String(mesh)));
        if (std::string(name) == "forced")
            set.GetObject()->SetKeyValue(Symbol("Render Force As Alpha"), true);
        mpStreet->CreateAgent(String(name), set, Vector3(), Quaternion(), false);
    }
    PropertySet::ProcessModifiedSets();
    const struct {
        const char* agent;
        const char* result;
    } cases[] = {
        {"plain", "false"}, {"glass", "true"}, {"forced", "true"}, {"hero", "false"}, {"nobody", "false"}};
    for (const auto& c : cases)
        EXPECT_EQ(Run(std::string("return AgentHasAlphaBlendedTexture('") + c.agent + "')"), c.result)
            << c.agent;
    // Resetting the skeleton's data rebuilds the mesh's bindings and keeps its mesh; a skeleton that
    // cannot be had changes nothing.
    Run("AgentResetSkeletonHomogenousInfo('glass', 'missing.skl')");
    EXPECT_EQ(Run("return AgentHasAlphaBlendedTexture('glass')"), "true");
}

// AgentPreLoad readies a renderable agent's mesh before its first frame; an agent without a mesh, or no
// agent, is passed over and nothing is answered.
TEST_F(AgentPropertyFunctionsTest, PreLoadPreparesTheMesh) {
    PropertySet* const module = MakeSet("module_renderable.prop").GetObject();
    module->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>());
    AgentModules::LoadPropertySets();
    InstallRenderObjectSeams();
    D3DMesh* const mesh = new D3DMesh();
    mesh->mName = String("lamp.d3dmesh");
    mesh->mTriangleSets.PushBackDefault();
    mCache.AddObject(String("lamp.d3dmesh"), mesh, GetMetaClassDescription<D3DMesh>());
    const Handle<PropertySet> set = MakeSet("lamp_class.prop", {"module_renderable.prop"});
    set.GetObject()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("lamp.d3dmesh")));
    Agent* const lamp = mpStreet->CreateAgent(String("lamp"), set, Vector3(), Quaternion(), false);
    PropertySet::ProcessModifiedSets();
    const RenderObject_Mesh* const object = RenderObject_Mesh::FindForAgent(*lamp);
    ASSERT_NE(object, nullptr);
    ASSERT_FALSE(object->IsPreparedToDraw());
    EXPECT_EQ(Run("return select('#', AgentPreLoad('lamp'))"), "0");
    EXPECT_TRUE(object->IsPreparedToDraw());
    for (const char* other : {"'door'", "'nobody'", "nil"})
        EXPECT_EQ(Run(std::string("return select('#', AgentPreLoad(") + other + "))"), "0") << other;
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Damaged arguments: nothing is thrown, the failure results come back.
TEST_F(AgentPropertyFunctionsTest, DamagedArguments) {
    const char* const calls[] = {
        "AgentGetProperty()",
        "AgentGetProperty('hero', {}, {})",
        "AgentSetProperty('hero')",
        "AgentSetProperty('hero', 'Walk Speed', {})",
        "AgentRemovePropertyKeyValues('hero', 12, 'walker.prop')",
        "AgentImportPropertyKeyValues('hero', 'walker.prop', {}, 1)",
        "AgentImportAgentPropertyKeyValues('hero', 'nobody')",
        "AgentImportAgentPropertyKeyValues('hero', 'door', 0/0)",
        "AgentIsParentProperty('hero', {})",
        "AgentSetLightingForAllTextures({}, {})",
        "AgentHasAlphaBlendedTexture(1e38)",
        "AgentResetSkeletonHomogenousInfo('hero', {})",
        "AgentGetControllers(false)",
    };
    for (const char* call : calls)
        EXPECT_EQ(Run(std::string("return select('#', ") + call + ")").rfind("error", 0), std::string::npos)
            << call;
    EXPECT_EQ(Run("return AgentGetProperty('hero', 'Walk Speed')"), "1.5");
}

} // namespace
} // namespace cvtest
