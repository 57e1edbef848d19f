// The post-effect group: the values every pass gets, the guarded divisions (depth-of-field ramps, radial
// blur range, motion-blur frame time, camera parameters without a camera), the anti-aliasing steps, and
// the textures bound by fixed render target id with the built-in defaults.
#include "tests/render/ParameterSinkRecorder.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/FrameTiming.h"
#include "render/C3RenderTarget.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderDeviceHooks.h"
#include "render/effects/PostEffectInputs.h"
#include "render/effects/PostEffectParameters.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/FrameSeams.h"

#include <gtest/gtest.h>
#include <cmath>

namespace cvtest {
namespace {

using Values = std::vector<float>;

// The after-effect module's view of the main scene and its camera for one frame: what Decide remembers.
struct ModuleFrame {
    bool mbHasCamera = true;
    Vector2 mFOVRadians{0.0f, 0.0f};
    CameraPostEffectValues mCamera;
    SceneFrameValues mScene;
};
ModuleFrame gModuleFrame;
int gPostEffectScene;

FixedCamera& ModuleCamera() {
    static FixedCamera camera;
    return camera;
}

// Lets the after-effect module decide a frame over gModuleFrame.
void DecideModuleFrame() {
    ModuleCamera().mFov = gModuleFrame.mFOVRadians;
    ModuleCamera().mPostEffects = gModuleFrame.mCamera;
    gFrameSeams.GetActiveCamera = [](Scene*) -> RenderCamera* {
        return gModuleFrame.mbHasCamera ? &ModuleCamera() : nullptr;
    };
    gFrameSeams.GetSceneValues = [](Scene*, SceneFrameValues& out) { out = gModuleFrame.mScene; };
    AfterEffects::Decide(reinterpret_cast<Scene*>(&gPostEffectScene));
}

class PostEffectHandler : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = GetPostEffectFrameValues();
        GetPostEffectFrameValues() = PostEffectFrameValues();
        ResetRenderSurfaceMetrics();
        SetRenderDeviceSize(1000, 500);
    }
    void TearDown() override {
        GetPostEffectFrameValues() = mSaved;
        gRenderDeviceHooks.GetFixedReadTarget = RenderDeviceHooks().GetFixedReadTarget;
        AfterEffects::EndFrame();
        AfterEffects::ClearFlags();
        AfterEffects::SetDimAmount(0.0f);
        gFrameSeams = FrameSeams{};
        gModuleFrame = ModuleFrame{};
        FixedRenderTargets::SetTempTextureId(-1);
        FixedRenderTargets::Destroy();
        ResetRenderSurfaceMetrics();
    }
    Values Apply(int32_t parameter) {
        ParameterSinkRecorder sink(ParameterSet({parameter}));
        ApplyPostEffectParameters(sink, ParameterSet({parameter}), mBlock);
        return sink.Values(parameter);
    }

    PostEffectFrameValues mSaved;
    PostEffectParameterBlock mBlock;
};

// Dim amount, texel size and the two strengths reach every pass; nothing else does unless used. The dim
// amount is the after-effect module's and the texel size the one the fixed render targets last set: a
// copy of either that nobody writes would leave every pass at 0.
TEST_F(PostEffectHandler, ValuesEveryPassGets) {
    AfterEffects::SetDimAmount(0.3f);
    FixedRenderTargets::UpdateSizes(); // the game area of 1000 x 500
    FixedRenderTargets::SetTexelSize(eFixedTarget_LinearDepthQuarter);
    PostEffectFrameValues& post = GetPostEffectFrameValues();
    post.mBackgroundStrength = 2.0f;
    post.mContourStrength = 3.0f;
    ParameterSinkRecorder sink(C3EffectParameters{});
    ApplyPostEffectParameters(sink, C3EffectParameters{}, mBlock);
    EXPECT_EQ(sink.Order(),
              (std::vector<int32_t>{eParam_sDimSelectionIntensity, eParam_sDeltaU, eParam_sDeltaV,
                                    eParam_sBackgroundStrenght, eParam_sContourStrenght}));
    EXPECT_EQ(sink.Values(eParam_sDimSelectionIntensity), Values{0.3f});
    EXPECT_EQ(sink.Values(eParam_sDeltaU), Values{1.0f / 500.0f});
    EXPECT_EQ(sink.Values(eParam_sDeltaV), Values{1.0f / 250.0f});
    EXPECT_EQ(sink.Values(eParam_sContourStrenght), Values{3.0f});
}

// Each value from its inputs; the camera's are those of the after-effect module's current camera. A ramp
// of 0 counts as 0.1 (10, not infinity); a radial blur ending at its start divides by the least range; a
// camera of zero view angles gives zeros, not infinities; without a camera depth of field is all zeros.
TEST_F(PostEffectHandler, Values) {
    ModuleFrame camera;
    camera.mFOVRadians.x = 2.0f * std::atan(0.5f);  // X = 1
    camera.mFOVRadians.y = 2.0f * std::atan(0.25f); // Y = 0.5
    const float dof[4] = {30.0f, 2.0f, 0.0f, 4.0f};
    std::copy(dof, dof + 4, camera.mCamera.mDepthOfField);
    camera.mScene.mAmbientOcclusionRadius = 6.0f;
    ModuleFrame flat;
    ModuleFrame none;
    none.mbHasCamera = false;
    none.mFOVRadians = camera.mFOVRadians;
    none.mCamera = camera.mCamera;
    struct Case {
        const char* what;
        int32_t parameter;
        const ModuleFrame* module;
        void (*setUp)(PostEffectFrameValues&);
        Values values;
    };
    const auto nothing = [](PostEffectFrameValues&) {};
    const Case cases[] = {
        {"no camera: zeros, ramps at their least", eParam_sDepthOfFieldFarRamp, &none, nothing, {10.0f}},
        {"no camera: far 0", eParam_sDepthOfFieldFar, &none, nothing, {0.0f}},
        {"far ramp 0", eParam_sDepthOfFieldFarRamp, &camera, nothing, {10.0f}},
        {"near ramp 4", eParam_sDepthOfFieldNearRamp, &camera, nothing, {0.25f}},
        {"far", eParam_sDepthOfFieldFar, &camera, nothing, {30.0f}},
        {"near", eParam_sDepthOfFieldNear, &camera, nothing, {2.0f}},
        {"radial blur defaults", eParam_sRadialBlurParam1, &camera, nothing, {0.0f, 1.0f, 0.0f, 0.5f}},
        {"radial blur of no range",
         eParam_sRadialBlurParam1,
         &camera,
         [](PostEffectFrameValues& p) { p.mRadialBlurInnerRadius = p.mRadialBlurOuterRadius = 2; },
         {2.0f, 1000000.0f, 0.0f, 0.5f}},
        {"radial blur tint defaults", eParam_sRadialBlurParam0, &camera, nothing, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"radial blur tint",
         eParam_sRadialBlurParam0,
         &camera,
         [](PostEffectFrameValues& p) {
             p.mRadialBlurTint = Color(0.25f, 0.5f, 0.75f, 0.4f);
             p.mRadialBlurTintIntensity = 1.5f;
         },
         {0.25f, 0.5f, 0.75f, 1.5f}},
        {"motion-blur intensity damped",
         eParam_sMotionBlurIntensity,
         &camera,
         [](PostEffectFrameValues& p) { p.mMotionBlurIntensity = 1.0f; },
         {0.9f}},
        {"colour plane",
         eParam_sFXColorPlaneColor,
         &camera,
         [](PostEffectFrameValues& p) {
             p.mColorPlaneColor = Color(0.1f, 0.2f, 0.3f, 0.9f);
             p.mColorPlaneAlpha = 0.5f;
         },
         {0.1f, 0.2f, 0.3f, 0.5f}},
        {"camera parameters",
         eParam_sFXCameraParameters,
         &camera,
         nothing,
         {1.0f, 0.5f, 1.0f / 800.0f, 1.0f / 400.0f}},
        {"camera parameters of zero view angles", eParam_sFXCameraParameters, &flat, nothing, {0, 0, 0, 0}},
        {"ambient occlusion: the scene's radius",
         eParam_sFXAmbientOcclusionParams,
         &camera,
         nothing,
         {6, 0, 0, 0}},
        {"anti-aliasing",
         eParam_sFxaaConsole360RcpFrameOpt2,
         &camera,
         nothing,
         {0.008f, 0.016f, -0.004f, -0.008f}},
        {"anti-aliasing direction",
         eParam_sFxaaConsole360ConstDir,
         &camera,
         nothing,
         {1.0f, -1.0f, 0.25f, -0.25f}},
    };
    for (const Case& c : cases) {
        GetPostEffectFrameValues() = PostEffectFrameValues();
        c.setUp(GetPostEffectFrameValues());
        gModuleFrame = *c.module;
        DecideModuleFrame();
        const Values got = Apply(c.parameter);
        AfterEffects::EndFrame();
        ASSERT_EQ(got.size(), c.values.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.values[i], 1e-5f * std::max(1.0f, std::fabs(c.values[i])))
                << c.what << " " << i;
    }
}

// A pass reading one parameter of the depth-of-field or anti-aliasing set gets the whole set.
TEST_F(PostEffectHandler, SetsGoTogether) {
    ParameterSinkRecorder sink(ParameterSet({eParam_sDepthOfFieldNear, eParam_sFxaaConsoleRcpFrameOpt}));
    ApplyPostEffectParameters(sink, ParameterSet({eParam_sDepthOfFieldNear, eParam_sFxaaConsoleRcpFrameOpt}),
                              mBlock);
    for (const int32_t p :
         {eParam_sDepthOfFieldFar, eParam_sDepthOfFieldFarRamp, eParam_sDepthOfFieldNearRamp,
          eParam_sFxaaConsoleRcpFrameOpt2, eParam_sFxaaConsole360ConstDir})
        EXPECT_TRUE(sink.WasSet(p)) << GetEffectParameterName(p);
}

uint32_t gClockMs = 0;

// The motion-blur scale is 1 / (frame time x 60); a frame of no time gives 1, not infinity.
TEST_F(PostEffectHandler, MotionBlurScale) {
    FrameClock& clock = FrameClock::Get();
    clock.SetClock([] { return gClockMs; });
    gClockMs = 1000;
    clock.RecordStartTime();
    gClockMs += 50;
    clock.UpdateFrameTime();
    EXPECT_NEAR(Apply(eParam_sMotionBlurScale)[0], 1.0f / 3.0f, 1e-3f);
    clock.UpdateFrameTime();
    ASSERT_EQ(clock.GetFrameTime(), 0.0f);
    EXPECT_EQ(Apply(eParam_sMotionBlurScale), Values{1.0f});
    clock.SetClock(nullptr);
}

// The screen rectangle's corners go round from (x0, y0); the depth is the block's.
TEST_F(PostEffectHandler, ScreenSpaceValues) {
    mBlock.mScreenSpaceDepth = 0.75f;
    const float rect[4] = {0.1f, 0.2f, 0.6f, 0.9f};
    std::copy(rect, rect + 4, mBlock.mScreenRect);
    EXPECT_EQ(Apply(eParam_sScreenSpaceCorners),
              (Values{0.1f, 0.2f, 0, 0, 0.1f, 0.9f, 0, 0, 0.6f, 0.9f, 0, 0, 0.6f, 0.2f, 0, 0}));
    EXPECT_EQ(Apply(eParam_sScreenSpaceDepth), Values{0.75f});
}

// The key is FNV-1 over the depth and the rectangle, each value's bytes most significant first: equal
// blocks share it, another depth changes it.
TEST(PostEffectParameterBlock, KeyOverTheValues) {
    PostEffectParameterBlock block;
    block.ComputeKey();
    EXPECT_EQ(block.mKey, 0x2B572005u);
    PostEffectParameterBlock deeper;
    deeper.mScreenSpaceDepth = 0.5f;
    deeper.ComputeKey();
    EXPECT_EQ(deeper.mKey, 0x8EF07810u);
}

C3RenderTarget* gTargets[27];

// Fixed render targets bind by id; the output the fixed render targets name for the running after effect
// also as the temporary map; the dynamic light map falls back to the built-in default; lookups come from
// the built-in textures.
TEST_F(PostEffectHandler, TexturesById) {
    InstalledBuiltInTextures builtIns;
    C3RenderTarget main, glow, temp;
    for (auto& t : gTargets)
        t = nullptr;
    gTargets[0] = &main;
    gTargets[7] = &glow;
    gTargets[9] = &temp;
    gRenderDeviceHooks.GetFixedReadTarget = [](int32_t id) {
        return id >= 0 && id < 27 ? gTargets[id] : nullptr;
    };
    FixedRenderTargets::SetTempTextureId(9);
    const C3EffectParameters used = ParameterSet(
        {eParam_sRenderTargetMap, eParam_sGlowMap, eParam_sTempTextureMap, eParam_sDynamicLightMap,
         eParam_sGBuffer0Map, eParam_sSMAAAreaLookup, eParam_sRandomLookup});
    ParameterSinkRecorder sink(used);
    ApplyPostEffectParameters(sink, used, mBlock);
    EXPECT_EQ(sink.Texture(eParam_sRenderTargetMap), &main.GetTexture());
    EXPECT_EQ(sink.Texture(eParam_sGlowMap), &glow.GetTexture());
    EXPECT_EQ(sink.Texture(eParam_sTempTextureMap), &temp.GetTexture());
    EXPECT_EQ(sink.Texture(eParam_sDynamicLightMap),
              InstalledBuiltInTextures::Get(eBuiltInTexture_DynamicLightDefault));
    EXPECT_FALSE(sink.WasSet(eParam_sGBuffer0Map)) << "an id without a target binds nothing";
    EXPECT_EQ(sink.Texture(eParam_sSMAAAreaLookup),
              InstalledBuiltInTextures::Get(eBuiltInTexture_SMAAAreaLookup));
    EXPECT_EQ(sink.Texture(eParam_sRandomLookup),
              InstalledBuiltInTextures::Get(eBuiltInTexture_RandomLookup));
    EXPECT_FALSE(sink.WasSet(eParam_s2DShadowTexture)) << "not used by the pass";
}

} // namespace
} // namespace cvtest
