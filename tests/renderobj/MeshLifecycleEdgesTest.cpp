// Where a mesh render object meets the scene's shadow work: the shadow layers rebuilt when the mesh stops
// or starts receiving shadows, a hidden agent's mesh kept out of the shadow casters, and a mesh emptied
// after its preparation leaving its old textures and light groups.
#include <gtest/gtest.h>

#include "foundation/LinearHeap.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/RenderInputs.h"
#include "render/frame/ShadowCasters.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/SceneLightGroup.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class MeshLifecycleEdgesTest : public MeshRenderObjectTest {
protected:
    MeshLifecycleEdgesTest() { mSun.mLightType = eLightType_DirectionalShadows; }
    ~MeshLifecycleEdgesTest() override {
        if (mbSunAdded) {
            mpScene->GetLightGroup(Symbol("default"), false)->RemoveLight(&mSun);
            mpScene->RemoveLightInstance(&mSun);
        }
        LinearHeap::GetFrameRenderingHeap().Reset();
    }
    // A shadow-casting light in the scene and its "default" group.
    void AddSun() {
        mpScene->AddLightInstance(&mSun);
        mpScene->GetLightGroup(Symbol("default"), false)->AddLight(&mSun);
        mbSunAdded = true;
    }
    static void Write(Agent* agent, const char* key, bool value) {
        agent->GetAgentProps().GetObject()->SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }

    RenderLight mSun;
    bool mbSunAdded = false;
};

// A mesh that stops receiving shadows makes the scene's shadow layers stale; rebuilt, they no longer list
// it. Setting the same value again leaves them as they are.
TEST_F(MeshLifecycleEdgesTest, ReceiveShadowsRebuildsTheShadowLayers) {
    Agent* const hero = MakeRenderableAgent("hero");
    ASSERT_NE(MeshOf(hero), nullptr);
    mpScene->PrepareRenderObjects();
    AddSun();
    mpScene->ResetShadowLayers();
    ASSERT_TRUE(mpScene->EnsureShadowLayers());
    ASSERT_EQ(mpScene->GetShadowLayers().GetLayers()[0].GetMeshes().GetSize(), 1);
    ASSERT_FALSE(mpScene->GetShadowLayers().IsStale());

    Write(hero, "Receive Shadows", false);
    EXPECT_TRUE(mpScene->GetShadowLayers().IsStale());
    mpScene->EnsureShadowLayers();
    EXPECT_TRUE(mpScene->GetShadowLayers().GetLayers().IsEmpty() ||
                mpScene->GetShadowLayers().GetLayers()[0].GetMeshes().GetSize() == 0);
    Write(hero, "Receive Shadows", false);
    EXPECT_FALSE(mpScene->GetShadowLayers().IsStale());
}

// The shadow passes read whether the agent is hidden now: hiding it after its preparation takes its mesh
// out of the casters, showing it brings it back.
TEST_F(MeshLifecycleEdgesTest, HiddenAgentCastsNoShadow) {
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    Write(hero, "Cast Shadow", true);
    mpScene->PrepareRenderObjects();
    AddSun();
    const MeshRenderValues* values[] = {&mesh->GetRenderValues()};
    for (const bool hidden : {false, true, false}) {
        hero->SetHidden(hidden);
        const MeshRenderValues** const casters = CollectShadowCasters(values, 1, &mSun);
        ASSERT_NE(casters, nullptr);
        EXPECT_EQ(casters[0], hidden ? nullptr : values[0]) << (hidden ? "hidden" : "shown");
    }
}

// A mesh emptied after its preparation draws nothing: the next preparation lets its texture instances
// and its light groups go; given a mesh again, it has them back.
TEST_F(MeshLifecycleEdgesTest, EmptiedMeshLeavesItsTexturesAndGroups) {
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    mpScene->PrepareRenderObjects();
    ASSERT_EQ(mesh->mTextureInstances[0].GetSize(), 2);
    PropertySet* const props = hero->GetAgentProps().GetObject();
    props->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>());
    PropertySet::ProcessModifiedSets();
    mesh->PrepareToDraw();
    EXPECT_EQ(mesh->mTextureInstances[0].GetSize(), 0);
    EXPECT_EQ(mesh->mLightGroupInstances.GetSize(), 0);
    EXPECT_EQ(mpScene->GetLightGroup(Symbol("default"), false)->GetRenderObjects().GetSize(), 0);

    props->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("hero.d3dmesh")));
    PropertySet::ProcessModifiedSets();
    mesh->PrepareToDraw();
    EXPECT_EQ(mesh->mTextureInstances[0].GetSize(), 2);
    EXPECT_EQ(mpScene->GetLightGroup(Symbol("default"), false)->GetRenderObjects().GetSize(), 1);
}

} // namespace
} // namespace cvtest
