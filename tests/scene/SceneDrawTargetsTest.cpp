// The scene's frame values and the objects that draw it again: the post effects it publishes (levels
// saturations, the camera's radial and motion blur, cartoon outlines), its viewport and render-texture
// registries with their list building and end-of-frame reset as the frame driver reaches them, and the
// class-wide light-group invalidation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/LinearHeap.h"
#include "render/effects/PostEffectInputs.h"
#include "render/frame/FrameSeams.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/SceneDrawTargets.h"
#include "scene/SceneLightGroup.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

class LoggingViewport : public ViewportInterface {
public:
    LoggingViewport(const char* name, Agent* agent) : mName(name), mpAgent(agent) {}
    Agent* GetAgent() const override { return mpAgent; }
    void BuildDrawLists(uint32_t passMask) override {
        SceneTest::Log().push_back("build " + mName + " mask " + std::to_string(passMask));
    }
    void ResetDrawLists() override { SceneTest::Log().push_back("reset " + mName); }
    void GetFrameViewport(SceneViewport& out) override {
        out.mX = 10;
        out.mWidth = 100;
        out.mpDrawLists = this;
    }
    std::string mName;
    Agent* mpAgent;
};

class LoggingTexture : public RenderTextureInterface {
public:
    explicit LoggingTexture(const char* name) : mName(name) {}
    void BuildDrawLists(Scene* scene) override {
        SceneTest::Log().push_back("build " + mName + " in " + std::string(scene->GetName().c_str()));
    }
    void ResetDrawLists() override { SceneTest::Log().push_back("reset " + mName); }
    void GetTextureView(SceneTextureView& out) override { out.mpDrawLists = this; }
    std::string mName;
};

class SceneDrawTargetsTest : public SceneTest {
protected:
    SceneDrawTargetsTest() {
        MakeSet("module_scene.prop");
        AgentModules::LoadPropertySets();
        mpScene = MakeScene("v.scene");
        mpScene->AddAgent(String("v.scene"), MakeSet("v.scene_agent.prop", {"module_scene.prop"}));
        mpScene->AddAgent(String("left"), Handle<PropertySet>());
        mpScene->AddAgent(String("right"), Handle<PropertySet>());
        mpScene->Open();
    }
    ~SceneDrawTargetsTest() override {
        mpScene->GetDrawLists().Reset();
        LinearHeap::GetFrameRenderingHeap().Reset();
    }
    Agent* AgentNamed(const char* name) { return mpScene->FindAgentInfo(Symbol(name))->mpAgent; }
    PropertySet& SceneKeys() { return *mpScene->GetSceneAgent()->GetAgentProps().GetObject(); }
    Scene* mpScene = nullptr;
};

// Saturations and the cartoon switch come from the scene's keys, or the saturations from a camera whose
// levels are on; the camera's radial blur replaces the defaults only while it is on, motion blur likewise.
TEST_F(SceneDrawTargetsTest, PostEffectsOfTheSceneAndItsCamera) {
    PropertySet& keys = SceneKeys();
    keys.SetKeyValue(Symbol("After Effects Enabled"), true);
    keys.SetKeyValue(Symbol("FX Levels Saturation R"), 0.25f);
    keys.SetKeyValue(Symbol("FX Levels Saturation G"), 0.5f);
    keys.SetKeyValue(Symbol("FX Levels Saturation B"), 0.75f);
    keys.SetKeyValue(Symbol("FX Levels Saturation RGB"), 1.5f);
    keys.SetKeyValue(Symbol("FX Cartoon Enabled"), true);
    PropertySet::ProcessModifiedSets();

    Camera camera;
    camera.mFXRadialBlurIntensity = 1.5f;
    camera.mFXRadialBlurInnerRadius = 0.25f;
    camera.mFXRadialBlurOuterRadius = 0.75f;
    camera.mFXRadialBlurTint = Color(1.0f, 0.0f, 0.0f, 1.0f);
    camera.mFXRadialBlurTintIntensity = 0.5f;
    camera.mFXRadialBlurScale = 3.0f;
    camera.mFXMotionBlurIntensity = 0.375f;
    camera.mFXLevelsSaturationR = 2.0f;
    camera.mFXLevelsSaturationRGB = 0.125f;
    const PostEffectFrameValues& post = GetPostEffectFrameValues();

    // Everything of the camera off: the scene's saturations, no blur.
    mpScene->BuildDrawLists(&camera, 0x8);
    EXPECT_EQ(post.mLevelsSaturationR, 0.25f);
    EXPECT_EQ(post.mLevelsSaturationG, 0.5f);
    EXPECT_EQ(post.mLevelsSaturationB, 0.75f);
    EXPECT_EQ(post.mLevelsSaturationRGB, 1.5f);
    EXPECT_TRUE(post.mbCartoonOutlinesEnabled);
    EXPECT_EQ(post.mRadialBlurIntensity, 0.0f);
    EXPECT_EQ(post.mRadialBlurInnerRadius, 0.0f);
    EXPECT_EQ(post.mRadialBlurOuterRadius, 1.0f);
    EXPECT_EQ(post.mRadialBlurTint, Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(post.mRadialBlurTintIntensity, 0.0f);
    EXPECT_EQ(post.mRadialBlurScale, 0.5f);
    EXPECT_EQ(post.mMotionBlurIntensity, 0.0f);

    camera.mFXRadialBlurActive = true;
    camera.mFXMotionBlurActive = true;
    camera.mFXLevelsActive = true;
    mpScene->BuildDrawLists(&camera, 0x8);
    EXPECT_EQ(post.mRadialBlurIntensity, 1.5f);
    EXPECT_EQ(post.mRadialBlurInnerRadius, 0.25f);
    EXPECT_EQ(post.mRadialBlurOuterRadius, 0.75f);
    EXPECT_EQ(post.mRadialBlurTint, Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(post.mRadialBlurTintIntensity, 0.5f);
    EXPECT_EQ(post.mRadialBlurScale, 3.0f);
    EXPECT_EQ(post.mMotionBlurIntensity, 0.375f);
    EXPECT_EQ(post.mLevelsSaturationR, 2.0f);
    EXPECT_EQ(post.mLevelsSaturationG, 0.0f);
    EXPECT_EQ(post.mLevelsSaturationRGB, 0.125f);

    // No camera: the scene's values and no blur.
    mpScene->BuildDrawLists(nullptr, 0x8);
    EXPECT_EQ(post.mRadialBlurOuterRadius, 1.0f);
    EXPECT_EQ(post.mRadialBlurScale, 0.5f);
    EXPECT_EQ(post.mMotionBlurIntensity, 0.0f);
    EXPECT_EQ(post.mLevelsSaturationR, 0.25f);

    // After effects off: the values stay as the last scene left them, 2D shadows are still written.
    keys.SetKeyValue(Symbol("After Effects Enabled"), false);
    keys.SetKeyValue(Symbol("FX Cartoon Enabled"), false);
    PropertySet::ProcessModifiedSets();
    mpScene->BuildDrawLists(&camera, 0x8);
    EXPECT_TRUE(post.mbCartoonOutlinesEnabled);
    EXPECT_EQ(post.mRadialBlurIntensity, 0.0f);
}

// The camera hands the renderer its radial and motion blur with its switches.
TEST_F(SceneDrawTargetsTest, CameraPublishesItsBlur) {
    Camera camera;
    camera.mFXRadialBlurActive = true;
    camera.mFXRadialBlurIntensity = 2.0f;
    camera.mFXRadialBlurInnerRadius = 0.125f;
    camera.mFXRadialBlurOuterRadius = 0.5f;
    camera.mFXRadialBlurTint = Color(0.0f, 1.0f, 0.0f, 0.5f);
    camera.mFXRadialBlurTintIntensity = 1.25f;
    camera.mFXRadialBlurScale = 7.0f;
    camera.mFXMotionBlurActive = true;
    camera.mFXMotionBlurIntensity = 0.625f;
    const CameraPostEffectValues values = camera.GetPostEffectValues();
    EXPECT_TRUE(values.mFXRadialBlurActive);
    EXPECT_EQ(values.mRadialBlurIntensity, 2.0f);
    EXPECT_EQ(values.mRadialBlurInnerRadius, 0.125f);
    EXPECT_EQ(values.mRadialBlurOuterRadius, 0.5f);
    EXPECT_EQ(values.mRadialBlurTint, Color(0.0f, 1.0f, 0.0f, 0.5f));
    EXPECT_EQ(values.mRadialBlurTintIntensity, 1.25f);
    EXPECT_EQ(values.mRadialBlurScale, 7.0f);
    EXPECT_TRUE(values.mbFXMotionBlurEnabled);
    EXPECT_EQ(values.mMotionBlurIntensity, 0.625f);
}

// Viewports of visible agents build their lists after the scene's, also without a camera; a hidden
// scene builds none; the frame driver's reset empties the scene's lists, then the viewports', then the
// render textures', and reaches each through the seams.
TEST_F(SceneDrawTargetsTest, ViewportsAndRenderTexturesThroughTheFrame) {
    LoggingViewport left("left", AgentNamed("left"));
    LoggingViewport right("right", AgentNamed("right"));
    LoggingViewport orphan("orphan", nullptr);
    LoggingTexture mirror("mirror");
    mpScene->AddViewport(&left);
    mpScene->AddViewport(&orphan);
    mpScene->AddViewport(&right);
    mpScene->AddRenderTexture(&mirror);
    AgentNamed("right")->SetHidden(true);
    EXPECT_EQ(mpScene->CountVisibleViewports(), 1);
    TakeLog();

    mpScene->BuildDrawLists(nullptr, 0x5);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"build left mask 5"}));
    mpScene->SetHidden(true);
    mpScene->BuildDrawLists(nullptr, 0x5);
    EXPECT_TRUE(TakeLog().empty());
    mpScene->SetHidden(false);

    ASSERT_EQ(gFrameSeams.GetViewportCount(mpScene), 3);
    SceneViewport first;
    SceneViewport third;
    gFrameSeams.GetViewport(mpScene, 0, first);
    gFrameSeams.GetViewport(mpScene, 2, third);
    EXPECT_TRUE(first.mbEnabled);
    EXPECT_EQ(first.mWidth, 100);
    EXPECT_EQ(first.mpDrawLists, &left);
    EXPECT_FALSE(third.mbEnabled) << "its agent is hidden";
    SceneViewport outside;
    gFrameSeams.GetViewport(mpScene, 3, outside);
    EXPECT_EQ(outside.mpDrawLists, nullptr);

    ASSERT_EQ(gFrameSeams.GetTextureViewCount(mpScene), 1);
    gFrameSeams.PrepareTextureView(mpScene, 0);
    SceneTextureView view;
    gFrameSeams.GetTextureView(mpScene, 0, view);
    EXPECT_EQ(view.mpDrawLists, &mirror);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"build mirror in v.scene"}));

    gFrameSeams.ClearDrawLists(mpScene);
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"reset left", "reset orphan", "reset right", "reset mirror"}));
    mpScene->RemoveViewport(&orphan);
    mpScene->RemoveRenderTexture(&mirror);
    EXPECT_EQ(gFrameSeams.GetViewportCount(mpScene), 2);
    EXPECT_EQ(gFrameSeams.GetTextureViewCount(mpScene), 0);
}

// An object lives in one registry: joining another scene leaves the first; one destroyed first leaves
// its scene; a scene destroyed first lets its objects go, so their destruction touches no freed scene.
TEST_F(SceneDrawTargetsTest, RegistriesOutliveNeitherSide) {
    Scene* const other = MakeScene("w.scene");
    auto viewport = std::make_unique<LoggingViewport>("v", AgentNamed("left"));
    auto texture = std::make_unique<LoggingTexture>("t");
    mpScene->AddViewport(viewport.get());
    mpScene->AddRenderTexture(texture.get());
    other->AddRenderTexture(texture.get());
    EXPECT_EQ(mpScene->GetRenderTextures().GetCount(), 0);
    EXPECT_EQ(other->GetRenderTextures().GetCount(), 1);
    EXPECT_EQ(texture->GetRegistryScene(), other);
    other->RemoveRenderTexture(nullptr);
    mpScene->RemoveRenderTexture(texture.get()); // not in this registry: nothing
    EXPECT_EQ(other->GetRenderTextures().GetCount(), 1);

    viewport.reset();
    EXPECT_EQ(mpScene->GetViewports().GetCount(), 0);

    auto lone = std::make_unique<Scene>();
    auto kept = std::make_unique<LoggingViewport>("kept", nullptr);
    lone->AddViewport(kept.get());
    lone->AddRenderTexture(texture.get());
    EXPECT_EQ(other->GetRenderTextures().GetCount(), 0);
    lone.reset();
    EXPECT_EQ(kept->GetRegistryScene(), nullptr);
    EXPECT_EQ(texture->GetRegistryScene(), nullptr);
    kept.reset();
    texture.reset();
}

// Every group of every open scene tells its instances to choose their lights again; a scene that is not
// open is left alone.
TEST_F(SceneDrawTargetsTest, LightGroupsOfOpenScenesInvalidated) {
    Scene* const closed = MakeScene("closed.scene");
    SceneLightGroup* const lamp = mpScene->GetLightGroup(Symbol("lamp"), true);
    SceneLightGroup* const away = closed->GetLightGroup(Symbol("away"), true);
    std::vector<std::string> heard;
    struct Tag {
        std::vector<std::string>* mpHeard;
        const char* mName;
    };
    const LightGroup::Listener listener = [](void* user, int32_t event, const RenderLight* light) {
        const Tag* const tag = static_cast<const Tag*>(user);
        tag->mpHeard->push_back(std::string(tag->mName) + " " + std::to_string(event) +
                                (light ? " light" : ""));
    };
    Tag defaultTag{&heard, "default"};
    Tag lampTag{&heard, "lamp"};
    Tag awayTag{&heard, "away"};
    mpScene->GetLightGroup(Symbol("default"), false)->AddListener(listener, &defaultTag);
    lamp->AddListener(listener, &lampTag);
    away->AddListener(listener, &awayTag);

    Scene::InvalidateAllLightGroups();
    EXPECT_EQ(heard, (std::vector<std::string>{"default 1", "lamp 1"}));
    // The listeners' records end with the test; the groups outlive it.
    mpScene->GetLightGroup(Symbol("default"), false)->RemoveListener(listener, &defaultTag);
    lamp->RemoveListener(listener, &lampTag);
    away->RemoveListener(listener, &awayTag);
}

} // namespace
} // namespace cvtest
