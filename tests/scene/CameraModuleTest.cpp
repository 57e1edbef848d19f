// The camera module: agents that inherit "module_camera.prop" at any depth become cameras that follow
// their camera keys, with the radial-blur clamps, "Camera Push", the colour filter the active camera
// hands to its scene, the one-frame motion-blur delay and the "Active Camera" scene key.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A script function that deletes an agent of the scene at once, as "SceneDeleteAgent" does.
Scene* gDeletingScene = nullptr;
int LuaDeleteAgentNow(lua_State* L) {
    gDeletingScene->DeleteAgent(Symbol(lua_tostring(L, 1)));
    return 0;
}

class CameraModuleTest : public SceneTest {
protected:
    CameraModuleTest() {
        MakeSet("module_scene.prop");
        MakeSet("module_camera.prop");
        MakeSet("camera_kind.prop", {"module_camera.prop"});
        AgentModules::LoadPropertySets();
        mpScene = MakeScene("a.scene");
        mpScene->AddAgent(String("a.scene"), MakeSet("a_scene.prop", {"module_scene.prop"}));
        mpScene->Open();
    }
    // An agent whose class set has the camera module as its parent: the module is its grandparent.
    Agent* MakeCameraAgent(const char* name) {
        return mpScene->CreateAgent(String(name), MakeSet(std::string(name) + ".prop", {"camera_kind.prop"}),
                                    Vector3(), Quaternion(), false);
    }
    static Camera* CameraOf(Agent* agent) { return agent->GetNode()->GetObjData<Camera>(Symbol(), false); }
    template <class T> static void Write(Agent* agent, const char* key, const T& value) {
        agent->GetAgentProps().GetObject()->SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }
    Scene* mpScene = nullptr;
};

// The parent test is recursive: a grandparent module makes a camera; an agent without it gets none.
TEST_F(CameraModuleTest, CameraThroughAGrandparent) {
    Agent* const cam = MakeCameraAgent("cam");
    ASSERT_NE(CameraOf(cam), nullptr);
    EXPECT_EQ(CameraOf(cam)->GetAgent(), cam);
    Agent* const table =
        mpScene->CreateAgent(String("table"), MakeSet("table.prop"), Vector3(), Quaternion(), false);
    EXPECT_EQ(CameraOf(table), nullptr);
}

// Every bound key reaches its field; values present before the set-up are applied at once.
TEST_F(CameraModuleTest, KeysBoundAndReadBack) {
    MakeSet("camera_kind.prop", {"module_camera.prop"})
        .GetObject()
        ->SetKeyValue(Symbol("Field of View"), 42.0f);
    Agent* const cam = MakeCameraAgent("cam");
    Camera* const camera = CameraOf(cam);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetFOV(), 42.0f);
    struct FloatCase {
        const char* key;
        float value;
        float Camera::*field;
    };
    const FloatCase floats[] = {
        {"Field of View Scale", 1.5f, &Camera::mHFOVScale},
        {"Clip Plane - Near", 0.5f, &Camera::mNearClip},
        {"Clip Plane - Far", 90.0f, &Camera::mFarClip},
        {"Depth Of Field - Near", 3.0f, &Camera::mDOFNear},
        {"Depth Of Field - Far", 9.0f, &Camera::mDOFFar},
        {"Depth Of Field Fall Off - Near", 0.5f, &Camera::mDOFNearRamp},
        {"Depth Of Field Fall Off - Far", 2.5f, &Camera::mDOFFarRamp},
        {"FX Levels Black Point", 0.1f, &Camera::mFXLevelsBlack},
        {"FX Levels White Point", 0.9f, &Camera::mFXLevelsWhite},
        {"FX Levels Intensity", 0.7f, &Camera::mFXLevelsIntensity},
        {"FX Levels Saturation R", 0.2f, &Camera::mFXLevelsSaturationR},
        {"FX Levels Saturation G", 0.3f, &Camera::mFXLevelsSaturationG},
        {"FX Levels Saturation B", 0.4f, &Camera::mFXLevelsSaturationB},
        {"FX Levels Saturation RGB", 0.6f, &Camera::mFXLevelsSaturationRGB},
        {"FX Motion Blur Intensity", 0.8f, &Camera::mFXMotionBlurIntensity},
        {"FX Motion Blur Movement Threshold", 5.0f, &Camera::mFXMotionBlurMovementThreshold},
        {"FX Motion Blur Rotation Threshold", 20.0f, &Camera::mFXMotionBlurRotationThreshold},
        {"FX Color Opacity", 0.25f, &Camera::mFXColorOpacity},
    };
    for (const FloatCase& c : floats) {
        Write(cam, c.key, c.value);
        EXPECT_EQ(camera->*c.field, c.value) << c.key;
    }
    struct BoolCase {
        const char* key;
        bool Camera::*field;
    };
    const BoolCase bools[] = {
        {"Depth Of Field Enabled", &Camera::mbDOFEnabled},
        {"FX Levels Enabled", &Camera::mFXLevelsActive},
        {"FX Radial Blur Enabled", &Camera::mFXRadialBlurActive},
        {"FX Motion Blur Enabled", &Camera::mFXMotionBlurActive},
        {"FX Motion Blur Movement Threshold Enabled", &Camera::mFXMotionBlurMovementThresholdActive},
        {"FX Motion Blur Rotation Threshold Enabled", &Camera::mFXMotionBlurRotationThresholdActive},
        {"FX Color Enabled", &Camera::mFXColorActive},
    };
    for (const BoolCase& c : bools) {
        Write(cam, c.key, true);
        EXPECT_TRUE(camera->*c.field) << c.key;
        Write(cam, c.key, false);
        EXPECT_FALSE(camera->*c.field) << c.key;
    }
    Write(cam, "Cull Objects", true);
    EXPECT_TRUE(camera->GetCullObjects());
    Write(cam, "Aspect Ratio", 2.0f);
    EXPECT_EQ(camera->GetAspectRatio(), 2.0f);
    Write(cam, "FX Radial Blur Tint", Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(camera->mFXRadialBlurTint, Color(0.0f, 1.0f, 0.0f, 1.0f));

    // The post-effect values the renderer reads follow the keys.
    const CameraPostEffectValues values = camera->GetPostEffectValues();
    EXPECT_EQ(values.mDepthOfField[0], 9.0f);
    EXPECT_EQ(values.mMotionBlurThresholds.mMovement, 5.0f);
    EXPECT_EQ(values.mMotionBlurThresholds.mRotationDegrees, 20.0f);

    // A key of the module file that the camera does not follow.
    PropertySet& props = *cam->GetAgentProps().GetObject();
    EXPECT_EQ(props.GetKeyCallbackCount(Symbol("Exclude from Auto Director")), 0);
    EXPECT_EQ(props.GetKeyCallbackCount(Symbol("Field of View")), 1);
}

// Radial blur values are clamped; an inner radius not below the outer one (or the reverse) is ignored.
TEST_F(CameraModuleTest, RadialBlurClamps) {
    Agent* const cam = MakeCameraAgent("cam");
    Camera* const camera = CameraOf(cam);
    ASSERT_NE(camera, nullptr);
    struct Case {
        const char* key;
        float value;
        float Camera::*field;
        float stored;
    };
    const Case cases[] = {
        {"FX Radial Blur Intensity", -3.0f, &Camera::mFXRadialBlurIntensity, 0.0f},
        {"FX Radial Blur Intensity", 5.0f, &Camera::mFXRadialBlurIntensity, 2.0f},
        {"FX Radial Blur Intensity", kNaN, &Camera::mFXRadialBlurIntensity, 0.0f},
        {"FX Radial Blur Intensity", 1.25f, &Camera::mFXRadialBlurIntensity, 1.25f},
        {"FX Radial Blur Tint Intensity", 4.0f, &Camera::mFXRadialBlurTintIntensity, 2.0f},
        {"FX Radial Blur Scale", -1.0f, &Camera::mFXRadialBlurScale, 0.0f},
        {"FX Radial Blur Scale", 7.0f, &Camera::mFXRadialBlurScale, 7.0f},
        {"FX Radial Blur Out Radius", 0.5f, &Camera::mFXRadialBlurOuterRadius, 0.5f},
        {"FX Radial Blur In Radius", 0.7f, &Camera::mFXRadialBlurInnerRadius, 0.0f},
        {"FX Radial Blur In Radius", 0.25f, &Camera::mFXRadialBlurInnerRadius, 0.25f},
        {"FX Radial Blur Out Radius", 0.1f, &Camera::mFXRadialBlurOuterRadius, 0.5f},
        {"FX Radial Blur Out Radius", 1.0f, &Camera::mFXRadialBlurOuterRadius, 1.0f},
        {"FX Radial Blur In Radius", 1.5f, &Camera::mFXRadialBlurInnerRadius, 0.25f},
        {"FX Radial Blur In Radius", -1.0f, &Camera::mFXRadialBlurInnerRadius, 0.0f},
    };
    for (const Case& c : cases) {
        Write(cam, c.key, c.value);
        EXPECT_EQ(camera->*c.field, c.stored) << c.key << " " << c.value;
    }
}

// "Camera Push" set twice pushes once: a single pop takes the camera off the scene's own layer, and
// the active camera falls back to the one below.
TEST_F(CameraModuleTest, PushTwicePushesOnce) {
    Agent* const below = MakeCameraAgent("below");
    Agent* const cam = MakeCameraAgent("cam");
    Write(below, "Camera Push", true);
    Write(cam, "Camera Push", true);
    EXPECT_EQ(mpScene->GetActiveCamera(), CameraOf(cam));
    CameraOf(cam)->SetPushed(false);
    CameraOf(cam)->SetPushed(true);
    Write(cam, "Camera Push", true);
    CameraOf(cam)->SetPushed(false);
    EXPECT_EQ(mpScene->GetActiveCamera(), CameraOf(below));
    EXPECT_TRUE(CameraOf(below)->IsActiveInScene());
}

// The colour filter reaches the scene only from its active camera, at once when it becomes active and
// with every later change.
TEST_F(CameraModuleTest, ActiveCameraHandsItsFilterToTheScene) {
    Agent* const active = MakeCameraAgent("active");
    Agent* const idle = MakeCameraAgent("idle");
    Write(active, "FX Color Enabled", true);
    Write(active, "FX Color Opacity", 0.5f);
    Write(active, "Camera Push", true);
    EXPECT_TRUE(mpScene->IsFXColorActive());
    EXPECT_EQ(mpScene->GetFXColorOpacity(), 0.5f);

    Write(idle, "FX Color Tint", Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(CameraOf(idle)->mFXColor, Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_NE(mpScene->GetFXColor(), Color(0.0f, 1.0f, 0.0f, 1.0f));
    Write(active, "FX Color Tint", Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(mpScene->GetFXColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    Write(active, "FX Color Enabled", false);
    EXPECT_FALSE(mpScene->IsFXColorActive());
}

// The render step's clear writes false into the agent's own key; the flag is clear with it.
TEST_F(CameraModuleTest, DelayMotionBlurClears) {
    Agent* const cam = MakeCameraAgent("cam");
    Camera* const camera = CameraOf(cam);
    Write(cam, "FX Delay Motion Blur", true);
    EXPECT_TRUE(camera->mbFXDelayMotionBlur);
    EXPECT_TRUE(camera->TakeDelayMotionBlur());
    bool delay = true;
    EXPECT_TRUE(cam->GetAgentProps().GetObject()->GetKeyValue(Symbol("FX Delay Motion Blur"), delay, true));
    EXPECT_FALSE(delay);
    PropertySet::ProcessModifiedSets();
    EXPECT_FALSE(camera->mbFXDelayMotionBlur);
    EXPECT_FALSE(camera->TakeDelayMotionBlur());
}

// "Active Camera" picks a camera agent of the scene's own layer; naming a record whose agent does not
// exist changes nothing.
TEST_F(CameraModuleTest, ActiveCameraKey) {
    Agent* const first = MakeCameraAgent("first");
    Agent* const second = MakeCameraAgent("second");
    Agent* const sceneAgent = mpScene->GetSceneAgent();
    Write(sceneAgent, "Active Camera", String("a.scene:second"));
    EXPECT_EQ(mpScene->GetActiveCamera(), CameraOf(second));
    mpScene->AddAgent(String("later"), MakeSet("later.prop", {"camera_kind.prop"}));
    Write(sceneAgent, "Active Camera", String("a.scene:later"));
    EXPECT_EQ(mpScene->GetActiveCamera(), CameraOf(second));
    Write(sceneAgent, "Active Camera", String("a.scene:first"));
    EXPECT_EQ(mpScene->GetActiveCamera(), CameraOf(first));
}

// A set-up applies the keys a camera agent starts with: "Camera Push" pushes it, and the scene's
// camera-change callbacks run there and then. One that deletes the camera's own agent (its name is what
// the callback is given) takes the camera with it: none is left behind on the freed node, nor active.
TEST_F(CameraModuleTest, PushedCameraWhoseAgentACallbackDeletesAtSetUp) {
    gDeletingScene = mpScene;
    StartScripts("function OnCamera(name) Log('camera ' .. name) if name == 'doomed' then "
                 "DeleteAgentNow(name) end end");
    lua_register(ScriptManager::GetState(), "DeleteAgentNow", &LuaDeleteAgentNow);
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnCamera"));
    MakeSet("pushed_kind.prop", {"camera_kind.prop"}).GetObject()->SetKeyValue(Symbol("Camera Push"), true);
    const int32_t cameras = Camera::GetCameraList().GetCount();
    Agent* const made = mpScene->CreateAgent(String("doomed"), MakeSet("doomed.prop", {"pushed_kind.prop"}),
                                             Vector3(), Quaternion(), false);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"camera doomed"}));
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    EXPECT_EQ(Camera::GetCameraList().GetCount(), cameras);
    EXPECT_EQ(mpScene->GetActiveCamera(), nullptr);

    // A camera that stays is pushed and active as before.
    Agent* const kept = mpScene->CreateAgent(String("kept"), MakeSet("kept.prop", {"pushed_kind.prop"}),
                                             Vector3(), Quaternion(), false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(mpScene->GetActiveCamera(), CameraOf(kept));
    gDeletingScene = nullptr;
}

// The scene agent's "Active Camera" applies while its scene data is set up and runs the camera-change
// callbacks: one that deletes the scene agent leaves the scene without scene data, and nothing on the
// freed node.
TEST_F(CameraModuleTest, SceneAgentACameraChangeCallbackDeletesAtSetUp) {
    Agent* const cam = MakeCameraAgent("cam");
    mpScene->DeleteAgent(Symbol("a.scene"));
    ASSERT_EQ(mpScene->GetSceneAgent(), nullptr);
    gDeletingScene = mpScene;
    StartScripts("function OnCamera(name) Log('camera ' .. name) DeleteAgentNow('a.scene') end");
    lua_register(ScriptManager::GetState(), "DeleteAgentNow", &LuaDeleteAgentNow);
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnCamera"));
    MakeSet("b_scene.prop", {"module_scene.prop"})
        .GetObject()
        ->SetKeyValue(Symbol("Active Camera"), String("a.scene:cam"));
    Agent* const made =
        mpScene->CreateAgent(String("a.scene"), MakeSet("b_scene.prop"), Vector3(), Quaternion(), false);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"camera cam"}));
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(mpScene->GetSceneAgent(), nullptr);
    EXPECT_EQ(mpScene->GetActiveCamera(), CameraOf(cam));
    gDeletingScene = nullptr;
}

// The module file holds every camera key with its default, "Exclude from Auto Director" among them.
TEST_F(CameraModuleTest, ModuleFileDefaults) {
    ASSERT_TRUE(Camera::CreateModuleProps());
    const std::string path = mTemp.Path() + "/pack/Properties/Modules/module_camera.prop";
    PropertySet read;
    MetaStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>()));
    EXPECT_EQ(read.GetNumKeys(false), 38);
    struct FloatDefault {
        const char* key;
        float value;
    };
    for (const FloatDefault& d :
         {FloatDefault{"Field of View", 60.0f}, FloatDefault{"Clip Plane - Near", 0.01f},
          FloatDefault{"Clip Plane - Far", 200.0f}, FloatDefault{"FX Color Opacity", 0.5f},
          FloatDefault{"FX Motion Blur Rotation Threshold", 12.0f}}) {
        float value = -1.0f;
        EXPECT_TRUE(read.GetKeyValue(Symbol(d.key), value, false)) << d.key;
        EXPECT_EQ(value, d.value) << d.key;
    }
    struct BoolDefault {
        const char* key;
        bool value;
    };
    for (const BoolDefault& d :
         {BoolDefault{"Cull Objects", true}, BoolDefault{"Exclude from Auto Director", false},
          BoolDefault{"FX Motion Blur Movement Threshold Enabled", true},
          BoolDefault{"Camera Push", false}}) {
        bool value = !d.value;
        EXPECT_TRUE(read.GetKeyValue(Symbol(d.key), value, false)) << d.key;
        EXPECT_EQ(value, d.value) << d.key;
    }
    Color tint;
    EXPECT_TRUE(read.GetKeyValue(Symbol("FX Radial Blur Tint"), tint, false));
    EXPECT_EQ(tint, Color(1.0f, 0.0f, 0.0f, 1.0f));
}

} // namespace
} // namespace cvtest
