// The cursor script functions over a street whose camera stands at (3, 0, 0) looking along +z (vertical
// view angle 60 degrees) on a 1280 x 720 window that keeps the cursor positions it is given: showing and
// hiding, clamped positions, the letterboxed back buffer, a set position read back from the window,
// missing cursors, multiple cursors, the look, confining, the camera rays, the agent under the cursor and
// the point where the cursor ray enters a selection box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Color.h"
#include "tests/scriptapi/ScreenScriptFixture.h"

namespace cvtest {
namespace {

class CursorFunctionsTest : public ScreenScriptTest {
protected:
    CursorFunctionsTest() : ScreenScriptTest(Vector3(3.0f, 0.0f, 0.0f)) {}
};

TEST_F(CursorFunctionsTest, HidingAndEnabling) {
    EXPECT_EQ(Run("return CursorHidden()"), "true") << "a new cursor is hidden";
    Run("CursorHide(false)");
    EXPECT_EQ(Run("return CursorHidden()"), "false");
    Run("CursorHide(true, 0)");
    EXPECT_EQ(Run("return CursorHidden(0)"), "true");
    EXPECT_EQ(Run("return CursorIsEnabled()"), "true") << "a new cursor is enabled";
    Run("CursorEnable(false)");
    EXPECT_EQ(Run("return CursorIsEnabled()"), "false");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(CursorFunctionsTest, PositionsAreClampedToTheBackBuffer) {
    Run("CursorSetPos({x = 1.5, y = -2})");
    EXPECT_EQ(V("CursorGetDevicePos()"), "1280 0 0");
    EXPECT_EQ(V("CursorGetPos()"), "1 0 0");
    Run("CursorSetPos({x = 0/0, y = 0.25})");
    EXPECT_EQ(V("CursorGetDevicePos()"), "0 180 0") << "NaN reads as 0";
    Run("CursorSetPos('here')");
    EXPECT_EQ(V("CursorGetDevicePos()"), "0 0 0") << "not a table: (0, 0)";
    EXPECT_EQ(ScriptErrors(), 1u);
    Run("CursorSetAtScreenCenter()");
    EXPECT_EQ(V("CursorGetDevicePos()"), "640 360 0");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(CursorFunctionsTest, LetterboxedBackBuffer) {
    SetAspectRatioLock(true);
    SetRenderDeviceSize(1920, 1200); // a 1920 x 1080 viewport 60 pixels down
    Run("CursorSetPos({x = 0.5, y = 0.5})");
    EXPECT_EQ(Cursor::Get(0)->GetPosition(), (IntPoint{960, 660}));
    EXPECT_EQ(V("CursorGetDevicePos()"), "960 600 0");
    EXPECT_EQ(V("CursorGetPos()"), "0.5 0.5 0");
    // The window was handed the viewport point, so reading it back keeps the position.
    EXPECT_EQ(mWindow.mCursor, (IntPoint{960, 600}));
    Cursor::UpdateFromWindow();
    EXPECT_EQ(Cursor::Get(0)->GetPosition(), (IntPoint{960, 660}));
    EXPECT_EQ(V("CursorGetPos()"), "0.5 0.5 0");
}

TEST_F(CursorFunctionsTest, MissingCursors) {
    EXPECT_EQ(Run("return tostring(CursorGetPos(5))"), "nil");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return tostring(CursorHidden(5))"), "nil");
    EXPECT_EQ(ScriptErrors(), 0u) << "CursorHidden does not report";
    EXPECT_EQ(Run("return tostring(CursorGetAgent(5))"), "nil");
    Run("CursorSet('look.prop', 5)");
    EXPECT_EQ(ScriptErrors(), 0u) << "nor do CursorGetAgent and CursorSet";
    const char* const reporting[] = {
        "CursorGetDevicePos(-1)",
        "CursorIsEnabled(5)",
        "CursorGetTexture(5)",
        "CursorHide(true, 5)",
        "CursorEnable(true, 5)",
        "CursorSetOffset(1, 1, 5)",
        "CursorSetSize(3, 5)",
        "CursorSetColor(1, 1, 1, 1, 5)",
        "CursorReset(5)",
        "CursorSetPos({}, 5)",
        "CursorSetAtScreenCenter(5)",
    };
    for (const char* call : reporting) {
        Run(std::string("return ") + call);
        EXPECT_EQ(ScriptErrors(), 1u) << call;
    }
    // The index is rounded to the nearest, as the script language makes integers of numbers: 0.6 is
    // cursor 1, which does not exist, and 0.4 cursor 0. It is read only from its own position.
    EXPECT_EQ(Run("return tostring(CursorIsEnabled(0.6))"), "nil");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return tostring(CursorIsEnabled(1.9))"), "nil");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return tostring(CursorIsEnabled(0.4))"), "true");
    EXPECT_EQ(Run("return tostring(CursorIsEnabled(-0.4))"), "true");
    EXPECT_EQ(Run("return tostring(CursorIsEnabled())"), "true");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(CursorFunctionsTest, MultipleCursors) {
    Run("CursorEnableMultiple(true, 3)");
    EXPECT_EQ(Cursor::GetCount(), 3) << "two created";
    EXPECT_TRUE(Cursor::IsMultipleEnabled());
    EXPECT_EQ(Run("return CursorHidden(2)"), "true");
    Run("CursorHide(false, 2)");
    EXPECT_EQ(Run("return CursorHidden(2)"), "false");
    EXPECT_EQ(Run("return CursorHidden(1.5)"), "false") << "1.5 rounds to cursor 2";
    EXPECT_EQ(Run("return CursorHidden(1.4)"), "true");
    Run("CursorEnableMultiple(false)");
    EXPECT_EQ(Cursor::GetCount(), 3) << "none removed";
    EXPECT_FALSE(Cursor::IsMultipleEnabled());
    Run("CursorEnableMultiple(true, 2)");
    EXPECT_EQ(Cursor::GetCount(), 3);
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A count past 64 is refused as a whole, marked on "ScriptError": the switch stays off and no cursor is
// made, the largest count included; 64 itself is made.
TEST_F(CursorFunctionsTest, MultipleCursorsCountIsBounded) {
    ASSERT_EQ(Cursor::GetCount(), 1);
    Run("CursorEnableMultiple(true, 65)");
    ASSERT_EQ(Cursor::GetCount(), 1) << "none created";
    EXPECT_FALSE(Cursor::IsMultipleEnabled());
    EXPECT_EQ(ScriptErrors(), 1u);
    Run("CursorEnableMultiple(true, 2147483647)");
    EXPECT_EQ(Cursor::GetCount(), 1);
    EXPECT_FALSE(Cursor::IsMultipleEnabled());
    EXPECT_EQ(ScriptErrors(), 1u);
    Run("CursorEnableMultiple(true, 64)");
    EXPECT_EQ(Cursor::GetCount(), 64);
    EXPECT_TRUE(Cursor::IsMultipleEnabled());
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(CursorFunctionsTest, TheLook) {
    Run("CursorSetOffset(-2, 0.5)");
    Run("CursorSetSize(0.3)");
    Run("CursorSetColor(0.25, 0.5, 0, 1)");
    float x = 0.0f;
    float y = 0.0f;
    Cursor::Get(0)->GetOffset(x, y);
    EXPECT_EQ(x, -2.0f);
    EXPECT_EQ(y, 0.5f);
    EXPECT_EQ(Cursor::Get(0)->GetSize(), 0.3f);
    EXPECT_EQ(Cursor::Get(0)->GetColor(), Color(0.25f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(Run("return tostring(CursorGetTexture())"), "nil") << "no texture yet";
    Run("CursorSetTexture('arrow.d3dtx')");
    EXPECT_EQ(Cursor::Get(0)->GetTexture().GetObjectName(), String("arrow.d3dtx")) << "held without loading";
    EXPECT_EQ(Run("return type(CursorGetTexture())"), "table");
    // A set that loads becomes the cursor's look.
    PropertySet* const look = MakeSet("look.prop").GetObject();
    look->SetKeyValue(Symbol("Cursor Size"), 40.0f);
    Run("CursorSet('look.prop')");
    EXPECT_EQ(Cursor::Get(0)->GetSize(), 40.0f);
    Run("CursorSetSize(3) CursorReset()");
    EXPECT_EQ(Cursor::Get(0)->GetSize(), 40.0f) << "reset reads the set again";
    Run("CursorSet('missing.prop')");
    EXPECT_EQ(Cursor::Get(0)->GetSize(), 40.0f);
}

TEST_F(CursorFunctionsTest, Confining) {
    Run("CursorConfine()");
    Run("CursorConfine(false)");
    Run("CursorConfine({x = 0.25, y = 0.5}, {x = 0.75, y = 1})");
    Run("CursorConfine(1)");                 // not a boolean
    Run("CursorConfine({x = 0.25}, 'far')"); // not two tables
    EXPECT_EQ(mWindow.mCalls, (std::vector<std::string>{"confine", "release", "clip 320 360 960 720"}));
    Run("CursorConfine(true, true, true)");
    EXPECT_EQ(TakeReports("").size(), 1u) << "the error level, without a channel";
    EXPECT_EQ(mWindow.mCalls.size(), 3u);
}

TEST_F(CursorFunctionsTest, RaysThroughTheCamera) {
    EXPECT_EQ(V("CursorGet3DOrigin()"), "3 0 0");
    EXPECT_EQ(V("CursorGet3DOrigin('street')"), "3 0 0");
    EXPECT_EQ(V("ScreenPosToWorldDir({x = 0.5, y = 0.5})"), "0 0 1") << "the camera's forward direction";
    // Half the vertical view angle (30 degrees) up.
    EXPECT_EQ(V("ScreenPosToWorldDir({x = 0.5, y = 0})"), "0 0.5 0.866");
    EXPECT_EQ(V("ScreenPosToWorldDir({x = 0.5, y = -3}, 'street')"), "0 0.5 0.866") << "clamped";
    EXPECT_EQ(ScriptErrors(), 0u);
    Run("CursorSetPos({x = 0.5, y = 0})");
    EXPECT_EQ(V("CursorGet3DDirection()"), "0 0.5 0.866");
    EXPECT_EQ(V("ScreenPosToWorldDir({x = 0.5, y = 0.5}, 'nowhere')"), "0 0 0");
    EXPECT_EQ(ScriptErrors(), 1u) << "no such scene";
    EXPECT_EQ(V("CursorGet3DOrigin('nowhere')"), "0 0 0");
    EXPECT_EQ(V("CursorGet3DDirection('nowhere')"), "0 0 0");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(CursorFunctionsTest, TheAgentAndThePointUnderTheCursor) {
    MakeBoxed("crate", Vector3(3.0f, -1.0f, 10.0f));
    Run("CursorSetPos({x = 0.5, y = 0.5})");
    EXPECT_EQ(Run("return AgentGetName(CursorGetAgent())"), "crate");
    EXPECT_EQ(Run("return AgentGetName(CursorGetAgent(0.4))"), "crate");
    EXPECT_EQ(Run("return tostring(CursorGetAgent(0.6))"), "nil") << "rounds to cursor 1, missing";
    EXPECT_EQ(V("CursorGetPointOnAgent('crate')"), "3 0 9.5") << "enters through the near face";
    Run("CursorSetPos({x = 0, y = 0.5})");
    EXPECT_EQ(Run("return tostring(CursorGetAgent())"), "nil");
    EXPECT_EQ(V("CursorGetPointOnAgent('crate')"), "0 0 0") << "a miss";
    EXPECT_EQ(V("CursorGetPointOnAgent('cam')"), "0 0 0") << "no selectable";
    EXPECT_EQ(V("CursorGetPointOnAgent('nobody')"), "0 0 0");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(CursorFunctionsTest, TheCameraInsideTheBox) {
    MakeBoxed("shed", Vector3(3.0f, -1.0f, 0.0f));
    Run("CursorSetPos({x = 0.2, y = 0.9})");
    EXPECT_EQ(V("CursorGetPointOnAgent('shed')"), "3 0 0") << "the camera's position";
    Run("AgentSetSelectable('shed', false)");
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(V("CursorGetPointOnAgent('shed')"), "0 0 0") << "not game-selectable";
}

} // namespace
} // namespace cvtest
