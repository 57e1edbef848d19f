// Controller time: setting it (lengths taken from a first time, wrapping, bad times), advancing across
// the ends with and without looping, the frame that ends play, speed, scenes and unscaled time.
#include <cmath>
#include <limits>

#include "tests/anim/ControllerTestSupport.h"

#include "scene/Scene.h"

using animtest::ControllerTest;
using animtest::Recorder;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

} // namespace

// A first time on a length of 0 becomes the length; times past the end stop there unless looping, times
// below 0 wrap; a time that is not finite or of magnitude 1e30 or more stands for 0 and gives no length.
TEST_F(ControllerTest, SetTimeCases) {
    struct Case {
        const char* name;
        float length;
        bool looping;
        float time;
        float expectLength;
        float expectTime;
    };
    const Case cases[] = {
        {"zero length takes the time", 0.0f, false, 5.0f, 5.0f, 5.0f},
        {"NaN on zero length", 0.0f, false, kNaN, 0.0f, 0.0f},
        {"1e30 on zero length", 0.0f, false, 1e30f, 0.0f, 0.0f},
        {"-1e30", 2.0f, false, -1e30f, 2.0f, 0.0f},
        {"infinity", 2.0f, false, kInfinity, 2.0f, 0.0f},
        {"inside", 2.0f, false, 1.25f, 2.0f, 1.25f},
        {"past the end stops", 2.0f, false, 3.0f, 2.0f, 2.0f},
        {"past the end wraps when looping", 2.0f, true, 5.0f, 2.0f, 1.0f},
        {"below 0 wraps", 2.0f, false, -0.5f, 2.0f, 1.5f},
        {"far below 0 wraps when looping", 2.0f, true, -4.5f, 2.0f, 1.5f},
    };
    for (const Case& c : cases) {
        const Ptr<PlaybackController> controller =
            Make(c.length, c.looping ? uint32_t(PlaybackController::eCtrl_Looping) : 0u);
        controller->SetTime(c.time);
        EXPECT_EQ(controller->GetLength(), c.expectLength) << c.name;
        EXPECT_EQ(controller->GetTime(), c.expectTime) << c.name;
        EXPECT_EQ(controller->GetEffectiveTime(), c.expectTime) << c.name;
    }
}

// A controller of length 2 at 1.5 advanced by one frame: looping wraps and counts the loops; otherwise the
// time stops at the end and the end is handled in the next frame (end callbacks, then finish; held at the
// end instead with eCtrl_PauseAtEnd). Played backwards below 0 it ends at 0 and is never held there.
TEST_F(ControllerTest, AdvanceAcrossTheEnd) {
    using C = PlaybackController;
    struct Case {
        const char* name;
        uint32_t flags;
        float timeScale;
        float start;
        float frame;
        float expectTime;
        int expectLoops;
        bool expectReachedEnd;
        // After the next frame:
        int expectEnds;
        int expectFinishes;
        bool expectActive;
        bool expectHeld;
    };
    const Case cases[] = {
        {"looping by 1 s", C::eCtrl_Looping, 1.0f, 1.5f, 1.0f, 0.5f, 1, false, 0, 0, true, false},
        {"looping by 5 s", C::eCtrl_Looping, 1.0f, 1.5f, 5.0f, 0.5f, 3, false, 0, 0, true, false},
        {"looping backwards", C::eCtrl_Looping, -1.0f, 0.5f, 1.0f, 1.5f, 1, false, 0, 0, true, false},
        {"to the end", 0, 1.0f, 1.5f, 1.0f, 2.0f, 0, true, 1, 1, false, false},
        {"to the end, paused there", C::eCtrl_PauseAtEnd, 1.0f, 1.5f, 1.0f, 2.0f, 0, true, 1, 0, true, true},
        {"backwards to the start", C::eCtrl_PauseAtEnd, -1.0f, 0.5f, 1.0f, 0.0f, 0, true, 1, 1, false, false},
        {"double speed", 0, 2.0f, 0.5f, 0.5f, 1.5f, 0, false, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        const Ptr<PlaybackController> controller = Make(2.0f, c.flags);
        controller->SetTimeScale(c.timeScale);
        controller->SetTime(c.start);
        Recorder recorder;
        recorder.Watch(*controller);
        Start(*controller);
        EXPECT_EQ(controller->GetTime(), c.start) << c.name << ": the frame after Play does not advance";

        PlaybackController::UpdateAll(c.frame, c.frame);
        EXPECT_FLOAT_EQ(controller->GetTime(), c.expectTime) << c.name;
        EXPECT_EQ(controller->GetLoops(), c.expectLoops) << c.name;
        EXPECT_EQ(controller->HasFlags(C::eCtrl_ReachedEnd), c.expectReachedEnd) << c.name;
        EXPECT_EQ(recorder.Count("end"), 0) << c.name << ": nothing ends in the frame that reaches the end";

        PlaybackController::UpdateAll(kSkippedFrame, kSkippedFrame);
        EXPECT_EQ(recorder.Count("end"), c.expectEnds) << c.name;
        EXPECT_EQ(recorder.Count("finish"), c.expectFinishes) << c.name;
        EXPECT_EQ(controller->IsActive(), c.expectActive) << c.name;
        EXPECT_EQ(controller->HasFlags(C::eCtrl_Held), c.expectHeld) << c.name;
        EXPECT_EQ(controller->HasFlags(C::eCtrl_Finished), c.expectEnds > 0) << c.name;
        EXPECT_FALSE(controller->HasFlags(C::eCtrl_ReachedEnd)) << c.name;
        if (c.expectEnds > 0 && c.expectFinishes > 0) {
            EXPECT_LT(recorder.IndexOf("end"), recorder.IndexOf("finish")) << c.name;
        }
    }
}

// A speed so large that subtracting the length from the time changes nothing must not spin the frame: the
// wrapped time lies within the length and the loops are counted.
TEST_F(ControllerTest, HugeSpeedWrapsInOneFrame) {
    const Ptr<PlaybackController> controller = Make(1.0f, PlaybackController::eCtrl_Looping);
    controller->SetTimeScale(1e10f);
    Start(*controller);
    PlaybackController::UpdateAll(0.016f, 0.016f);
    EXPECT_GE(controller->GetTime(), 0.0f);
    EXPECT_LE(controller->GetTime(), 1.0f);
    EXPECT_GT(controller->GetLoops(), 1000000);
}

// A controller shorter than 0.0001 s ends as soon as it is advanced; paused or frozen ones stand still.
TEST_F(ControllerTest, ShortHeldAndFrozen) {
    const Ptr<PlaybackController> empty = Make(0.00005f);
    Recorder recorder;
    recorder.Watch(*empty);
    Start(*empty);
    PlaybackController::UpdateAll(0.1f, 0.1f);
    EXPECT_EQ(recorder.Count("end"), 1);
    EXPECT_TRUE(empty->HasFlags(PlaybackController::eCtrl_Finished));

    const Ptr<PlaybackController> frozen = Make(2.0f, PlaybackController::eCtrl_Frozen);
    Start(*frozen);
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_EQ(frozen->GetTime(), 0.0f);

    const Ptr<PlaybackController> paused = Make(2.0f);
    paused->Pause();
    EXPECT_TRUE(paused->IsActive());
    PlaybackController::UpdateAll(0.5f, 0.5f);
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_EQ(paused->GetTime(), 0.0f);
    paused->Play();
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_EQ(paused->GetTime(), 0.0f) << "resumed one frame later";
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_EQ(paused->GetTime(), 0.5f);
}

// With eCtrl_RealTime a controller is stepped on the unscaled frame time while the game's stands at 0,
// keeps its time at 0 and so never ends by itself; a bound scene's time scale multiplies the advance while
// the scene lives.
TEST_F(ControllerTest, RealTimeAndSceneScale) {
    const Ptr<PlaybackController> real = Make(1.0f, PlaybackController::eCtrl_RealTime);
    Recorder recorder;
    recorder.Watch(*real);
    real->Play();
    PlaybackController::UpdateAll(0.0f, 0.25f);
    EXPECT_FALSE(real->HasFlags(PlaybackController::eCtrl_SkipAdvance)) << "stepped on the unscaled time";
    for (int frame = 0; frame < 8; ++frame)
        PlaybackController::UpdateAll(0.0f, 0.25f);
    EXPECT_EQ(real->GetTime(), 0.0f);
    EXPECT_EQ(recorder.Count("end"), 0);

    const Ptr<PlaybackController> scaled = Make(10.0f);
    auto* const scene = new Scene();
    scene->SetTimeScale(2.0f);
    scaled->SetScene(scene);
    EXPECT_EQ(scaled->GetEffectiveTimeScale(), 2.0f);
    Start(*scaled);
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_EQ(scaled->GetTime(), 1.0f);
    delete scene;
    EXPECT_EQ(scaled->GetScene(), nullptr);
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_EQ(scaled->GetTime(), 1.5f) << "a gone scene scales nothing";
}

// A synchronised child shows its parent's time whatever its own SetTime calls do, and takes it again down
// the tree; detached, it shows its own time.
TEST_F(ControllerTest, ChildTakesItsParentsTime) {
    const Ptr<PlaybackController> parent = Make(4.0f);
    const Ptr<PlaybackController> child = Make(4.0f);
    const Ptr<PlaybackController> grandchild = Make(4.0f, PlaybackController::eCtrl_TimeFromParent);
    ASSERT_TRUE(grandchild->SetParent(child.get()));
    ASSERT_TRUE(child->SetParent(parent.get()));
    parent->SetTime(1.0f);
    child->SyncTimeToParent();
    EXPECT_EQ(child->GetEffectiveTime(), 1.0f);
    EXPECT_EQ(grandchild->GetEffectiveTime(), 1.0f);
    child->SetTime(3.0f);
    EXPECT_EQ(child->GetTime(), 3.0f);
    EXPECT_EQ(child->GetEffectiveTime(), 1.0f);
    parent->SetTime(2.5f);
    EXPECT_EQ(child->GetEffectiveTime(), 2.5f);
    EXPECT_EQ(grandchild->GetEffectiveTime(), 2.5f);
    child->DetachFromParent(parent.get());
    EXPECT_EQ(child->GetEffectiveTime(), 3.0f);
    EXPECT_EQ(grandchild->GetEffectiveTime(), 3.0f);
}
