// The camera script functions: activating, pushing and popping a scene's cameras, the field of view,
// screen and world conversions, the navigation camera's keys, settling, and agents without a camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameEngine.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/CameraLayer.h"
#include "scene/Node.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/NavCam.h"
#include "tests/scriptapi/SceneScriptFixture.h"

namespace cvtest {
namespace {

// Runs the camera script functions as Lua snippets and checks, from the C++ side, what they did to
// a small scene. The constructor builds that scene: three agents with a plain camera, one that
// adds the navigation module, and one without a camera. It also registers a script callback that
// logs the new active camera, so TakeLog shows whether a call really changed it. Layer and
// ActiveName read the resulting state back from the scene. The render delay and the render device
// size live outside the fixture, so the destructor resets both. Written navigation keys are
// checked on the NavCam only after PropertySet::ProcessModifiedSets has run.
class CameraFunctionsTest : public SceneScriptTest {
protected:
    CameraFunctionsTest() {
        InstallNavSeams();
        SetRenderDeviceSize(640, 480);
        // Both module sets are filled before AgentModules::LoadPropertySets runs, and the agents
        // whose sets name them are created after it.
        PropertySet& camera = *MakeSet("module_camera.prop").GetObject();
        camera.SetKeyValue(Symbol("Field of View"), 60.0f);
        // ScreenAndWorldConversions relies on this value: it is the depth that a requested depth
        // of 0 is raised to.
        camera.SetKeyValue(Symbol("Clip Plane - Near"), 0.01f);
        NavCam::FillModuleDefaults(*MakeSet("module_nav_cam.prop").GetObject());
        AgentModules::LoadPropertySets();
        for (const char* name : {"camA", "camB", "camC"})
            mpStreet->CreateAgent(String(name), MakeSet(std::string(name) + ".prop", {"module_camera.prop"}),
                                  Vector3(), Quaternion(), false);
        mpStreet->CreateAgent(String("nav"),
                              MakeSet("nav.prop", {"module_camera.prop", "module_nav_cam.prop"}), Vector3(),
                              Quaternion(), false);
        mpStreet->CreateAgent(String("hero"), Handle<PropertySet>(String("hero.prop")), Vector3(),
                              Quaternion(), false);
        PropertySet::ProcessModifiedSets();
        Run("function OnCam(name) Log('now ' .. name) end\n"
            "SceneAddOnCameraChangeCallback('street', 'OnCam')");
        // Setting up the scene may itself ask for a delay, log or print. Clearing all three here
        // lets each test compare against exact values that come from its own calls.
        GameEngine::SetRenderDelay(0);
        TakeLog();
        TakeLines();
    }
    ~CameraFunctionsTest() override {
        GameEngine::SetRenderDelay(0);
        SetRenderDeviceSize(0, 0);
    }

    // The agent must exist, because the result of FindAgent is used unchecked.
    static Camera* CameraOf(const char* name) {
        return Agent::FindAgent(Symbol(name))->GetNode()->GetObjData<Camera>(Symbol(), false);
    }
    // The names of the cameras in the scene's own layer, top first.
    std::vector<std::string> Layer() const {
        std::vector<std::string> names;
        // An entry whose camera is gone is listed as "-", so it still takes a place in the
        // comparison instead of vanishing from it.
        for (const WeakPtr<Camera>& camera : mpStreet->GetOwnCameraLayer()->mCameras)
            names.push_back(camera.get() ? camera.get()->GetAgent()->GetName().c_str() : "-");
        return names;
    }
    // Without an active camera the result is an empty string, so a comparison fails instead of
    // reading through null.
    std::string ActiveName() const {
        Camera* const active = mpStreet->GetActiveCamera();
        return active ? active->GetAgent()->GetName().c_str() : "";
    }
};

TEST_F(CameraFunctionsTest, ActivatingTwiceCallsNoCallbackButSkipsAFrameEachTime) {
    Run("CameraActivate('camA')");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"now camA"});
    EXPECT_EQ(GameEngine::GetRenderDelay(), 1);
    // Back to 0, so that the 1 expected below can only come from the second activation. That call
    // asks for the skipped frame although camA is already active and no callback runs.
    GameEngine::SetRenderDelay(0);
    Run("CameraActivate('camA')");
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(GameEngine::GetRenderDelay(), 1);
    EXPECT_EQ(Layer(), std::vector<std::string>{"camA"});
    // A longer delay already asked for stays.
    GameEngine::SetRenderDelay(3);
    Run("CameraActivate('camB')");
    EXPECT_EQ(GameEngine::GetRenderDelay(), 3);
    // Activating replaces what the layer held: camA is gone, where a push would have left it below
    // camB.
    EXPECT_EQ(Layer(), std::vector<std::string>{"camB"});
}

TEST_F(CameraFunctionsTest, PushPushPushThenPop) {
    // Leaves camC out of the layer again, so the later pop of camC names a camera that exists but
    // is not held.
    Run("CameraActivate('camC') CameraPop('camC')");
    // Pushing the camera that is already on top adds nothing, but one further down gets a second
    // entry. The layer goes [A], [A], [B, A], [A, B, A].
    Run("CameraPush('camA') CameraPush('camA') CameraPush('camB') CameraPush('camA')");
    EXPECT_EQ(Layer(), (std::vector<std::string>{"camA", "camB", "camA"}));
    EXPECT_EQ(ActiveName(), "camA");
    TakeLog();
    Run("CameraPop('camC')");
    EXPECT_EQ(Layer(), (std::vector<std::string>{"camA", "camB", "camA"}));
    EXPECT_TRUE(TakeLog().empty());
    // Only the topmost entry of camA goes; the lower one stays, so [A, B, A] becomes [B, A] and
    // camB takes over.
    Run("CameraPop('camA')");
    EXPECT_EQ(Layer(), (std::vector<std::string>{"camB", "camA"}));
    EXPECT_EQ(ActiveName(), "camB");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"now camB"});
}

// A camera that a later layer makes active, popped from the scene's own layer where it does not stand:
// nothing is removed, so the active camera is not determined anew and no callback runs.
TEST_F(CameraFunctionsTest, PoppingACameraTheLayerDoesNotHoldChangesNothing) {
    Run("CameraPush('camA')");
    CameraLayer* const front = mpStreet->CreateCameraLayer(String("cutaway"), 0);
    ASSERT_NE(front, nullptr);
    front->PushCamera(CameraOf("camB"));
    ASSERT_EQ(ActiveName(), "camB");
    // Drops what the pushes logged, so that the empty log below speaks for the pop alone.
    TakeLog();
    Run("CameraPop('camB')");
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(ActiveName(), "camB");
    EXPECT_EQ(Layer(), std::vector<std::string>{"camA"});
    // Popped from the layer that holds it, it hands over to the scene's own camera.
    front->RemoveCamera(CameraOf("camB"));
    EXPECT_EQ(ActiveName(), "camA");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"now camA"});
    mpStreet->RemoveCameraLayer(String("cutaway"), 0);
}

TEST_F(CameraFunctionsTest, NavModeNamesMatchCaseSensitively) {
    PropertySet* const props = Agent::FindAgent(Symbol("nav"))->GetAgentProps().GetObject();
    // Reads the key from the agent's set, not from the NavCam, so the loop needs no
    // ProcessModifiedSets between calls.
    const auto mode = [&] {
        NavCam::EnumMode value;
        props->GetKeyValue(Symbol(NavCam::kKeyMode), value);
        return value.mVal;
    };
    struct Case {
        const char* mpCall;
        int32_t mMode;
    };
    // The cases build on each other: a name that does not match leaves the mode from the case
    // before. So 'elookat' still shows the 3 of eOrbit, and 'eNone ' with its trailing space still
    // shows 6.
    const Case cases[] = {
        {"CameraSetNavMode('nav', 'eOrbit')", 3},
        {"CameraSetNavMode('nav', 'elookat')", 3},
        {"CameraSetNavMode('nav', 'eScenePosition')", 3},
        {"CameraSetNavMode('nav', nil)", 3},
        {"CameraSetNavMode('nav', 'eLookAt')", 2},
        {"CameraSetNavMode('nav', 'eAnimation_Pos_ProceduralLookAt')", 6},
        {"CameraSetNavMode('nav', 'eNone ')", 6},
        {"CameraSetNavMode('nav', 'eNone')", 1},
    };
    for (const Case& c : cases) {
        Run(c.mpCall);
        EXPECT_EQ(mode(), c.mMode) << c.mpCall;
    }
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(NavCam::FindForAgent(Agent::FindAgent(Symbol("nav")))->mMode.mVal, 1);
}

TEST_F(CameraFunctionsTest, FieldOfViewIsScaledWhenRead) {
    CameraOf("camA")->SetFOVScale(1.5f);
    Run("CameraSetFOV('camA', 60)");
    // The script sees 60 * 1.5 = 90, while GetFOV on the camera keeps returning the unscaled 60.
    EXPECT_EQ(Run("return CameraGetFOV('camA')"), "90");
    EXPECT_FLOAT_EQ(CameraOf("camA")->GetFOV(), 60.0f);
    // Both failures answer 0, but an unknown agent is passed over silently, while an existing
    // agent without a camera counts as a script error.
    EXPECT_EQ(Run("return CameraGetFOV('nobody')"), "0");
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(Run("return CameraGetFOV('hero')"), "0");
    EXPECT_EQ(ScriptErrors(), 1u);
}

TEST_F(CameraFunctionsTest, ScreenAndWorldConversions) {
    // Depth 0 is raised to the near clip plane.
    EXPECT_EQ(Run("local p = CameraGetWorldPosFromLogicalScreenPos('camA', {x = 0.5, y = 0.5}, 0) "
                  "return p.x .. ' ' .. p.y .. ' ' .. p.z"),
              "0 0 0.0099999997764826");
    EXPECT_EQ(Run("local p = CameraGetWorldPosFromLogicalScreenPos('camA', {x = 0.5, y = 0.5}, 4) "
                  "return p.x .. ' ' .. p.y .. ' ' .. p.z"),
              "0 0 4");
    EXPECT_EQ(Run("local p = CameraGetScreenPosFromWorldPos('camA', {x = 0, y = 0, z = 4}) "
                  "return p.x .. ' ' .. p.y .. ' ' .. p.z"),
              "0.5 0.5 4");
    // Without a camera this function returns nil and reports an error, whereas
    // CameraGetLogicalScreenPos below returns a zero vector and reports none.
    EXPECT_EQ(Run("return CameraGetScreenPosFromWorldPos('hero', {x = 0, y = 0, z = 4})"), "nil");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("local p = CameraGetLogicalScreenPos('hero', {x = 0, y = 0, z = 4}) "
                  "return p.x .. ' ' .. p.y .. ' ' .. p.z"),
              "0 0 0");
    EXPECT_EQ(Run("local p = CameraGetWorldPosFromLogicalScreenPos(nil, {x = 1, y = 1}, 2) "
                  "return p.x .. ' ' .. p.y .. ' ' .. p.z"),
              "0 0 0");
    // Reading the count also restarts it: the error checked above is no longer included, so 0
    // covers just the last two calls.
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(CameraFunctionsTest, SettleAndSettled) {
    NavCam* const nav = NavCam::FindForAgent(Agent::FindAgent(Symbol("nav")));
    ASSERT_NE(nav, nullptr);
    Run("CameraSettle('nav', false)");
    EXPECT_FALSE(nav->IsResetPending());
    // A left-out second argument acts like true.
    Run("CameraSettle('nav')");
    EXPECT_TRUE(nav->IsResetPending());
    // A pending reset does not make the camera unsettled; the moving flag set below does.
    EXPECT_EQ(Run("return CameraGetSettled('nav')"), "true");
    nav->mbMoving = true;
    EXPECT_EQ(Run("return CameraGetSettled('nav')"), "false");
    // A camera without navigation, and no agent at all, count as settled, so a script waiting for
    // true is not held up by them.
    EXPECT_EQ(Run("return CameraGetSettled('camA')"), "true");
    EXPECT_EQ(Run("return CameraGetSettled(nil)"), "true");
}

TEST_F(CameraFunctionsTest, NavKeysAreWrittenIntoTheAgentsOwnSet) {
    // The target is found in any case, and the agent's own spelling is stored: 'HERO' becomes
    // "hero". The last call names no agent and must leave that target in place, which is why it
    // comes at the end.
    Run("CameraSetNavTarget('nav', 'HERO') CameraSetNavTargetOffset('nav', 1, 2, 3) "
        "CameraSetNavHome('nav', 4, 5, 6) CameraSetNavResetOnActivate('nav', false) "
        "CameraSetNavTarget('nav', 'nobody')");
    PropertySet::ProcessModifiedSets();
    NavCam* const nav = NavCam::FindForAgent(Agent::FindAgent(Symbol("nav")));
    EXPECT_EQ(KeyText(*Agent::FindAgent(Symbol("nav")), NavCam::kKeyTargetAgent), "hero");
    EXPECT_FLOAT_EQ(nav->mTargetOffset.y, 2.0f);
    EXPECT_FLOAT_EQ(nav->mHomePos.z, 6.0f);
    EXPECT_FALSE(nav->IsResetPending());
    // A missing chore stores an empty animation.
    Run("CameraSetNavChore('nav', 'missing.chore')");
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(nav->GetAnimationInUse(), nullptr);
    EXPECT_TRUE(nav->mhNavCamAnim.IsEmpty());
}

} // namespace
} // namespace cvtest
