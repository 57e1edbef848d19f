// The light-group and light-map script functions over the mesh render-object tests' game: a lamp whose
// class set lists light groups, and a hero whose mesh "lit.d3dmesh" has two diffuse textures and the light
// maps room_000, room_001 and room_000 again.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "scene/LightInstance.h"
#include "scriptapi/LightMapName.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

Set<Symbol> GroupSet(std::initializer_list<const char*> names) {
    Set<Symbol> set;
    for (const char* name : names)
        set.insert(Symbol(name));
    return set;
}

class LightGroupFunctions : public MeshRenderObjectTest {
protected:
    LightGroupFunctions() {
        for (const char* name : {"room_000.d3dtx", "room_001.d3dtx", "night_000.d3dtx", "day_000.d3dtx"})
            mCache.AddObject(String(name), new C3Texture(), GetMetaClassDescription<C3Texture>());
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String("lit.d3dmesh");
        mesh->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
        mesh->mTextures[0].PushBack(MeshTexture("skin.d3dtx", "skin"));
        mesh->mTextures[0].PushBack(MeshTexture("cloth.d3dtx", "cloth"));
        for (const char* map : {"room_000.d3dtx", "room_001.d3dtx", "room_000.d3dtx"})
            mesh->mTextures[1].PushBack(MeshTexture(map, map));
        for (int i = 0; i < 3; ++i) {
            D3DMesh::TriangleSet& set = mesh->mTriangleSets.PushBackDefault();
            set.mTxIndex[0] = i % 2;
            set.mTxIndex[1] = i;
        }
        mCache.AddObject(String("lit.d3dmesh"), mesh, GetMetaClassDescription<D3DMesh>());

        mLampClass = MakeSet("lamp_class.prop", {"module_light.prop"});
        mLampClass.GetObject()->SetKeyValue(Symbol("Light Groups"), GroupSet({"a", "b"}));
        mpLamp = mpScene->CreateAgent(String("lamp"), mLampClass, Vector3(), Quaternion(), false);
        mpHero = MakeRenderableAgent("hero", "lit.d3dmesh");
        StartScripts();
        TakeLines();
    }
    static PropertySet& Props(const Handle<PropertySet>& handle) { return *handle.GetObject(); }
    RenderObject_Mesh::TextureInstance& LightMap(int i) { return MeshOf(mpHero)->mTextureInstances[1][i]; }

    Handle<PropertySet> mLampClass;
    Agent* mpLamp = nullptr;
    Agent* mpHero = nullptr;
};

// A group the set has already (any letter case) stores nothing, not even a key of the agent's own; a
// group removed that only the class set lists leaves an own key without it; the light follows.
TEST_F(LightGroupFunctions, AddAndRemoveGroups) {
    ASSERT_NE(mpLamp, nullptr);
    PropertySet& sceneProps = Props(mpLamp->GetSceneProps());
    Eval("LightAddGroup('lamp', 'A')");
    EXPECT_FALSE(sceneProps.ExistKey(Symbol("Light Groups"), false));

    Eval("LightRemoveGroup('lamp', 'a')");
    Set<Symbol> own;
    ASSERT_TRUE(sceneProps.GetSymbolSetValue(Symbol("Light Groups"), own, false));
    EXPECT_EQ(own, GroupSet({"b"}));
    Set<Symbol> inherited;
    ASSERT_TRUE(Props(mLampClass).GetSymbolSetValue(Symbol("Light Groups"), inherited, false));
    EXPECT_EQ(inherited, GroupSet({"a", "b"}));

    Eval("LightAddGroup('lamp', 'Night')");
    PropertySet::ProcessModifiedSets();
    const LightInstance* const light = LightInstance::FindForAgent(*mpLamp);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->mGroups, GroupSet({"b", "night"}));
    // A removal of a group the set lacks writes nothing either.
    const uint32_t modification = sceneProps.GetModification();
    Eval("LightRemoveGroup('lamp', 'c') LightAddGroup('nobody', 'c') LightAddGroup(nil, 'c')");
    EXPECT_EQ(sceneProps.GetModification(), modification);
}

// A group name that is not a string is the empty name: a number does not count as its text.
TEST_F(LightGroupFunctions, GroupNameThatIsNoStringIsEmpty) {
    ASSERT_NE(mpLamp, nullptr);
    PropertySet& sceneProps = Props(mpLamp->GetSceneProps());
    Eval("LightAddGroup('lamp', 7)");
    Set<Symbol> own;
    ASSERT_TRUE(sceneProps.GetSymbolSetValue(Symbol("Light Groups"), own, false));
    EXPECT_EQ(own, GroupSet({"a", "b", ""}));
    Eval("LightRemoveGroup('lamp', {})");
    ASSERT_TRUE(sceneProps.GetSymbolSetValue(Symbol("Light Groups"), own, false));
    EXPECT_EQ(own, GroupSet({"a", "b"}));
}

// Every diffuse texture of the mesh joins the group: in the scene set by default, in the runtime set when
// exactly three arguments say false; a fourth argument leaves the third unread.
TEST_F(LightGroupFunctions, ShaderSetLightGroupChoosesTheSet) {
    ASSERT_NE(MeshOf(mpHero), nullptr);
    Map<Symbol, Symbol> groups;
    Eval("ShaderSetLightGroup('hero', 'Warm', false)");
    ASSERT_TRUE(
        Props(mpHero->GetRuntimeProps()).GetSymbolMapValue(Symbol("Render Lighting Groups"), groups, false));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[Symbol("skin.d3dtx")], Symbol("warm"));
    EXPECT_EQ(groups[Symbol("cloth.d3dtx")], Symbol("warm"));
    EXPECT_FALSE(Props(mpHero->GetSceneProps()).ExistKey(Symbol("Render Lighting Groups"), false));

    Eval("ShaderSetLightGroup('hero', 'cold', false, 1)");
    Map<Symbol, Symbol> sceneGroups;
    ASSERT_TRUE(Props(mpHero->GetSceneProps())
                    .GetSymbolMapValue(Symbol("Render Lighting Groups"), sceneGroups, false));
    EXPECT_EQ(sceneGroups[Symbol("skin.d3dtx")], Symbol("cold"));
}

// Light-map names: three digits at least, all of them beyond 999.
TEST_F(LightGroupFunctions, LightMapNames) {
    const struct {
        int index;
        const char* name;
    } cases[] = {
        {0, "room_000.d3dtx"}, {7, "room_007.d3dtx"}, {42, "room_042.d3dtx"}, {1000, "room_1000.d3dtx"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(LightMapName(String("room"), c.index).c_str()), c.name) << c.index;
}

// With room_000, room_001 and night_000 only, the scene's record of the hero gets the single pair
// room_000 -> night_000; an agent name the scene lacks stores nothing.
TEST_F(LightGroupFunctions, OverridesStoredInTheScene) {
    Eval("ShaderOverrideLightMapTexturesInScene('mesh.scene', 'hero', 'room', 'night')");
    Scene::AgentInfo* const info = mpScene->FindAgentInfo(Symbol("hero"));
    ASSERT_NE(info, nullptr);
    Map<String, String> pairs;
    ASSERT_TRUE(info->mAgentSceneProps.GetKeyValue(Symbol("Render LightMap Overrides"), pairs, false));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[String("room_000.d3dtx")], String("night_000.d3dtx"));

    Eval("ShaderOverrideLightMapTexturesInScene('mesh.scene', 'hero', 'cellar', 'night')");
    ASSERT_TRUE(info->mAgentSceneProps.GetKeyValue(Symbol("Render LightMap Overrides"), pairs, false));
    EXPECT_TRUE(pairs.empty()) << "stored also when no pair was found";
    Eval("ShaderOverrideLightMapTexturesInScene('mesh.scene', 'nobody', 'room', 'night')");
    EXPECT_EQ(mpScene->FindAgentInfo(Symbol("nobody")), nullptr);
}

// The set swap shows night_000 where room_000 was (both entries share one instance), stops at the first
// number without a pair, keeps the script mark as it was, and with store records the pairs.
TEST_F(LightGroupFunctions, SetSwapAppliesAndStores) {
    RenderObject_Mesh* const mesh = MeshOf(mpHero);
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    ASSERT_EQ(mesh->GetLightMapInstanceCount(), 2);
    Eval("ShaderOverrideLightMapTextures('hero', 'room', 'night', true)");
    EXPECT_EQ(LightMap(0).mhCurrentTexture.GetObjectName(), String("night_000.d3dtx"));
    EXPECT_FALSE(LightMap(0).mbTextureSet);
    EXPECT_EQ(LightMap(1).mhCurrentTexture.GetObjectName(), String("room_001.d3dtx"));
    Map<String, String> pairs;
    ASSERT_TRUE(
        Props(mpHero->GetSceneProps()).GetKeyValue(Symbol("Render LightMap Overrides"), pairs, false));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[String("room_000.d3dtx")], String("night_000.d3dtx"));

    // The mesh's entries keep their own names: a set it does not list changes nothing, and without store
    // nothing is recorded.
    Eval("ShaderOverrideLightMapTextures('hero', 'night', 'day', false)");
    EXPECT_EQ(LightMap(0).mhCurrentTexture.GetObjectName(), String("night_000.d3dtx"));
    ASSERT_TRUE(
        Props(mpHero->GetSceneProps()).GetKeyValue(Symbol("Render LightMap Overrides"), pairs, false));
    EXPECT_EQ(pairs.size(), 1u);
}

// One light map swapped by the script is held against later key changes; names are compared exactly.
TEST_F(LightGroupFunctions, SingleSwapIsHeld) {
    RenderObject_Mesh* const mesh = MeshOf(mpHero);
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    Eval("ShaderOverrideLightMapTexture('hero', 'room_001.d3dtx', 'day_000.d3dtx')");
    EXPECT_EQ(LightMap(1).mhCurrentTexture.GetObjectName(), String("day_000.d3dtx"));
    EXPECT_TRUE(LightMap(1).mbTextureSet);
    // A texture that does not load, or no agent: nothing.
    Eval("ShaderOverrideLightMapTexture('hero', 'room_000.d3dtx', 'missing.d3dtx')"
         "ShaderOverrideLightMapTexture('nobody', 'room_000.d3dtx', 'day_000.d3dtx')");
    EXPECT_EQ(LightMap(0).mhCurrentTexture.GetObjectName(), String("room_000.d3dtx"));
    EXPECT_TRUE(TakeReports("ScriptError").empty());
}

} // namespace
} // namespace cvtest
