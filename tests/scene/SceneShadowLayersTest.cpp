// A scene's frame drawing: its render objects fill its lists for a camera, a hidden scene writes
// nothing, the lights and render objects that join or leave make its shadow layers stale, and light
// groups that hold the same shadow light share one layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/LinearHeap.h"
#include "render/effects/PostEffectInputs.h"
#include "render/effects/RenderInputs.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/RenderObjectInterface.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"
#include "scene/SceneLightGroup.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

// Adds one item of its key to every kind of the mask it is asked for, and logs the call.
class KeyedDrawer : public RenderObjectInterface {
public:
    KeyedDrawer(Scene* scene, const char* name, uint64_t key)
        : RenderObjectInterface(scene), mName(name), mKey(key) {}
    void Draw(DrawContext& context) override {
        SceneTest::Log().push_back("draw " + mName + " mask " + std::to_string(context.mPassMask));
        for (int32_t kind = 0; kind < SceneDrawLists::kPassKindCount; ++kind) {
            if (!(context.mPassMask >> kind & 1u))
                continue;
            SceneDrawItem* const item = SceneDrawLists::NewItem();
            item->mSortKey = mKey;
            context.mpLists->AddItem(kind, item);
        }
    }
    std::string mName;
    uint64_t mKey;
};

class SceneDrawingTest : public SceneTest {
protected:
    SceneDrawingTest() {
        mpScene = MakeScene("d.scene");
        mpScene->AddAgent(String("near"), Handle<PropertySet>());
        mpScene->AddAgent(String("far"), Handle<PropertySet>());
        mpScene->AddAgent(String("ghost"), Handle<PropertySet>());
        mpScene->Open();
    }
    ~SceneDrawingTest() override {
        mpScene->ResetDrawLists();
        LinearHeap::GetFrameRenderingHeap().Reset();
    }
    Agent* AgentNamed(const char* name) { return mpScene->FindAgentInfo(Symbol(name))->mpAgent; }
    Scene* mpScene = nullptr;
};

// Visible objects draw in list order into the scene's lists, which come out sorted; a hidden agent's
// object is passed over; without a camera nothing is drawn but the pending dirty bits still clear.
TEST_F(SceneDrawingTest, BuildsAndSortsForTheCamera) {
    KeyedDrawer far(mpScene, "far", 9);
    KeyedDrawer ghost(mpScene, "ghost", 5);
    KeyedDrawer near(mpScene, "near", 1);
    far.SetAgent(AgentNamed("far"));
    ghost.SetAgent(AgentNamed("ghost"));
    near.SetAgent(AgentNamed("near"));
    AgentNamed("ghost")->SetHidden(true);
    Camera camera;
    TakeLog();

    mpScene->InvalidateRenderObjects(0x4);
    mpScene->BuildDrawLists(nullptr, 0x8);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(mpScene->GetPendingRenderDirty(), 0u);

    mpScene->BuildDrawLists(&camera, 0x28);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"draw far mask 40", "draw near mask 40"}));
    SceneDrawLists& lists = mpScene->GetDrawLists();
    EXPECT_EQ(lists.CountItems(0x8), 2);
    EXPECT_EQ(lists.CountItems(0x20), 2);
    ASSERT_NE(lists.GetSorted(5), nullptr);
    EXPECT_EQ(lists.GetSorted(5)[0]->mSortKey, 1u);
    EXPECT_EQ(lists.GetSorted(5)[1]->mSortKey, 9u);

    mpScene->ResetDrawLists();
    EXPECT_EQ(lists.CountItems(SceneDrawLists::kAllPassKinds), 0);
    far.SetAgent(nullptr);
    ghost.SetAgent(nullptr);
    near.SetAgent(nullptr);
}

// A hidden scene draws nothing and leaves the post-effect values of the scene before it in place.
TEST_F(SceneDrawingTest, HiddenSceneWritesNothing) {
    KeyedDrawer near(mpScene, "near", 1);
    near.SetAgent(AgentNamed("near"));
    Camera camera;
    GetPostEffectFrameValues().mBackgroundStrength = 0.25f;
    mpScene->InvalidateRenderObjects(0x4);
    mpScene->SetHidden(true);
    TakeLog();
    mpScene->BuildDrawLists(&camera, 0x8);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(mpScene->GetDrawLists().CountItems(SceneDrawLists::kAllPassKinds), 0);
    EXPECT_EQ(GetPostEffectFrameValues().mBackgroundStrength, 0.25f);
    EXPECT_EQ(mpScene->GetPendingRenderDirty(), 0x4u) << "nothing at all happens";
    near.SetAgent(nullptr);
}

// Two groups that hold the same shadow light share one layer and one code; a group with another
// light gets its own; a group without receivers gets none. Lights and render objects that join or
// leave make the layers stale.
TEST_F(SceneDrawingTest, GroupsSharingAShadowLightShareALayer) {
    RenderLight sun;
    sun.mLightType = eLightType_DirectionalShadows;
    RenderLight lamp;
    lamp.mLightType = eLightType_PointShadows;
    MeshRenderValues receiver;
    receiver.mbReceiveShadowsNew = true;
    MeshRenderValues other;
    other.mbReceiveShadowsNew = true;

    SceneLightGroup* const a = mpScene->GetLightGroup(Symbol("a"), true);
    SceneLightGroup* const b = mpScene->GetLightGroup(Symbol("b"), true);
    SceneLightGroup* const c = mpScene->GetLightGroup(Symbol("c"), true);
    mpScene->AddLightInstance(&sun);
    mpScene->AddLightInstance(&lamp);
    a->AddLight(&sun);
    b->AddLight(&sun);
    c->AddLight(&lamp);
    a->AddRenderObject(&receiver);
    b->AddRenderObject(&other);
    c->AddRenderObject(&receiver);
    mpScene->ResetShadowLayers();

    EXPECT_TRUE(mpScene->EnsureShadowLayers());
    EXPECT_EQ(mpScene->GetShadowLayers().GetLayers().GetSize(), 2);
    EXPECT_EQ(a->GetShadowLayerIndex(), 0);
    EXPECT_EQ(b->GetShadowLayerIndex(), 0);
    EXPECT_EQ(c->GetShadowLayerIndex(), 1);
    EXPECT_EQ(a->GetShadowStencilCode(), 1u);
    EXPECT_EQ(b->GetShadowStencilCode(), 1u);
    EXPECT_EQ(c->GetShadowStencilCode(), 2u);
    EXPECT_EQ(mpScene->GetLightGroup(Symbol("default"), false)->GetShadowStencilCode(), 0u);

    // Joining and leaving: each makes the layers stale; a removed light leaves every group.
    EXPECT_FALSE(mpScene->GetShadowLayers().IsStale());
    {
        KeyedDrawer drawer(mpScene, "near", 1);
        EXPECT_TRUE(mpScene->GetShadowLayers().IsStale());
        mpScene->EnsureShadowLayers();
    }
    EXPECT_TRUE(mpScene->GetShadowLayers().IsStale());
    mpScene->EnsureShadowLayers();
    mpScene->RemoveLightInstance(&lamp);
    EXPECT_TRUE(mpScene->GetShadowLayers().IsStale());
    EXPECT_FALSE(c->ContainsLight(&lamp));
    EXPECT_EQ(mpScene->GetLightInstances().GetSize(), 1);
    EXPECT_TRUE(mpScene->EnsureShadowLayers());
    EXPECT_EQ(mpScene->GetShadowLayers().GetLayers().GetSize(), 1);
    EXPECT_EQ(c->GetShadowStencilCode(), 0u);

    // Turned off, the sun casts nothing: no layer is left.
    sun.mbTurnedOn = false;
    a->SetDirty();
    b->SetDirty();
    mpScene->ResetShadowLayers();
    EXPECT_FALSE(mpScene->EnsureShadowLayers());
    EXPECT_EQ(a->GetShadowStencilCode(), 0u);
    mpScene->RemoveLightInstance(&sun);
}

// A group holding a second shadow light beside a layer's light gets a layer of its own: sharing the
// first layer would put the second light into that layer's set, and its stencil marking would then
// shade the first group's meshes with a light that group does not hold.
TEST_F(SceneDrawingTest, AGroupWithMoreShadowLightsGetsItsOwnLayer) {
    RenderLight sun;
    sun.mLightType = eLightType_DirectionalShadows;
    RenderLight lamp;
    lamp.mLightType = eLightType_PointShadows;
    MeshRenderValues first;
    first.mbReceiveShadowsNew = true;
    MeshRenderValues second;
    second.mbReceiveShadowsNew = true;
    SceneLightGroup* const a = mpScene->GetLightGroup(Symbol("a"), true);
    SceneLightGroup* const b = mpScene->GetLightGroup(Symbol("b"), true);
    a->AddLight(&sun);
    b->AddLight(&sun);
    b->AddLight(&lamp);
    a->AddRenderObject(&first);
    b->AddRenderObject(&second);
    mpScene->ResetShadowLayers();
    ASSERT_TRUE(mpScene->EnsureShadowLayers());
    ASSERT_EQ(mpScene->GetShadowLayers().GetLayers().GetSize(), 2);
    EXPECT_EQ(a->GetShadowStencilCode(), 1u);
    EXPECT_EQ(b->GetShadowStencilCode(), 2u);
    EXPECT_FALSE(mpScene->GetShadowLayers().GetLayers()[0].ContainsLight(&lamp));
}

// With after effects on, a camera that turns its colour filter, levels or motion blur on gives the frame
// its own values; a camera that turns them off leaves the scene's levels and no motion blur.
TEST_F(SceneTest, CameraPostEffectsOverTheScene) {
    MakeSet("module_scene.prop");
    AgentModules::LoadPropertySets();
    Scene* const scene = MakeScene("fx.scene");
    scene->AddAgent(String("fx.scene"), MakeSet("fx.scene_agent.prop", {"module_scene.prop"}));
    scene->Open();
    PropertySet& props = *scene->GetSceneAgent()->GetAgentProps().GetObject();
    props.SetKeyValue(Symbol("After Effects Enabled"), true);
    props.SetKeyValue(Symbol("FX Levels White Point"), 0.75f);
    PropertySet::ProcessModifiedSets();

    Camera camera;
    camera.mFXLevelsActive = true;
    camera.mFXLevelsWhite = 0.5f;
    camera.mFXLevelsBlack = 0.125f;
    camera.mFXColorActive = true;
    camera.mFXColorOpacity = 0.25f;
    camera.mFXColor = Color(1.0f, 0.5f, 0.0f, 1.0f);
    camera.mFXMotionBlurActive = true;
    camera.mFXMotionBlurIntensity = 0.75f;
    scene->BuildDrawLists(&camera, 0x8);
    const PostEffectFrameValues& post = GetPostEffectFrameValues();
    EXPECT_EQ(post.mLevelsWhite, 0.5f);
    EXPECT_EQ(post.mLevelsBlack, 0.125f);
    EXPECT_EQ(post.mColorPlaneAlpha, 0.25f);
    EXPECT_EQ(post.mColorPlaneColor, Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(post.mMotionBlurIntensity, 0.75f);

    camera.mFXLevelsActive = false;
    camera.mFXMotionBlurActive = false;
    scene->BuildDrawLists(&camera, 0x8);
    EXPECT_EQ(post.mLevelsWhite, 0.75f);
    EXPECT_EQ(post.mMotionBlurIntensity, 0.0f);
    scene->ResetDrawLists();
    LinearHeap::GetFrameRenderingHeap().Reset();
}

} // namespace
} // namespace cvtest
