// The mesh render object's life: a new object's values, the file values its agent gives it at attach,
// its place in the scene and in its light groups from attach to the end of its agent, and the keys that
// change what is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/SceneLightGroup.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

struct FloatCase {
    const char* what;
    std::function<float(const RenderObject_Mesh&)> get;
    float expected;
};

// A new object recomputes everything at its first draw, draws with depth test and write, writes colour,
// culls, compares "less or equal", has unit scale, no constant alpha, no render masks, and the
// construction fog and colours (which differ from the module file's on purpose).
TEST(MeshRenderObjectNew, ConstructionValues) {
    const RenderObject_Mesh mesh(nullptr);
    EXPECT_EQ(mesh.GetRenderDirty(), 0x3Fu);
    EXPECT_TRUE(mesh.mbZTest);
    EXPECT_TRUE(mesh.mbZWrite);
    EXPECT_TRUE(mesh.mbColorWrite);
    EXPECT_TRUE(mesh.mbCulling);
    EXPECT_TRUE(mesh.mbDraw);
    EXPECT_FALSE(mesh.mbConstantAlpha);
    EXPECT_FALSE(mesh.mbPreparedToDraw);
    EXPECT_EQ(mesh.mZFunc.mZTestType, 4);
    EXPECT_EQ(mesh.mRenderMaskWrite.mVal, 1);
    EXPECT_EQ(mesh.mRenderMaskTest.mVal, 1);
    EXPECT_EQ(mesh.mShadingMode, 2);
    EXPECT_EQ(mesh.mSkinnedBoundsFrame, -1);
    EXPECT_EQ(mesh.mDebugRender.mVal, 1);
    EXPECT_TRUE(mesh.mBaseMeshInstance.mbVisible);
    EXPECT_FALSE(mesh.mBaseMeshInstance.mbDeformable);
    EXPECT_TRUE(mesh.GetD3DMesh().IsEmpty());
    const FloatCase cases[] = {
        {"object scale", [](const RenderObject_Mesh& m) { return m.mObjectScale; }, 1.0f},
        {"axis scale z", [](const RenderObject_Mesh& m) { return m.mAxisScale.z; }, 1.0f},
        {"constant alpha", [](const RenderObject_Mesh& m) { return m.mAlphaStreamValue; }, -1.0f},
        {"fog near", [](const RenderObject_Mesh& m) { return m.mFogMeshNearPlane; }, 10.0f},
        {"fog far", [](const RenderObject_Mesh& m) { return m.mFogMeshFarPlane; }, 100.0f},
        {"fog green", [](const RenderObject_Mesh& m) { return m.mFogMeshColor.g; }, 1.0f},
        {"diffuse blue", [](const RenderObject_Mesh& m) { return m.mDiffuseColor.b; }, 1.0f},
        {"emission red", [](const RenderObject_Mesh& m) { return m.mConstantEmission.r; }, 0.0f},
        {"colour correction", [](const RenderObject_Mesh& m) { return m.mConstantEmission.a; }, 1.0f},
        {"specular fresnel", [](const RenderObject_Mesh& m) { return m.mSpecularFresnel; }, 0.0f},
        {"sorted alpha ref", [](const RenderObject_Mesh& m) { return m.mSortedAlphaRef; }, 0.0f},
        {"outline max", [](const RenderObject_Mesh& m) { return m.mOutlineMaxSize; }, 1000.0f},
        {"previous object scale", [](const RenderObject_Mesh& m) { return m.mPrevObjectScale; }, 0.0f},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(c.get(mesh), c.expected) << c.what;
}

// Attach applies the agent's values through the setters: the module file's fog planes, colour
// correction, specular and sorted-alpha values replace the construction values, and the effect quality
// replaces the unset shading mode.
TEST_F(MeshRenderObjectTest, AttachTakesTheFileValues) {
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    const FloatCase cases[] = {
        {"fog near", [](const RenderObject_Mesh& m) { return m.mFogMeshNearPlane; }, 1.0f},
        {"fog far", [](const RenderObject_Mesh& m) { return m.mFogMeshFarPlane; }, 20.0f},
        {"colour correction", [](const RenderObject_Mesh& m) { return m.mConstantEmission.a; }, 0.0f},
        {"specular fresnel", [](const RenderObject_Mesh& m) { return m.mSpecularFresnel; }, 1.0f / 36.0f},
        {"sorted alpha ref", [](const RenderObject_Mesh& m) { return m.mSortedAlphaRef; }, 0.5f},
        {"renderer's specular fresnel",
         [](const RenderObject_Mesh& m) { return m.GetRenderValues().mSpecularFresnel; }, 1.0f / 36.0f},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(c.get(*mesh), c.expected) << c.what;
    EXPECT_TRUE(mesh->mbFXColorActive);
    EXPECT_TRUE(mesh->GetRenderValues().mbFXColorActive);
    EXPECT_NE(mesh->mShadingMode, 2);
    // The renderer reads the scene's settings through the mesh's view of it.
    EXPECT_EQ(mesh->GetRenderValues().mpScene, &mpScene->GetRenderValues());
    EXPECT_EQ(mesh->GetD3DMesh().GetObjectName(), String("hero.d3dmesh"));
    // The preparation has not run yet: the first draw runs it.
    EXPECT_FALSE(mesh->mbPreparedToDraw);
}

// The hero's object joins its scene's list at attach and, once prepared, its light groups: both skin
// and cloth map to "default" (no "Render Lighting Groups"), so one light-group instance holds the
// mesh; the set without a diffuse texture has none. The end of the agent takes the object out of both
// and unbinds every key.
TEST_F(MeshRenderObjectTest, AttachAndDetachHero) {
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mpScene->GetRenderObjects().GetCount(), 1);
    EXPECT_EQ(mpScene->GetRenderObjects().GetHead(), static_cast<RenderObjectInterface*>(mesh));
    EXPECT_EQ(mesh->GetAgent(), hero);

    mpScene->PrepareRenderObjects();
    ASSERT_TRUE(mesh->mbPreparedToDraw);
    SceneLightGroup* const group = mpScene->GetLightGroup(Symbol("default"), false);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetRenderObjects().GetSize(), 1);
    EXPECT_EQ(group->GetRenderObjects()[0], &mesh->GetRenderValues());
    ASSERT_EQ(mesh->mLightGroupInstances.GetSize(), 1);
    EXPECT_EQ(mesh->mTextureInstances[0].GetSize(), 2);
    const DCArray<RenderObject_Mesh::TriangleSetInstance>& sets = mesh->mBaseMeshInstance.mTriangleSets;
    ASSERT_EQ(sets.GetSize(), 3);
    EXPECT_EQ(sets[0].mLightGroupInstanceIndex, 0);
    EXPECT_EQ(sets[1].mLightGroupInstanceIndex, 0);
    EXPECT_EQ(sets[2].mLightGroupInstanceIndex, -1);
    // Every block is to be built at the first draw; the effects (0x10) were chosen at preparation.
    EXPECT_EQ(sets[2].mDirty, 0x2Fu);
    EXPECT_EQ(mesh->GetRenderDirty() & 0x20u, 0u);
    EXPECT_EQ(mesh->GetRenderValues().mLightGroupCount, 1);

    PropertySet* const props = hero->GetAgentProps().GetObject();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->GetKeyCallbackCount(Symbol("D3D Mesh")), 1);
    EXPECT_EQ(props->GetKeyCallbackCount(Symbol("Render Layer")), 1);
    EXPECT_EQ(props->GetKeyCallbackCount(Symbol("hero.d3dmesh - Visible")), 1);
    const Handle<PropertySet> keep = hero->GetAgentProps();

    mpScene->DeleteAgent(Symbol("hero"));
    EXPECT_EQ(mpScene->GetRenderObjects().GetCount(), 0);
    EXPECT_EQ(group->GetRenderObjects().GetSize(), 0);
    PropertySet* const left = keep.GetObject();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetKeyCallbackCount(Symbol("D3D Mesh")), 0);
    EXPECT_EQ(left->GetKeyCallbackCount(Symbol("Render Layer")), 0);
    EXPECT_EQ(left->GetKeyCallbackCount(Symbol("hero.d3dmesh - Visible")), 0);
}

// A mesh is lit by the lights of its light groups only; asking prepares it.
TEST_F(MeshRenderObjectTest, LitByTheLightsOfItsGroups) {
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    RenderLight lamp;
    RenderLight moon;
    mpScene->GetLightGroup(Symbol("default"), true)->AddLight(&lamp);
    mpScene->GetLightGroup(Symbol("night"), true)->AddLight(&moon);
    EXPECT_TRUE(mesh->IsLitByLight(&lamp));
    EXPECT_TRUE(mesh->mbPreparedToDraw);
    EXPECT_FALSE(mesh->IsLitByLight(&moon));
    mpScene->GetLightGroup(Symbol("default"), false)->RemoveLight(&lamp);
    mpScene->GetLightGroup(Symbol("night"), false)->RemoveLight(&moon);
}

// A scene's removal deletes its light groups before its agents go: the prepared mesh then leaves its
// scene without touching the deleted groups.
TEST_F(MeshRenderObjectTest, SceneRemovalEndsAPreparedMesh) {
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mpScene->PrepareRenderObjects();
    ASSERT_EQ(mesh->mLightGroupInstances.GetSize(), 1);
    mpScene->Remove();
    EXPECT_EQ(mpScene->GetRenderObjects().GetCount(), 0);
}

// An agent that does not carry the module gets no object; nor does one whose set is the module's
// ancestor only through another module.
TEST_F(MeshRenderObjectTest, OnlyRenderableAgentsGetAnObject) {
    Agent* const plain =
        mpScene->CreateAgent(String("plain"), MakeSet("plain_class.prop"), Vector3(), Quaternion(), true);
    EXPECT_EQ(MeshOf(plain), nullptr);
    EXPECT_EQ(mpScene->GetRenderObjects().GetCount(), 0);
    EXPECT_NE(MeshOf(MakeRenderableAgent("bare", "")), nullptr);
}

// Two textures mapped to one group share its instance; a texture the map leaves out joins "default".
// An equal map changes nothing; a different one makes the next draw prepare again.
TEST_F(MeshRenderObjectTest, LightingGroups) {
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> map;
        std::vector<std::string> groups; // per light-group instance, in order
        int32_t clothIndex;
    };
    const Case cases[] = {
        {"no map", {}, {"default"}, 0},
        {"cloth alone", {{"cloth.d3dtx", "rim"}}, {"default", "rim"}, 1},
        {"both to one", {{"cloth.d3dtx", "rim"}, {"skin.d3dtx", "rim"}}, {"rim"}, 0},
    };
    for (const Case& c : cases) {
        Map<Symbol, Symbol> groups;
        for (const auto& [texture, group] : c.map)
            groups[Symbol(texture)] = Symbol(group);
        hero->GetAgentProps().GetObject()->SetKeyValue(Symbol("Render Lighting Groups"), groups);
        PropertySet::ProcessModifiedSets();
        mesh->PrepareToDraw();
        ASSERT_EQ(mesh->mLightGroupInstances.GetSize(), int(c.groups.size())) << c.what;
        for (size_t i = 0; i < c.groups.size(); ++i)
            EXPECT_EQ(mesh->mLightGroupInstances[int(i)].GetName(), Symbol(c.groups[i].c_str())) << c.what;
        EXPECT_EQ(mesh->mBaseMeshInstance.mTriangleSets[1].mLightGroupInstanceIndex, c.clothIndex) << c.what;
        // The same map again leaves the object prepared.
        hero->GetAgentProps().GetObject()->SetKeyValue(Symbol("Render Lighting Groups"), groups);
        PropertySet::ProcessModifiedSets();
        EXPECT_TRUE(mesh->mbPreparedToDraw) << c.what;
    }
    // Only the groups still used hold the mesh.
    EXPECT_EQ(mpScene->GetLightGroup(Symbol("default"), false)->GetRenderObjects().GetSize(), 0);
    EXPECT_EQ(mpScene->GetLightGroup(Symbol("rim"), false)->GetRenderObjects().GetSize(), 1);
}

// A key holding another type than its setter takes is passed over: a data file cannot make a setter
// read a string as a scale or a number as a mesh list.
TEST_F(MeshRenderObjectTest, KeysOfAnotherTypeArePassedOver) {
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    PropertySet* const props = hero->GetAgentProps().GetObject();
    props->SetKeyValue(Symbol("Render Global Scale"), String("huge"));
    props->SetKeyValue(Symbol("D3D Mesh List"), 7.0f);
    props->SetKeyValue(Symbol("Render Lighting Groups"), int32_t(3));
    props->SetKeyValue(Symbol("Render Layer"), true);
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(mesh->mObjectScale, 1.0f);
    EXPECT_EQ(mesh->GetRenderLayer(), 0);
    EXPECT_EQ(mesh->mMeshInstanceList.GetSize(), 0);
    EXPECT_TRUE(mesh->mLightGroups.empty());
    props->SetKeyValue(Symbol("Render Global Scale"), 2.0f);
    props->SetKeyValue(Symbol("Render Layer"), int32_t(-7));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(mesh->mObjectScale, 2.0f);
    EXPECT_EQ(mesh->GetRenderLayer(), -7);
}

// Setters store and mark: the change rule, clamps, and values that are no change.
TEST(MeshRenderObjectKeys, SettersStoreAndMark) {
    struct Case {
        const char* what;
        std::function<void(RenderObject_Mesh&)> set;
        std::function<bool(const RenderObject_Mesh&)> holds;
        uint32_t dirty;
    };
    const Case cases[] = {
        {"constant alpha -0.5 is off", [](RenderObject_Mesh& m) { m.SetConstantAlpha(-0.5f); },
         [](const RenderObject_Mesh& m) { return m.mAlphaStreamValue == -1.0f && !m.mbConstantAlpha; }, 0x0},
        {"constant alpha 0 is on", [](RenderObject_Mesh& m) { m.SetConstantAlpha(0.0f); },
         [](const RenderObject_Mesh& m) { return m.mAlphaStreamValue == 0.0f && m.mbConstantAlpha; }, 0x9},
        {"cartoon smooth 1.7", [](RenderObject_Mesh& m) { m.SetCartoonSmooth(1.7f); },
         [](const RenderObject_Mesh& m) { return m.mCartoonSmooth == 1.0f; }, 0x0},
        {"cartoon smooth -2", [](RenderObject_Mesh& m) { m.SetCartoonSmooth(-2.0f); },
         [](const RenderObject_Mesh& m) { return m.mCartoonSmooth == 0.0f; }, 0x1},
        {"scale 2 over axis 0.6",
         [](RenderObject_Mesh& m) {
             m.SetAxisScale(Vector3(0.4f, 0.4f, 0.6f));
             m.SetGlobalScale(2.0f);
         },
         [](const RenderObject_Mesh& m) { return m.mbScaleAboveOne; }, 0x9},
        {"scale 2 over axis 0.5 is exactly 1",
         [](RenderObject_Mesh& m) {
             m.SetAxisScale(Vector3(0.5f, 0.5f, 0.5f));
             m.SetGlobalScale(2.0f);
         },
         [](const RenderObject_Mesh& m) { return !m.mbScaleAboveOne; }, 0x9},
        {"tiny axis change", [](RenderObject_Mesh& m) { m.SetAxisScale(Vector3(1.00005f, 1.0f, 1.0f)); },
         [](const RenderObject_Mesh& m) { return m.mAxisScale.x == 1.0f; }, 0x0},
        {"force alpha turns depth writing on",
         [](RenderObject_Mesh& m) {
             m.SetDepthWrite(false);
             m.SetForceAsAlpha(true);
             m.SetForceAsAlpha(false);
         },
         [](const RenderObject_Mesh& m) { return m.mbZWrite && !m.mbForceAsAlpha; }, 0x8},
        {"emission keeps the colour correction",
         [](RenderObject_Mesh& m) { m.SetEmissionColor(Color(0.2f, 0.3f, 0.4f, 0.3f)); },
         [](const RenderObject_Mesh& m) {
             return m.mConstantEmission.r == 0.2f && m.mConstantEmission.a == 1.0f;
         },
         0x4},
        {"diffuse keeps alpha 1",
         [](RenderObject_Mesh& m) { m.SetDiffuseColor(Color(1.0f, 0.0f, 0.0f, 0.2f)); },
         [](const RenderObject_Mesh& m) { return m.mDiffuseColor.g == 0.0f && m.mDiffuseColor.a == 1.0f; },
         0x4},
        {"fog near", [](RenderObject_Mesh& m) { m.SetFogMeshNearPlane(3.0f); },
         [](const RenderObject_Mesh& m) { return m.mFogMeshNearPlane == 3.0f; }, 0x1},
        {"depth function",
         [](RenderObject_Mesh& m) { m.SetDepthTestFunction(ZTestFunction{ZTestFunction::eAlways}); },
         [](const RenderObject_Mesh& m) { return m.mZFunc.mZTestType == 8; }, 0x8},
        {"NaN fog far is a change", [](RenderObject_Mesh& m) { m.SetFogMeshFarPlane(std::nanf("")); },
         [](const RenderObject_Mesh& m) { return std::isnan(m.mFogMeshFarPlane); }, 0x1},
    };
    for (const Case& c : cases) {
        RenderObject_Mesh mesh(nullptr);
        mesh.ClearAllRenderDirty();
        c.set(mesh);
        EXPECT_TRUE(c.holds(mesh)) << c.what;
        EXPECT_EQ(mesh.GetRenderDirty(), c.dirty) << c.what;
    }
}

// A new mesh object's queries on alpha.
TEST(MeshRenderObjectKeys, AlphaQueries) {
    RenderObject_Mesh mesh(nullptr);
    EXPECT_FALSE(mesh.IsAlpha());
    mesh.SetConstantAlpha(0.5f);
    EXPECT_TRUE(mesh.IsAlpha());
    EXPECT_TRUE(mesh.IsTranslucentConstantAlpha());
    mesh.SetConstantAlpha(1.0f);
    EXPECT_FALSE(mesh.IsTranslucentConstantAlpha());
    mesh.Set3DAlpha(true);
    EXPECT_TRUE(mesh.WritesDepthInAlphaPass(false));
}

} // namespace
} // namespace cvtest
