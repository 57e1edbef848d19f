// The rendering script functions over a started engine whose render seams record their calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/FrameCaptureRequest.h"
#include "app/GameEngine.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Vector.h"
#include "object/PropertySet.h"
#include "render/RenderCapabilities.h"
#include "render/RenderDevice.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/AfterEffects.h"
#include "foundation/Quaternion.h"
#include "render/frame/AfterEffect.h"
#include "scene/AgentModules.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/scriptapi/StartedEngineTest.h"

namespace cvtest {
namespace {

class RenderControlFunctions : public StartedEngineTest {
protected:
    void SetUp() override {
        StartedEngineTest::SetUp();
        InstallRecordingSeams();
        Calls().clear();
    }
    void TearDown() override {
        AfterEffects::SetEnabled(true);
        AfterEffects::SetDimAmount(0.0f);
        RenderDevice::SetGamma(mSavedGamma);
        SetRenderQualityLevel(mSavedQuality);
        StartedEngineTest::TearDown();
    }
    static bool RenderStepRan() {
        for (const std::string& call : Calls())
            if (call == "RenderFrame")
                return true;
        return false;
    }

    const float mSavedGamma = RenderDevice::GetGamma();
    const int32_t mSavedQuality = GetRenderQualityLevel();
};

// The delay only grows; the rendering reports false until it has run out.
TEST_F(RenderControlFunctions, DelayOnlyGrows) {
    EXPECT_EQ(Run("RenderDelay(5) RenderDelay(3) return RenderIsRendering()"), "false");
    EXPECT_EQ(GameEngine::GetRenderDelay(), 5);
    Run("RenderDelay(-1)");
    EXPECT_EQ(GameEngine::GetRenderDelay(), 5);
    Run("RenderDelay(7.9)");
    EXPECT_EQ(GameEngine::GetRenderDelay(), 7);
    GameEngine::SetRenderDelay(0);
    EXPECT_EQ(Run("return RenderIsRendering()"), "true");
}

// A switched-off renderer draws nothing when a script asks for a frame; switched on again it does.
TEST_F(RenderControlFunctions, RenderEnableGatesRender) {
    Run("RenderEnable(false)");
    EXPECT_FALSE(GameEngine::IsRenderEnabled());
    EXPECT_EQ(Run("return RenderIsRendering()"), "false");
    Calls().clear();
    Run("Render()");
    EXPECT_FALSE(RenderStepRan());
    Run("RenderEnable(true) Render()");
    EXPECT_TRUE(RenderStepRan());
}

// Sizes are whole pixels; the same size again writes no preference and asks for no device reset.
TEST_F(RenderControlFunctions, ScreenSizeIsTruncatedAndWrittenOnce) {
    ASSERT_NE(GameEngine::GetGameWindow(), nullptr);
    ClearDeviceResetRequest();
    Run("RenderSetScreenSize(1280.9, 720.2)");
    PropertySet* const prefs = GameEngine::GetPreferences();
    ASSERT_NE(prefs, nullptr);
    Vector2 window, fullscreen;
    ASSERT_TRUE(prefs->GetKeyValue(Symbol("Window Size"), window));
    ASSERT_TRUE(prefs->GetKeyValue(Symbol("Fullscreen Size"), fullscreen));
    EXPECT_EQ(window, (Vector2{1280.0f, 720.0f}));
    EXPECT_EQ(fullscreen, (Vector2{1280.0f, 720.0f}));
    EXPECT_TRUE(IsDeviceResetRequested());

    ClearDeviceResetRequest();
    prefs->SetKeyValue(Symbol("Window Size"), Vector2{640.0f, 480.0f}); // a write would put 1280 back
    Run("RenderSetScreenSize(1280, 720)");
    ASSERT_TRUE(prefs->GetKeyValue(Symbol("Window Size"), window));
    EXPECT_EQ(window, (Vector2{640.0f, 480.0f}));
    EXPECT_FALSE(IsDeviceResetRequested());
}

// Levels 5 and 6 give the same effect and shadow quality; the setter answers true; the levels offered
// without shader model 3 are 1 to 6.
TEST_F(RenderControlFunctions, QualityLevels) {
    EXPECT_EQ(Run("return RenderSetCurQualityLevel(6)"), "true");
    const int32_t effect6 = GetEffectQuality(), shadow6 = GetShadowQuality();
    EXPECT_EQ(Run("return RenderGetCurQualityLevel()"), "6");
    EXPECT_EQ(Run("return RenderSetCurQualityLevel(5)"), "true");
    EXPECT_EQ(Run("return RenderGetCurQualityLevel()"), "5");
    EXPECT_EQ(GetEffectQuality(), effect6);
    EXPECT_EQ(GetShadowQuality(), shadow6);
    EXPECT_EQ(Run("return RenderGetQualityLevel()"), "0");

    const char* const levels = "local t = RenderGetQualityLevels() local s = '' "
                               "for k, v in pairs(t) do s = s .. k .. '=' .. v .. ' ' end return s";
    ASSERT_FALSE(HasRenderCapability(eRenderCap_ShaderModel3)) << "the fixture starts without a device";
    EXPECT_EQ(Run(levels), "1=1 2=2 3=3 4=4 5=5 6=6 ");
    // A shader model 3 device is offered 9 (the fixture's end resets the capabilities).
    SetRenderCapability(eRenderCap_ShaderModel3);
    EXPECT_EQ(Run("return #RenderGetQualityLevels()"), "9");
}

// Forcing 16:9 letterboxes a 1920 x 1200 back buffer to 1920 x 1080 (whatever the argument) and leaves
// 1280 x 720, within the tolerance, whole.
TEST_F(RenderControlFunctions, Forced16By9Viewport) {
    // The viewport follows when the back buffer is next set up.
    Run("RenderForce_16_by_9_AspectRatio(false)");
    EXPECT_TRUE(IsDeviceResetRequested());
    SetRenderDeviceSize(1920, 1200);
    EXPECT_EQ(Run("local v = RenderGetScreenResolution() return v.x .. 'x' .. v.y"), "1920x1080");
    EXPECT_EQ(Run("return string.format('%.4f', RenderGetAspectRatio())"), "1.7778");
    SetRenderDeviceSize(1280, 720);
    EXPECT_EQ(Run("local v = RenderGetScreenResolution() return v.x .. 'x' .. v.y"), "1280x720");
    // A ratio alone does not switch forcing on.
    SetAspectRatioLock(false);
    Run("RenderSetAspectRatio(1.25)");
    SetRenderDeviceSize(1920, 1200);
    EXPECT_EQ(Run("local v = RenderGetScreenResolution() return v.x .. 'x' .. v.y"), "1920x1200");
}

// Gamma, the after-effect switches and the selection dim amount are kept as set.
TEST_F(RenderControlFunctions, KeptValues) {
    EXPECT_EQ(Run("return RenderGetGamma()"), "0.5") << "the gamma a game starts with";
    EXPECT_EQ(Run("RenderSetGamma(0.75) return RenderGetGamma()"), "0.75");
    Run("RenderAfterEffectsOnOff(false) RenderSetSelectDimAmountAE(0.3)");
    EXPECT_FALSE(AfterEffects::IsEnabled());
    EXPECT_FLOAT_EQ(AfterEffects::GetDimAmount(), 0.3f);
    Run("RenderAfterEffectsOnOff(1)");
    EXPECT_TRUE(AfterEffects::IsEnabled());
}

// Without display modes the script sees nil; without a scene or a texture the full-screen draw and the
// shader preload do nothing; the calls without effect accept any arguments and return nothing.
TEST_F(RenderControlFunctions, NothingToDoAndNoEffectCalls) {
    EXPECT_EQ(Run("return RenderGetDisplayResolutions()"), "nil");
    EXPECT_EQ(Run("return TestResolution(1280, 720)"), "false");
    Calls().clear();
    EXPECT_EQ(Run("RenderFullscreenTexture('missing.d3dtx', true) return 1"), "1");
    EXPECT_EQ(Run("RenderPreloadShader('missing.c3fxb', '3', 4, {}, nil) return 1"), "1");
    EXPECT_EQ(Run("RenderSetAgentSelectableAE('nobody', true) return 1"), "1");
    const std::vector<std::string> none;
    EXPECT_EQ(Calls(), none);
    for (const char* name :
         {"ScreenShot", "RenderSetRebootTexture", "RenderSetIphoneEmulation", "ResetShaderEmulation",
          "RenderLightmaps", "RenderUseLightsRadiusForDistances", "RenderSetQualityLevel",
          "RenderSetFXToonRenderingQuality", "RenderSetFXShadowsRenderingQuality", "RenderReset"})
        EXPECT_EQ(Run(std::string("return select('#', ") + name + "('shot.png', 3, {}))"), "0") << name;
    EXPECT_EQ(ErrorsOn("ScriptError"), 0u);
}

// ScreenShot asks for a picture of the next frame only while a capture folder is set (tests of a scripted
// session); a name that could leave the folder ("../saves") is refused with an error and asks for
// nothing, so a script cannot write a file anywhere else.
TEST_F(RenderControlFunctions, ScreenShotAsksForAPictureOnlyWhileCapturing) {
    platform::SetFrameCaptureFolder("");
    EXPECT_EQ(Run("return select('#', ScreenShot('after_walk'))"), "0");
    EXPECT_EQ(platform::TakeFrameCaptureRequest(), "");
    platform::SetFrameCaptureFolder("/tmp/captures");
    EXPECT_EQ(Run("return select('#', ScreenShot('after_walk'))"), "0");
    EXPECT_EQ(platform::TakeFrameCaptureRequest(), "after_walk");
    EXPECT_EQ(platform::TakeFrameCaptureRequest(), "") << "a request is taken once";
    EXPECT_EQ(ErrorsOn("ScriptError"), 0u);
    Run("ScreenShot('../saves')");
    EXPECT_EQ(platform::TakeFrameCaptureRequest(), "");
    EXPECT_EQ(ErrorsOn("ScriptError"), 1u);
    platform::SetFrameCaptureFolder("");
}

// A scene whose statue carries the after-effect module and whose plank does not.
class RenderSelectableScript : public SceneTest {
protected:
    RenderSelectableScript() {
        MakeSet("module_after_effect.prop");
        AgentModules::LoadPropertySets();
        Scene* const scene = MakeScene("yard.scene");
        scene->Open();
        mpStatue =
            scene->CreateAgent(String("statue"), MakeSet("statue_class.prop", {"module_after_effect.prop"}),
                               Vector3(), Quaternion(), true);
        mpPlank =
            scene->CreateAgent(String("plank"), MakeSet("plank_class.prop"), Vector3(), Quaternion(), true);
        StartScripts();
    }
    Agent* mpStatue = nullptr;
    Agent* mpPlank = nullptr;
};

// The agent's after-effect object takes the flag; an agent without one gets none made.
TEST_F(RenderSelectableScript, SelectableReachesTheAfterEffectObject) {
    AfterEffect* const record = AfterEffect::FindForAgent(mpStatue);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->IsSelectable());
    Eval("RenderSetAgentSelectableAE('statue', 1)");
    EXPECT_TRUE(record->IsSelectable());
    Eval("RenderSetAgentSelectableAE('STATUE')"); // a missing flag reads false
    EXPECT_FALSE(record->IsSelectable());
    const int32_t count = AfterEffect::GetCount();
    Eval("RenderSetAgentSelectableAE('plank', true)");
    EXPECT_EQ(AfterEffect::FindForAgent(mpPlank), nullptr);
    EXPECT_EQ(AfterEffect::GetCount(), count);
}

} // namespace
} // namespace cvtest
