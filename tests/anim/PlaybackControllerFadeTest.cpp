// Controller fades: the curves' values frame by frame, fading out to the end of play, fading in from
// nothing, cross-fades, a fade that a fade-end callback starts, and fades on the unscaled frame time.
#include "tests/anim/ControllerTestSupport.h"

using animtest::ControllerTest;
using animtest::Recorder;

// A fade from 0 to 1 over 1 s in frames of a quarter second: the smooth curve gives the mean of the ramp
// and the smoothstep (0.203125 at a quarter), the linear curve steps by the frame time, any other curve
// holds the contribution at 0. The fade that completes reports once.
TEST_F(ControllerTest, FadeCurvesAtQuarterPoints) {
    struct Case {
        const char* name;
        int32_t curve;
        float expect[4];
        int expectFadeEnds;
    };
    const Case cases[] = {
        {"smooth", PlaybackController::eFadeCurve_Smooth, {0.203125f, 0.5f, 0.796875f, 1.0f}, 1},
        {"linear", PlaybackController::eFadeCurve_Linear, {0.25f, 0.5f, 0.75f, 1.0f}, 1},
        {"unknown", 7, {0.0f, 0.0f, 0.0f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        const Ptr<PlaybackController> controller = Make(10.0f);
        Recorder recorder;
        recorder.Watch(*controller);
        Start(*controller);
        controller->FadeTo(1.0f, 0.0f, 1.0f, false, c.curve);
        EXPECT_EQ(controller->GetAppliedContribution(), 0.0f) << c.name;
        for (int quarter = 0; quarter < 4; ++quarter) {
            PlaybackController::UpdateAll(0.25f, 0.25f);
            EXPECT_FLOAT_EQ(controller->GetEffectiveContribution(), c.expect[quarter])
                << c.name << " " << quarter;
            EXPECT_EQ(controller->GetAppliedContribution(), controller->GetEffectiveContribution()) << c.name;
        }
        EXPECT_EQ(recorder.Count("fade end"), c.expectFadeEnds) << c.name;
        EXPECT_EQ(controller->HasFlags(PlaybackController::eCtrl_Fading), c.expectFadeEnds == 0) << c.name;
    }
}

// A fade-out ends play in the frame after the contribution reaches 0: end callbacks, then finish. Without
// a duration (or without contribution) it stops and finishes at once, running no end callbacks.
TEST_F(ControllerTest, FadeOutEndsPlay) {
    const Ptr<PlaybackController> slow = Make(10.0f);
    Recorder recorder;
    recorder.Watch(*slow);
    Start(*slow);
    slow->FadeOut(1.0f, PlaybackController::eFadeCurve_Linear);
    for (int quarter = 0; quarter < 4; ++quarter)
        PlaybackController::UpdateAll(0.25f, 0.25f);
    EXPECT_EQ(slow->GetEffectiveContribution(), 0.0f);
    EXPECT_TRUE(slow->HasFlags(PlaybackController::eCtrl_ReachedEnd));
    EXPECT_TRUE(slow->IsActive());
    EXPECT_EQ(recorder.Count("end"), 0);
    PlaybackController::UpdateAll(0.25f, 0.25f);
    EXPECT_FALSE(slow->IsActive());
    EXPECT_LT(recorder.IndexOf("end"), recorder.IndexOf("finish"));

    const Ptr<PlaybackController> quick = Make(10.0f);
    Recorder quickRecorder;
    quickRecorder.Watch(*quick);
    Start(*quick);
    quick->FadeOut(0.0f, PlaybackController::eFadeCurve_Linear);
    EXPECT_FALSE(quick->IsActive());
    EXPECT_TRUE(quick->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_EQ(quickRecorder.Count("finish"), 1);
    EXPECT_EQ(quickRecorder.Count("end"), 0);
}

// Fading in a controller whose effective contribution is 0 does not fade: it plays at 0. From a full
// contribution it starts at 0, plays, and rises back.
TEST_F(ControllerTest, FadeIn) {
    const Ptr<PlaybackController> silent = Make(10.0f);
    silent->SetContribution(0.0f);
    silent->FadeIn(1.0f, PlaybackController::eFadeCurve_Linear);
    EXPECT_TRUE(silent->IsActive());
    EXPECT_FALSE(silent->HasFlags(PlaybackController::eCtrl_Fading | PlaybackController::eCtrl_FadingIn));
    EXPECT_EQ(silent->GetAppliedContribution(), 0.0f);

    const Ptr<PlaybackController> full = Make(10.0f);
    full->FadeIn(0.5f, PlaybackController::eFadeCurve_Linear);
    EXPECT_TRUE(full->IsActive());
    EXPECT_EQ(full->GetAppliedContribution(), 0.0f);
    PlaybackController::UpdateAll(0.25f, 0.25f); // the frame Play skips
    PlaybackController::UpdateAll(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(full->GetAppliedContribution(), 0.5f);
    PlaybackController::UpdateAll(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(full->GetAppliedContribution(), 1.0f);
    EXPECT_FALSE(full->HasFlags(PlaybackController::eCtrl_Fading | PlaybackController::eCtrl_FadingIn));
}

// A cross-fade fades one controller out and the other linearly to the contribution the first had (-1);
// a fade that pauses when done holds the controller.
TEST_F(ControllerTest, CrossFade) {
    const Ptr<PlaybackController> from = Make(10.0f);
    const Ptr<PlaybackController> to = Make(10.0f);
    from->SetContribution(0.8f);
    Start(*from);
    to->SetContribution(0.0f);
    Start(*to);
    PlaybackController::CrossFade(from.get(), to.get(), 1.0f, -1.0f, 0);
    for (int half = 0; half < 2; ++half)
        PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(to->GetAppliedContribution(), 0.8f);
    EXPECT_TRUE(from->HasFlags(PlaybackController::eCtrl_ReachedEnd));

    const Ptr<PlaybackController> paused = Make(10.0f);
    Start(*paused);
    PlaybackController::CrossFade(nullptr, paused.get(), 0.5f, 0.5f, 1);
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(paused->GetAppliedContribution(), 0.5f);
    EXPECT_TRUE(paused->HasFlags(PlaybackController::eCtrl_Held));
}

// A child controller's fades run on its own weight, which its parent's scales: under a parent playing at
// half weight, a fade-in brings the child's own weight back to what it was (half heard) and ends, reported
// once, whatever the curve; a fade-out starts from what is heard, with no jump down.
TEST_F(ControllerTest, ChildFadesUnderAPartlyFadedParentReachTheirEnd) {
    const Ptr<PlaybackController> parent = Make(10.0f);
    parent->SetContribution(0.5f);
    Start(*parent);
    // Each case's child plays on after its case: its recorder lasts the test.
    Recorder recorders[2];
    Recorder* next = recorders;
    for (const int32_t curve :
         {PlaybackController::eFadeCurve_Linear, PlaybackController::eFadeCurve_Smooth}) {
        const Ptr<PlaybackController> child = Make(10.0f);
        Start(*child);
        child->SetParent(parent.get());
        Recorder& recorder = *next++;
        recorder.Watch(*child);
        child->FadeIn(1.0f, curve);
        EXPECT_EQ(child->GetAppliedContribution(), 0.0f) << curve;
        for (int quarter = 0; quarter < 8; ++quarter)
            PlaybackController::UpdateAll(0.25f, 0.25f);
        EXPECT_FLOAT_EQ(child->GetContribution(), 1.0f) << curve;
        EXPECT_FLOAT_EQ(child->GetAppliedContribution(), 0.5f) << curve;
        EXPECT_FALSE(child->HasFlags(PlaybackController::eCtrl_Fading | PlaybackController::eCtrl_FadingIn))
            << curve;
        EXPECT_EQ(recorder.Count("fade end"), 1) << curve;

        child->FadeOut(1.0f, PlaybackController::eFadeCurve_Linear);
        EXPECT_FLOAT_EQ(child->GetAppliedContribution(), 0.5f) << curve;
        PlaybackController::UpdateAll(0.5f, 0.5f);
        EXPECT_FLOAT_EQ(child->GetAppliedContribution(), 0.25f) << curve;
        PlaybackController::UpdateAll(0.5f, 0.5f);
        EXPECT_EQ(child->GetAppliedContribution(), 0.0f) << curve;
        EXPECT_TRUE(child->HasFlags(PlaybackController::eCtrl_ReachedEnd)) << curve;
        child->SetParent(nullptr);
    }
}

namespace {
// Starts a second fade, from 1 down to 0.5 over a second, when the first one ends.
struct Chain {
    void OnFadeEnd(PlaybackController* controller) {
        if (mChained++ == 0)
            controller->FadeTo(1.0f, 1.0f, 0.5f, false, PlaybackController::eFadeCurve_Linear);
    }
    int mChained = 0;
};
} // namespace

// The finished fade's record is cleared before its callbacks run, so a fade started from a fade-end
// callback runs its whole course instead of being cut to nothing.
TEST_F(ControllerTest, FadeStartedAtAFadesEnd) {
    const Ptr<PlaybackController> controller = Make(10.0f);
    Chain chain;
    controller->GetFadeEndCallbacks().Add(NewCallback(&chain, &Chain::OnFadeEnd));
    Start(*controller);
    controller->FadeTo(0.5f, 0.0f, 1.0f, false, PlaybackController::eFadeCurve_Linear);
    PlaybackController::UpdateAll(0.25f, 0.25f);
    PlaybackController::UpdateAll(0.25f, 0.25f);
    EXPECT_EQ(chain.mChained, 1);
    EXPECT_FLOAT_EQ(controller->GetAppliedContribution(), 1.0f);
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(controller->GetAppliedContribution(), 0.75f);
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(controller->GetAppliedContribution(), 0.5f);
    EXPECT_EQ(chain.mChained, 2);
}

// A controller stepped on the unscaled frame time fades on it too: while the game's time stands (frame
// time 0) a linear fade still moves by the real frame time, and a smooth one measures the real time gone
// by, though the controller's own time stays at 0. A fade-out of such a controller ends its play.
TEST_F(ControllerTest, RealTimeControllersFadeOnRealTime) {
    struct Case {
        const char* name;
        int32_t curve;
        float expect[4];
    };
    const Case cases[] = {
        {"smooth", PlaybackController::eFadeCurve_Smooth, {0.203125f, 0.5f, 0.796875f, 1.0f}},
        {"linear", PlaybackController::eFadeCurve_Linear, {0.25f, 0.5f, 0.75f, 1.0f}},
    };
    for (const Case& c : cases) {
        const Ptr<PlaybackController> controller = Make(10.0f, PlaybackController::eCtrl_RealTime);
        Recorder recorder;
        recorder.Watch(*controller);
        controller->Play();
        PlaybackController::UpdateAll(0.0f, kSkippedFrame);
        controller->FadeTo(1.0f, 0.0f, 1.0f, false, c.curve);
        for (int quarter = 0; quarter < 4; ++quarter) {
            PlaybackController::UpdateAll(0.0f, 0.25f);
            EXPECT_FLOAT_EQ(controller->GetAppliedContribution(), c.expect[quarter])
                << c.name << " " << quarter;
        }
        EXPECT_EQ(recorder.Count("fade end"), 1) << c.name;
        EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_Fading)) << c.name;
        EXPECT_EQ(controller->GetTime(), 0.0f) << c.name;

        controller->FadeOut(0.5f, c.curve);
        for (int frame = 0; frame < 3; ++frame)
            PlaybackController::UpdateAll(0.0f, 0.25f);
        EXPECT_EQ(controller->GetAppliedContribution(), 0.0f) << c.name;
        EXPECT_EQ(recorder.Count("end"), 1) << c.name;
        EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished)) << c.name;
    }
}
