/*
 * Builds the small world that navigation camera tests run in and puts the shared global state back
 * afterwards. The constructor registers the animation types, installs the hooks, makes the module
 * sets, then the scene, hero and camera, and ends by fixing the average frame time. Tests then
 * write camera keys, run an update and read the resulting transform. Time comes from a hand-driven
 * millisecond counter, so damping does not depend on the machine's speed.
 */
#include "tests/nav/NavCamTestSupport.h"

#include "anim/PlaybackController.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/SingleValue.h"
#include "app/GameEngine.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "chore/ChorePlaybackHooks.h"
#include "chore/InstallChoreSeams.h"
#include "foundation/FrameTiming.h"
#include "foundation/Thread.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/nav/InstallNavSeams.h"

namespace cvtest {
namespace {

// Shared by all fixtures and never set back: only the differences between readings matter.
uint32_t gNavClockMs = 0;
uint32_t NavTestClock() {
    return gNavClockMs;
}

} // namespace

NavCamFixture::NavCamFixture() {
    RecordMainThread();
    RegisterAllAnimatedValueDescriptions();
    RegisterAnimMixerOperations();
    RegisterComputedValueOperations();
    // Copied before the two install calls below, so the destructor can undo whatever they change
    // in the routes.
    mSavedRoutes = gAnimatedValueRoutes;
    InstallChoreSeams();
    InstallNavSeams();
    SetRenderDeviceSize(640, 480);
    GameEngine::SetRenderDelay(0);
    MakeSet("module_scene.prop");
    PropertySet& camera = *MakeSet("module_camera.prop").GetObject();
    camera.SetKeyValue(Symbol("Field of View"), 60.0f);
    camera.SetKeyValue(Symbol("Field of View Scale"), 1.0f);
    camera.SetKeyValue(Symbol("Clip Plane - Near"), 0.01f);
    camera.SetKeyValue(Symbol("Clip Plane - Far"), 200.0f);
    NavCam::FillModuleDefaults(*MakeSet("module_nav_cam.prop").GetObject());
    // Runs once the scene, camera and navigation camera module sets exist and hold their defaults,
    // and before any agent is created from them.
    AgentModules::LoadPropertySets();
    mpScene = MakeScene("nav.scene");
    mpScene->AddAgent(String("nav.scene"), MakeSet("nav_scene.prop", {"module_scene.prop"}));
    mpScene->Open();
    mpHero = mpScene->CreateAgent(String("hero"), MakeSet("hero.prop"), Vector3(0.0f, 0.0f, 5.0f),
                                  Quaternion(), false);
    Handle<PropertySet> camProps = MakeSet("cam.prop", {"module_camera.prop", "module_nav_cam.prop"});
    // The target is stored by name in the camera's own set, so the shared module set keeps its
    // default.
    camProps.GetObject()->SetKeyValue(Symbol(NavCam::kKeyTargetAgent), String("hero"));
    mpCam = mpScene->CreateAgent(String("cam"), camProps, Vector3(), Quaternion(), false);
    PropertySet::ProcessModifiedSets();
    Cam().Activate();
    SetAverageFrameMs(100);
}

NavCamFixture::~NavCamFixture() {
    PlaybackController::KillAll();
    gAnimatedValueRoutes = mSavedRoutes;
    gChorePlaybackHooks.ResetNavCameras = nullptr;
    GameEngine::SetRenderDelay(0);
    SetRenderDeviceSize(0, 0);
    // Drops the test clock before clearing the statistics, so no later test inherits this average.
    FrameClock::Get().SetClock(nullptr);
    FrameClock::Get().ResetStatistics();
}

// Restarts the statistics, then plays two frames of equal length. With 100, the counter moves on
// by 200 in all and both frames measure 100 ms.
void NavCamFixture::SetAverageFrameMs(uint32_t milliseconds) {
    FrameClock& clock = FrameClock::Get();
    clock.SetClock(&NavTestClock);
    clock.SetTimeScale(1.0f);
    clock.ResetStatistics();
    clock.RecordStartTime();
    // The first frame after a reset starts the average afresh; the second sets it.
    for (int frame = 0; frame < 2; ++frame) {
        gNavClockMs += milliseconds;
        clock.UpdateFrameTime();
    }
}

void NavCamFixture::SetMode(int32_t mode) {
    NavCam::EnumMode value;
    value.mVal = mode;
    SetCamKey(NavCam::kKeyMode, value);
}

Camera& NavCamFixture::Cam() const {
    // Dereferenced unchecked, so the agent must already carry its camera data.
    return *mpCam->GetNode()->GetObjData<Camera>(Symbol(), false);
}

Transform NavCamFixture::Written() const {
    return Nav().GetTransformValue()->mValue;
}

} // namespace cvtest
