// The viewport conversions (window, device and letterboxed viewport fractions both ways, nil without a
// window or with an empty size), the dimension queries, and the walk-animator functions: previous
// position, controllers, forward speed, the look-at node made only when the agent names it, and the
// priority switches that keep their arguments.
#include <gtest/gtest.h>

#include <string>

#include "anim/SkeletonInstance.h"
#include "anim/behave/WalkAnimator.h"
#include "object/MetaClassDescription.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/scriptapi/ScreenScriptFixture.h"

namespace cvtest {
namespace {

class ViewportWalkFunctionsTest : public ScreenScriptTest {
protected:
    ViewportWalkFunctionsTest() : ScreenScriptTest(Vector3()) {
        mpHero = mpStreet->CreateAgent(String("walker"), MakeSet("walker.prop"), Vector3(2.0f, 0.0f, 5.0f),
                                       Quaternion(), false);
        ScriptErrors();
    }
    ~ViewportWalkFunctionsTest() override { WalkAnimator::ResetPriorities(); }
    // A 1280 x 720 device whose 1280 x 540 viewport starts 90 pixels down.
    static void Letterbox() {
        RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
        metrics.mViewportWidth = 1280;
        metrics.mViewportHeight = 540;
    }
    SkeletonInstance* GiveSkeleton() {
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const skeleton = static_cast<Skeleton*>(type->New());
        *skeleton = MakeUprightSkeleton({"root", "head"});
        const Handle<Skeleton> handle(mCache.AddObject(String("walker.skl"), skeleton, type));
        handle.GetObject()->PrepareRuntimeData();
        return SkeletonInstance::Create(mpHero, mpHero->GetNode(), handle);
    }

    Agent* mpHero = nullptr;
};

TEST_F(ViewportWalkFunctionsTest, ConversionsBothWays) {
    Letterbox();
    EXPECT_EQ(V("ViewportToDevice({x = 0.5, y = 0})"), "0.5 0.125 0");
    EXPECT_EQ(V("ViewportToScreen({x = 0.5, y = 0})"), "0.5 0.125 0");
    EXPECT_EQ(V("ScreenToViewport({x = 0.5, y = 0.125})"), "0.5 0 0");
    EXPECT_EQ(V("DeviceToViewport({x = 0.5, y = 0.125})"), "0.5 0 0") << "the window is the device's size";
    EXPECT_EQ(V("ViewportToDevice({x = 1, y = 1})"), "1 0.875 0");
    // Above the viewport: a negative fraction.
    EXPECT_EQ(V("ScreenToViewport({x = 0, y = 0})"), "0 -0.1667 0");
    // Pixels are whole: 0.3 of 540 is pixel 162, 252 of the device's 720.
    EXPECT_EQ(V("ViewportToDevice({x = 0.3, y = 0.3})"), "0.3 0.35 0");
    EXPECT_EQ(V("ViewportToDevice('far')"), "0 0.125 0") << "no table reads as (0, 0)";
    EXPECT_EQ(ScriptErrors(), 1u);
}

// A position far outside the area keeps its side: its pixels pass the 32-bit range, which a whole-pixel
// int could not hold (the conversion is undefined, and on this processor gave -2^31, the far left).
TEST_F(ViewportWalkFunctionsTest, FarPositionsKeepTheirSide) {
    Letterbox();
    EXPECT_EQ(V("ViewportToDevice({x = 2e6, y = -4e6})"), "2e+06 -3e+06 0");
    EXPECT_EQ(V("ScreenToViewport({x = 2e6, y = 0})"), "2e+06 -0.1667 0");
    EXPECT_EQ(V("DeviceToViewport({x = -2e6, y = 4e6})"), "-2e+06 5.33333e+06 0");
}

TEST_F(ViewportWalkFunctionsTest, TheWindowsOwnSize) {
    // A window of half the device's size: its fractions give other device pixels than the device's.
    mWindow.SetClient(Rect{0, 0, 640, 360});
    EXPECT_EQ(V("DeviceToViewport({x = 0.5, y = 0.5})"), "0.25 0.25 0");
    EXPECT_EQ(V("ScreenToViewport({x = 0.5, y = 0.5})"), "0.5 0.5 0");
}

TEST_F(ViewportWalkFunctionsTest, EmptySizesAndNoWindow) {
    SetRenderDeviceSize(0, 0);
    for (const char* call :
         {"ViewportToDevice({x = 0.5})", "ScreenToViewport({x = 0.5})", "DeviceToViewport({x = 0.5})"})
        EXPECT_EQ(V(call), "nil") << call;
    EXPECT_EQ(V("GetViewportDimensions()"), "0 0 0") << "the dimensions always answer";
}

TEST_F(ViewportWalkFunctionsTest, Dimensions) {
    Letterbox();
    EXPECT_EQ(V("GetViewportDimensions()"), "1280 540 0");
    EXPECT_EQ(V("GetDeviceDimensions()"), "1280 540 0") << "the viewport's, not the device's 720";
}

TEST_F(ViewportWalkFunctionsTest, WithoutAWalkAnimator) {
    EXPECT_EQ(Run("return tostring(AgentGetWalkAnimatorIdleController('walker'))"), "nil");
    EXPECT_EQ(Run("return tostring(AgentGetWalkAnimatorForwardController('walker'))"), "nil");
    EXPECT_EQ(Run("return select('#', AgentGetWalkAnimatorIdleController('nobody'))"), "0") << "no agent";
    EXPECT_EQ(Run("return AgentGetForwardAnimVelocity('walker')"), "0");
    EXPECT_EQ(Run("return AgentGetForwardAnimVelocity('nobody')"), "0");
    Run("AgentSetWalkAnimatorPrevPos('walker', {x = 1})");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(ViewportWalkFunctionsTest, WithAWalkAnimator) {
    WalkAnimator* const walk = mpHero->GetNode()->AddObjData(new WalkAnimator(), Symbol());
    ASSERT_NE(walk, nullptr);
    Run("AgentSetWalkAnimatorPrevPos('walker', {x = 1, y = 0.5, z = -2})");
    EXPECT_EQ(walk->GetPrevPos(), Vector3(1.0f, 0.5f, -2.0f));
    Run("AgentSetWalkAnimatorPrevPos('walker')");
    EXPECT_EQ(walk->GetPrevPos(), Vector3()) << "a missing position is the origin";
    EXPECT_EQ(Run("return tostring(AgentGetWalkAnimatorIdleController('walker'))"), "nil") << "no idle yet";
    EXPECT_EQ(Run("return AgentGetForwardAnimVelocity('walker')"), "0") << "no forward cycle";
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(ViewportWalkFunctionsTest, LookAtNodeOnlyWithTheKey) {
    SkeletonInstance* const skeleton = GiveSkeleton();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(V("AgentGetLookAtPosition('walker')"), "nil");
    EXPECT_EQ(skeleton->GetExtraNodeCount(), 0) << "no key, no node";
    MakeSet("look.prop").GetObject()->SetKeyValue(Symbol("Look-at Target Node Name"), String("Gaze"));
    mpHero->GetAgentProps().GetObject()->AddParent(MakeSet("look.prop"));
    EXPECT_EQ(V("AgentGetLookAtPosition('walker')"), "0 0 0") << "a new node without a parent";
    ASSERT_EQ(skeleton->GetExtraNodeCount(), 1);
    EXPECT_EQ(skeleton->GetExtraNodeAt(0)->GetName(), Symbol("Gaze"));
    // Attached below the agent, 1 up: its world position follows the agent's.
    skeleton->GetExtraNodeAt(0)->SetLocalPosition(Vector3(0.0f, 1.0f, 0.0f));
    skeleton->GetExtraNodeAt(0)->AttachTo(mpHero->GetNode(), false);
    EXPECT_EQ(V("AgentGetLookAtPosition('walker')"), "2 1 5");
    EXPECT_EQ(skeleton->GetExtraNodeCount(), 1) << "found again, not made again";
    EXPECT_EQ(V("AgentGetLookAtPosition('cam')"), "nil") << "no skeleton";
    EXPECT_EQ(V("AgentGetLookAtPosition('nobody')"), "nil");
}

TEST_F(ViewportWalkFunctionsTest, LookAtKeyOfAnotherType) {
    SkeletonInstance* const skeleton = GiveSkeleton();
    mpHero->GetAgentProps().GetObject()->SetKeyValue(Symbol("Look-at Target Node Name"), 7.0f);
    EXPECT_EQ(V("AgentGetLookAtPosition('walker')"), "0 0 0");
    ASSERT_EQ(skeleton->GetExtraNodeCount(), 1);
    EXPECT_EQ(skeleton->GetExtraNodeAt(0)->GetName(), Symbol("LookHere"));
}

TEST_F(ViewportWalkFunctionsTest, PrioritySwitchesKeepTheirArguments) {
    EXPECT_FALSE(WalkAnimator::IsFaceIdleFlagSet());
    EXPECT_EQ(Run("return select('#', WalkAnimatorUseCurrentPriorities(1, 2, 3))"), "3");
    EXPECT_TRUE(WalkAnimator::IsFaceIdleFlagSet());
    EXPECT_EQ(WalkAnimator::GetForwardPriority(), -599);
    EXPECT_EQ(Run("local a, b = WalkAnimatorUsePrioritiesVer2(4, 'x') return a .. b"), "4x");
    EXPECT_EQ(WalkAnimator::GetForwardPriority(), -549);
}

} // namespace
} // namespace cvtest
