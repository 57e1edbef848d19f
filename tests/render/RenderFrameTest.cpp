// The frame driver on the recording device with stand-in scenes whose draw lists log which pass mask is
// drawn into which targets: no scene, anti-aliasing after the scenes, one main scene in steps with its
// occlusion, shadows and post-effect chain, two scenes, render-to-texture views and each quality level.
#include "tests/render/FrameDriverFixture.h"
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/LinearHeap.h"
#include "platform/graphics/recording/CallLog.h"
#include "render/C3RenderTarget.h"
#include "render/RenderDevice.h"
#include "render/RenderTargetPool.h"
#include "render/effects/RenderInputs.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/RenderFrame.h"
#include "render/frame/ShadowPasses.h"
#include "render/FixedRenderTargets.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

// No scene: the back buffer is bound and cleared once, the overlay drawn into it, and the frame's heap,
// dynamic buffers and scene bracket are closed.
TEST_F(FrameDriver, NoScene) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    SetClearColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    heap.New<int>(7);
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(mFrame.mEvents,
              (std::vector<std::string>{"draw cursors-area 0x8 -> back", "draw cursors-target 0x8 -> back"}));
    EXPECT_EQ(Clears().size(), 1u);
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::BeginScene), 1u);
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::EndScene), 1u);
    EXPECT_EQ(mFrame.mOverlayMade, 2);
    EXPECT_EQ(mFrame.mOverlayReleased, 2);
    EXPECT_EQ(heap.GetObjectCount(), 0);
}

// No scene with after effects but anti-aliasing on: every scene draws into the main colour image, then
// the anti-aliasing instance writes the back buffer.
TEST_F(FrameDriver, AntiAliasingAfterPlainScenes) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    Preferences().Set("FX anti-aliasing", true);
    FakeScene scene = MakeScene("plain", 0xA);
    mFrame.mScenes = {&scene};
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(scene.mPreparedMask, 0xAu);
    EXPECT_EQ(mFrame.mEvents, (std::vector<std::string>{
                                  "draw plain 0xA -> 0",
                                  "fx_smaa_edgedetect -> 19",
                                  "fx_smaa_blendweight -> 20",
                                  "fx_smaa_final -> back",
                                  "draw cursors-area 0x8 -> back",
                                  "draw cursors-target 0x8 -> back",
                              }));
    EXPECT_EQ(scene.mClearedLists, 1);
}

// In high quality with the post effects switched off nothing takes the main scene through the steps: it is
// drawn like any scene, so its lists are made for that mask. Made for the steps' mask, its opaque meshes
// would leave their depth to the pre-pass of kind 0, which no draw of kind 1 and 3 runs, and the render
// mask they write would go with it. Anti-aliasing alone still follows every scene.
TEST_F(FrameDriver, MainSceneWithPostEffectsOff) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    AfterEffects::SetEnabled(false);
    struct SwitchBackOn {
        ~SwitchBackOn() { AfterEffects::SetEnabled(true); }
    } const switchBackOn;
    for (const bool antiAliasing : {false, true}) {
        Preferences().Set("FX anti-aliasing", antiAliasing);
        mFrame.mEvents.clear();
        FakeScene main = MakeMain(0x1 | 0x8);
        mFrame.mScenes = {&main};
        ASSERT_TRUE(RenderFrame::Draw());
        EXPECT_EQ(main.mPreparedMask, 0xAu) << antiAliasing;
        const std::vector<std::string> plain = {"draw main 0xA -> back", "draw cursors-area 0x8 -> back",
                                                "draw cursors-target 0x8 -> back"};
        const std::vector<std::string> smoothed = {
            "draw main 0xA -> 0",    "fx_smaa_edgedetect -> 19",      "fx_smaa_blendweight -> 20",
            "fx_smaa_final -> back", "draw cursors-area 0x8 -> back", "draw cursors-target 0x8 -> back"};
        EXPECT_EQ(mFrame.mEvents, antiAliasing ? smoothed : plain) << antiAliasing;
    }
}

// One main scene with anti-aliasing in high quality on a device with depth read-back: the steps with
// items draw into their fixed targets (the velocity and dynamic-light steps have none and bind nothing),
// linear depth, shadows and the occlusion filter follow the first step, the glow chain writes the main
// image and the anti-aliasing instance the back buffer.
TEST_F(FrameDriver, MainSceneWithAntiAliasing) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    Preferences().Set("FX anti-aliasing", true);
    FakeScene main = MakeMain(0x1 | 0x8 | 0xA0);
    main.mValues.mbHasShadowLights = true;
    mFrame.mScenes = {&main};
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(main.mPreparedMask, 0xADu);
    EXPECT_EQ(mFrame.mEvents, (std::vector<std::string>{
                                  "draw main 0x1 -> 13",
                                  "fx_createlineardepth -> 14",
                                  "shadows",
                                  "fx_occlusionfilter -> 23",
                                  "draw main 0xA0 -> 7",
                                  "draw main 0x8 -> 0",
                                  "fx_gaussianblurx1 -> 2",
                                  "fx_gaussianblurx2 -> 3",
                                  "fx_gaussianblurx3 -> 4",
                                  "fx_gaussianblurx4 -> 5",
                                  "fx_glow -> 0",
                                  "fx_smaa_edgedetect -> 19",
                                  "fx_smaa_blendweight -> 20",
                                  "fx_smaa_final -> back",
                                  "draw cursors-area 0x8 -> back",
                                  "draw cursors-target 0x8 -> back",
                              }));
    // The first step binds colour and depth and clears all three; the occlusion mask and the later
    // steps clear colour only, to black, the glow clear colour and the background (whose alpha the background
    // setting leaves at 0).
    const std::vector<std::string> clears = Clears();
    ASSERT_GE(clears.size(), 4u);
    EXPECT_EQ(
        std::vector<std::string>(clears.begin(), clears.begin() + 4),
        (std::vector<std::string>{"Clear(0x7, 0x0, 1, 0) = OK", "Clear(0x1, 0x0, 1, 0) = OK",
                                  "Clear(0x1, 0xFF0000FF, 1, 0) = OK", "Clear(0x1, 0xFF00, 1, 0) = OK"}));
}

// With after effects but the main scene's lists empty for every step: the scene before it is not drawn,
// the chain does not run, and the scene after it draws into the cleared back buffer over cleared depth.
TEST_F(FrameDriver, MainSceneWithoutItems) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    FakeScene before = MakeScene("before", 0xA);
    FakeScene main = MakeScene("main", 0);
    main.mValues.mbAfterEffectEnabled = true;
    FakeScene after = MakeScene("after", 0xA);
    mFrame.mScenes = {&before, &main, &after};
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(mFrame.mEvents, (std::vector<std::string>{
                                  "draw after 0xA -> back",
                                  "draw cursors-area 0x8 -> back",
                                  "draw cursors-target 0x8 -> back",
                              }));
    EXPECT_EQ(Clears(),
              (std::vector<std::string>{"Clear(0x7, 0x0, 1, 0) = OK", "Clear(0x6, 0x0, 1, 0) = OK"}));
}

// A second visible scene draws over the first with depth and stencil cleared but not colour; its enabled
// viewport clears its rectangle fully; the disabled one draws nothing.
TEST_F(FrameDriver, TwoScenes) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    FakeScene first = MakeScene("first", 0xA);
    FakeScene hidden = MakeScene("hidden", 0xA);
    hidden.mValues.mbHidden = true;
    FakeScene second = MakeScene("second", 0x8);
    FakeViewport on;
    on.mViewport = {true, 10, 20, 100, 50};
    on.mLists = {"second-viewport", 0x2};
    FakeViewport off = on;
    off.mViewport.mbEnabled = false;
    off.mLists.mName = "disabled-viewport";
    second.mViewports = {on, off};
    mFrame.mScenes = {&first, &hidden, &second};
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(hidden.mPreparedMask, 0u);
    EXPECT_EQ(mFrame.mEvents, (std::vector<std::string>{
                                  "draw first 0xA -> back",
                                  "draw second 0xA -> back",
                                  "draw second-viewport 0xA -> back",
                                  "draw cursors-area 0x8 -> back",
                                  "draw cursors-target 0x8 -> back",
                              }));
    // The back buffer, then depth and stencil only under the second scene, then all of the viewport.
    EXPECT_EQ(Clears(), (std::vector<std::string>{"Clear(0x7, 0x0, 1, 0) = OK", "Clear(0x6, 0x0, 1, 0) = OK",
                                                  "Clear(0x7, 0x0, 1, 0) = OK"}));
}

// A render-to-texture view draws its lists into its target with a pooled depth target, cleared to its
// colour with alpha 1; a view without a target is skipped before any depth target is acquired.
TEST_F(FrameDriver, RenderToTextureViews) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    C3RenderTarget* const target = RenderTargetPool::Acquire(64, 32, eTargetKind_Color);
    ASSERT_NE(target, nullptr);
    mFrame.mpViewTarget = target;
    FakeScene scene = MakeScene("scene", 0);
    SceneTextureView view;
    view.mpTarget = target;
    view.mClearColor[0] = 0.5f;
    scene.mViews = {view, SceneTextureView{}};
    scene.mViewLists = {{"view", 0x8}, {"missing", 0x8}};
    mFrame.mScenes = {&scene};
    Backend().GetLog().Clear();
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(scene.mPreparedViews, 2);
    ASSERT_FALSE(mFrame.mEvents.empty());
    EXPECT_EQ(mFrame.mEvents[0], "draw view 0x8 -> view");
    EXPECT_EQ(std::count(mFrame.mEvents.begin(), mFrame.mEvents.end(), "draw missing 0x8 -> view"), 0);
    // One depth target, the view's size, made for the view with a target only; its clear has alpha 1.
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateTexture), 1u);
    const std::vector<std::string> clears = Clears();
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears[0], "Clear(0x7, 0xFF7F0000, 1, 0) = OK");
    RenderTargetPool::Release(target);
}

// Each quality level: levels 7 to 9 draw the main scene in steps (the mask of high quality), the others
// have no post effect to run and draw it like any scene into the back buffer.
TEST_F(FrameDriver, QualityLevels) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    for (int32_t level = 1; level <= kMaxRenderQualityLevel; ++level) {
        SetRenderQualityLevel(level);
        mFrame.mEvents.clear();
        FakeScene main = MakeScene("main", 0xBF);
        main.mValues.mbAfterEffectEnabled = true;
        mFrame.mScenes = {&main};
        ASSERT_TRUE(RenderFrame::Draw());
        const bool hq = level >= 7;
        EXPECT_EQ(main.mPreparedMask, hq ? 0xADu : 0xAu) << level;
        const std::vector<std::string> high = {
            "draw main 0x1 -> 13",
            "fx_createlineardepth -> 14",
            "draw main 0x4 -> 21",
            "draw main 0xA0 -> 7",
            "draw main 0x8 -> 0",
            "fx_gaussianblurx1 -> 2",
            "fx_gaussianblurx2 -> 3",
            "fx_gaussianblurx3 -> 4",
            "fx_gaussianblurx4 -> 5",
            "fx_glow -> back",
            "draw cursors-area 0x8 -> back",
            "draw cursors-target 0x8 -> back",
        };
        const std::vector<std::string> low = {"draw main 0xA -> back", "draw cursors-area 0x8 -> back",
                                              "draw cursors-target 0x8 -> back"};
        EXPECT_EQ(mFrame.mEvents, hq ? high : low) << level;
    }
}

// With ambient occlusion on in a game area one pixel tall, the quarter-size images it starts from cannot
// be made and its up-sampling draws nothing; the scene's shadows still go into the occlusion mask, bound
// and cleared as without ambient occlusion, not into the linear depth that was bound last.
TEST_F(FrameDriver, ShadowsWithoutOcclusionStillFillTheMask) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    SetRenderDeviceSize(640, 1);
    FixedRenderTargets::UpdateSizes();
    gFrameSeams.GetShadowInputs = [](Scene*, SceneShadowInputs&) {
        gFrame->mEvents.push_back("shadows -> " + BoundTargets());
    };
    FakeScene main = MakeMain(0x1 | 0x8);
    main.mValues.mbHasShadowLights = true;
    main.mValues.mbAmbientOcclusionEnabled = true;
    mFrame.mScenes = {&main};
    ASSERT_TRUE(RenderFrame::Draw());
    // The steps and post effects after the occlusion mask are those of any frame.
    ASSERT_GE(mFrame.mEvents.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(mFrame.mEvents.begin(), mFrame.mEvents.begin() + 5),
              (std::vector<std::string>{"draw main 0x1 -> 13", "fx_createlineardepth -> 14", "shadows -> 23",
                                        "fx_occlusionfilter -> 23", "draw main 0x8 -> 0"}));
}

// A camera that counts the reads of its projection.
class CountingCamera final : public RenderCamera {
public:
    int32_t mProjectionReads = 0;

    const Matrix4& GetViewMatrix() override { return mMatrix; }
    const Matrix4& GetProjectionMatrix() override {
        ++mProjectionReads;
        return mMatrix;
    }
    Transform GetWorldTransform() override { return Transform(); }
    float GetNearClip() const override { return 1.0f; }
    float GetFarClip() const override { return 100.0f; }
    Vector2 GetFOVRadians() override { return Vector2(1.0f, 1.0f); }
    void GetFrustumCorners(Vector3*) override {}

private:
    Matrix4 mMatrix;
};

// The shadow passes draw from the main scene's active camera as the camera seam answers it (the camera
// the post effects and the overlay get), not from a camera of their own inputs: a cascaded light reads
// its view camera's projection for the stencil's depth limit.
TEST_F(FrameDriver, ShadowsUseTheActiveCamera) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    static CountingCamera active;
    static RenderLight light;
    static const RenderLight* lights[] = {&light};
    active.mProjectionReads = 0;
    light.mLightType = eLightType_DirectionalSceneShadows;
    gFrameSeams.GetActiveCamera = [](Scene*) -> RenderCamera* { return &active; };
    gFrameSeams.GetShadowInputs = [](Scene*, SceneShadowInputs& out) {
        out.mpShadowLights = lights;
        out.mShadowLightCount = 1;
    };
    FakeScene main = MakeScene("main", 0x1);
    main.mValues.mbAfterEffectEnabled = true;
    main.mValues.mbHasShadowLights = true;
    mFrame.mScenes = {&main};
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_GT(active.mProjectionReads, 0);
}

} // namespace
} // namespace cvtest
