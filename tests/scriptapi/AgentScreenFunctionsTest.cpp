// The screen, picking and selection script functions and the rollover functions, over a street whose
// camera stands at the origin looking along +z (view angle 60 degrees, aspect 2) on a 1280 x 720 window:
// picks at screen points and under the cursor, the selection box's corners and centre, collisions,
// moving agents to screen points, the selectable lists of a scene, the rollover keys, and damaged
// arguments of each.
#include <gtest/gtest.h>

#include <string>

#include "app/input/Cursor.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/nav/InstallNavSeams.h"
#include "tests/app/BareGameWindow.h"
#include "tests/scriptapi/SceneScriptFixture.h"

namespace cvtest {
namespace {

class AgentScreenFunctionsTest : public SceneScriptTest {
protected:
    AgentScreenFunctionsTest() {
        InstallNavSeams();
        ResetRenderSurfaceMetrics();
        SetRenderDeviceSize(1280, 720);
        PropertySet* const selectable = MakeSet("module_selectable.prop").GetObject();
        selectable->SetKeyValue(Symbol("Extents Min"), Vector3(-1.0f, 0.0f, -0.5f));
        selectable->SetKeyValue(Symbol("Extents Max"), Vector3(1.0f, 2.0f, 0.5f));
        selectable->SetKeyValue(Symbol("Game Selectable"), true);
        PropertySet* const rollover = MakeSet("module_rollover.prop").GetObject();
        rollover->SetKeyValue(Symbol("Rollover Text Color"), Color(0.0f, 0.0f, 0.0f, 1.0f));
        MakeSet("module_camera.prop");
        AgentModules::LoadPropertySets();
        Agent* const cam =
            mpStreet->CreateAgent(String("cam"), MakeSet("cam.prop"), Vector3(), Quaternion(), false);
        Camera* const camera = cam->GetNode()->GetObjData<Camera>(Symbol(), true);
        camera->SetAgent(cam);
        camera->SetFOV(80.0f);
        camera->SetAspectRatio(2.0f);
        camera->SetNearClip(1.0f);
        camera->SetFarClip(101.0f);
        camera->Activate();
        // The hero's box spans x -1..1, y -1..1 and z 9.5..10.5 in the world.
        mpHero = mpStreet->CreateAgent(String("hero"), MakeSet("boxed.prop", {"module_selectable.prop"}),
                                       Vector3(0.0f, -1.0f, 10.0f), Quaternion(), false);
        mpDoor = mpStreet->CreateAgent(String("door"), MakeSet("door.prop"), Vector3(5.0f, 0.0f, 10.0f),
                                       Quaternion(), false);
        ScriptErrors();
    }
    ~AgentScreenFunctionsTest() override {
        Cursor::DestroyAll();
        gTextObjectHooks.GetSelectionBox = nullptr;
        ResetRenderSurfaceMetrics();
    }
    // The vector the expression answers, as "x y z".
    static std::string Vec(const std::string& expression) {
        return Run("local v = " + expression +
                   " if type(v) ~= 'table' then return tostring(v) end "
                   "return string.format('%g %g %g', v.x, v.y, v.z)");
    }
    void PlaceCursor(int32_t x, int32_t y) {
        Cursor::CreateDefault();
        Cursor::Get(0)->SetViewportPos(IntPoint{x, y});
    }

    BareGameWindow mWindow;
    Agent* mpHero = nullptr;
    Agent* mpDoor = nullptr;
};

TEST_F(AgentScreenFunctionsTest, CornersAndCentre) {
    EXPECT_EQ(Vec("AgentGetCorner('hero', 7)"), "-1 0 -0.5") << "all bits: the minimum";
    EXPECT_EQ(Vec("AgentGetCorner('hero', 0)"), "1 2 0.5") << "no bits: the maximum";
    EXPECT_EQ(Vec("AgentGetCorner('hero', 5.9)"), "-1 2 -0.5") << "truncated to 5";
    EXPECT_EQ(Vec("AgentGetCorner('door', 7)"), "0 0 0") << "no selectable";
    EXPECT_EQ(Vec("AgentGetCorner('nobody', 7)"), "nil");
    EXPECT_EQ(Vec("AgentGetSelectionCenter('hero')"), "0 1 0");
    EXPECT_EQ(Vec("AgentGetSelectionCenter('hero', true)"), "0 0 10");
    EXPECT_EQ(Vec("AgentGetSelectionCenter('door', true)"), "nil");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(AgentScreenFunctionsTest, PicksAtScreenPointsAndTheCursor) {
    EXPECT_EQ(Run("return AgentGetName(AgentAtScreenPos({x = 0.5, y = 0.5}))"), "hero");
    EXPECT_EQ(Run("return AgentAtScreenPos({x = 0.1, y = 0.1})"), "nil");
    EXPECT_EQ(Run("return AgentGetName(AgentAtLogicalScreenPos({x = 0.5, y = 0.5}))"), "hero");
    EXPECT_EQ(Run("return AgentGetName(AgentAtScreenPos({x = 0.5, y = 0.5}, true, 'street'))"), "hero");
    // Not game-selectable: found only when asked for every selectable.
    Run("AgentSetSelectable('hero', false)");
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(Run("return AgentAtScreenPos({x = 0.5, y = 0.5})"), "nil");
    EXPECT_EQ(Run("return AgentGetName(AgentAtScreenPos({x = 0.5, y = 0.5}, false))"), "hero");
    Run("AgentSetSelectable('hero', true)");
    PropertySet::ProcessModifiedSets();
    // The cursor: none yet, then cursor 0 over the hero's box.
    EXPECT_EQ(Run("return AgentAtCursorPos()"), "nil");
    EXPECT_EQ(Run("return AgentIsUnderCursor('hero')"), "false") << "no such cursor";
    PlaceCursor(640, 360);
    EXPECT_EQ(Run("return AgentGetName(AgentAtCursorPos())"), "hero");
    EXPECT_EQ(Run("return AgentIsUnderCursor('hero')"), "true");
    EXPECT_EQ(Run("return AgentIsUnderCursor('door')"), "false") << "no selectable";
    EXPECT_EQ(Run("return AgentSelectionIsOccluded('hero')"), "false");
    EXPECT_EQ(Run("return AgentSelectionIsOccluded('door')"), "true");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A viewport away from the window's corner: a 1480 x 720 window locked to 16:9 holds a 1280 x 720 viewport
// 100 pixels from its left edge. The hero stands at the viewport's centre, window pixel (740, 360); every
// way of pointing there finds it, and none finds it at window pixel (640, 360), 100 pixels to its left.
TEST_F(AgentScreenFunctionsTest, PicksWithTheViewportAwayFromTheWindowsCorner) {
    SetAspectRatioLock(true);
    SetRenderDeviceSize(1480, 720);
    EXPECT_EQ(Run("return AgentGetName(AgentAtScreenPos({x = 0.5, y = 0.5}))"), "hero");
    EXPECT_EQ(Run("return AgentAtScreenPos({x = 0.5 - 100 / 1280, y = 0.5})"), "nil");
    PlaceCursor(740, 360);
    EXPECT_EQ(Cursor::Get(0)->GetPosition(), (IntPoint{840, 360}));
    EXPECT_EQ(Run("return AgentGetName(AgentAtCursorPos())"), "hero");
    EXPECT_EQ(Run("return AgentIsUnderCursor('hero')"), "true");
    PlaceCursor(640, 360);
    EXPECT_EQ(Run("return AgentAtCursorPos()"), "nil");
    EXPECT_EQ(Run("return AgentIsUnderCursor('hero')"), "false");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(AgentScreenFunctionsTest, ScreenPositionsAndMoves) {
    EXPECT_EQ(Vec("AgentGetSelectionScreenPos('hero')"), "0.5 0.5 10");
    // The hero's origin, 1 below the axis at depth 10 where half the view is tan(30) x 10 = 5.7735 high.
    EXPECT_EQ(Vec("AgentGetLogicalScreenPos('hero')"), "0.5 0.586603 10");
    EXPECT_EQ(Vec("AgentGetLogicalScreenPos('hero', 'door')"), "nil") << "the door carries no camera";
    EXPECT_EQ(Run("return AgentIsOnScreen('hero')"), "true");
    EXPECT_EQ(Run("return AgentIsOnScreen('door')"), "false");
    // Without a depth, or one below 0.001, the agent keeps its distance from the camera plane.
    Run("AgentSetWorldPosFromScreenPos('hero', {x = 0.5, y = 0.5})");
    EXPECT_EQ(Vec("AgentGetPos('hero')"), "0 0 10");
    Run("AgentSetWorldPosFromScreenPos('hero', {x = 0.5, y = 0.5}, 0.0005)");
    EXPECT_EQ(Vec("AgentGetPos('hero')"), "0 0 10");
    Run("AgentSetWorldPosFromScreenPos('hero', {x = 0.5, y = 0.5}, 20)");
    EXPECT_EQ(Vec("AgentGetPos('hero')"), "0 0 20");
    Run("AgentSetWorldPosFromScreenPos('hero', {x = 0.5, y = 0.5}, 0.5)");
    EXPECT_EQ(Vec("AgentGetPos('hero')"), "0 0 1") << "never nearer than the near clip";
    // The getter answers the point without moving the agent; its depth defaults to the near clip.
    EXPECT_EQ(Vec("AgentGetWorldPosFromScreenPos('hero', {x = 0.5, y = 0.5}, 30)"), "0 0 30");
    EXPECT_EQ(Vec("AgentGetWorldPosFromScreenPos('hero', {x = 0.5, y = 0.5})"), "0 0 1");
    EXPECT_EQ(Vec("AgentGetPos('hero')"), "0 0 1");
    EXPECT_EQ(Vec("AgentGetWorldPosFromCursorPos('nobody')"), "nil");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(AgentScreenFunctionsTest, CollisionContainmentAndTheScenesLists) {
    mpStreet->CreateAgent(String("inner"), MakeSet("inner.prop", {"module_selectable.prop"}),
                          Vector3(0.0f, -0.5f, 10.0f), Quaternion(), false);
    EXPECT_EQ(Run("return AgentCollide('hero', 'inner')"), "true");
    EXPECT_EQ(Run("return AgentContaining('hero', 'inner')"), "false") << "it pokes out above";
    EXPECT_EQ(Run("return AgentCollide('hero', 'door')"), "false");
    EXPECT_EQ(Run("local t = SceneGetSelectableAgents('street') return #t"), "2");
    EXPECT_EQ(Run("return #SceneGetSelectableAgentsInCamera('street', 'cam')"), "2");
    Run("AgentHide('inner', true)");
    EXPECT_EQ(Run("return #SceneGetSelectableAgents('street')"), "2");
    EXPECT_EQ(Run("return #SceneGetSelectableAgentsInCamera('street', 'cam')"), "1");
    EXPECT_EQ(Run("return #SceneGetSelectableAgentsInCamera('street', 'door')"), "0") << "no camera";
}

TEST_F(AgentScreenFunctionsTest, RolloverFunctions) {
    Agent* const lamp = mpStreet->CreateAgent(String("lamp"), MakeSet("lamp.prop", {"module_rollover.prop"}),
                                              Vector3(), Quaternion(), false);
    PropertySet* const own = lamp->GetAgentProps().GetObject();
    EXPECT_EQ(Run("return RolloverGetText('lamp')"), "nil");
    own->SetKeyValue(Symbol("Rollover Text"), String("A lamp"));
    EXPECT_EQ(Run("return RolloverGetText('lamp')"), "A lamp");
    own->SetKeyValue(Symbol("Text Color"), Color(1.0f, 1.0f, 1.0f, 1.0f));
    Run("RolloverEnableTextColor('lamp', true)");
    Color colour;
    ASSERT_TRUE(own->GetKeyValue(Symbol("Text Color"), colour));
    EXPECT_EQ(colour.r, 0.0f) << "opaque black by default";
    EXPECT_EQ(colour.a, 1.0f);
    // The scene defines no "Text Color": switching off leaves the current colour.
    Run("RolloverEnableTextColor('lamp', false)");
    ASSERT_TRUE(own->GetKeyValue(Symbol("Text Color"), colour));
    EXPECT_EQ(colour.r, 0.0f);
    PlaceCursor(0, 0);
    Run("RolloverSetRolledOnCallback('OnLamp')");
    EXPECT_EQ(Cursor::Get(0)->GetRolledOnCallback().StdString(), "OnLamp");
    Run("RolloverSetRolledOffCallback('OffLamp', 1)");
    EXPECT_EQ(ScriptErrors(), 1u) << "no cursor 1";
    Cursor::Create();
    Run("RolloverSetRolledOffCallback('OffLamp', 1)");
    EXPECT_EQ(Cursor::Get(1)->GetRolledOffCallback().StdString(), "OffLamp");
    // The cursor index is an integer, rounded to the nearest.
    Run("RolloverSetRolledOnCallback('OnLampToo', 0.6) RolloverSetRolledOffCallback('OffLampToo', 0.4)");
    EXPECT_EQ(Cursor::Get(1)->GetRolledOnCallback().StdString(), "OnLampToo");
    EXPECT_EQ(Cursor::Get(0)->GetRolledOffCallback().StdString(), "OffLampToo");
    Run("RolloverSetRolledOnCallback(42)");
    EXPECT_EQ(Cursor::Get(0)->GetRolledOnCallback().StdString(), "") << "a non-string gives the empty name";
    Run("RolloverResetStatus()");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Damaged arguments never raise a script error of their own.
TEST_F(AgentScreenFunctionsTest, DamagedArguments) {
    const char* const calls[] = {
        "AgentAtScreenPos()",
        "AgentAtScreenPos(0/0)",
        "AgentAtScreenPos({x = 0/0, y = 1e38})",
        "AgentAtLogicalScreenPos('x', {}, 3)",
        "AgentGetCorner('hero', 0/0)",
        "AgentGetCorner('hero', 1e38)",
        "AgentSetWorldPosFromScreenPos('hero', {x = 0/0, y = 0/0}, 0/0)",
        "AgentSetWorldPosFromLogicalScreenPos('hero', {x = 2, y = -1}, -5, 'nobody')",
        "AgentGetWorldPosFromScreenPos('hero', {}, 1e38)",
        "AgentCollide()",
        "AgentContaining('hero')",
        "AgentSelectionIsOccluded({})",
        "AgentSetSelectable('hero', {})",
        "RolloverEnableRolloverMesh('hero', true)",
        "RolloverSetRolledOnCallback('x', 0/0)",
        "CursorSetPos({x = 0/0, y = 7}, 0)",
    };
    for (const char* call : calls) {
        const std::string result = Run(std::string("return (") + call + ")");
        EXPECT_EQ(result.rfind("error", 0), std::string::npos) << call << ": " << result;
    }
}

} // namespace
} // namespace cvtest
