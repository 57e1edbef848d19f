// The navigation camera's update: what stops it, the screen margins, damping, the home position, the
// orbit, conversation and animation modes, the track-time search, settling and the reset by chores.
#include <gtest/gtest.h>

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/values/KeyframedValue.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "tests/nav/NavCamTestSupport.h"

namespace cvtest {
namespace {

class NavCamUpdate : public NavCamFixture {
protected:
    void MoveHero(const Vector3& position) { mpHero->GetNode()->SetWorldPosition(position); }
    // The direction the written rotation faces.
    Vector3 WrittenFacing() const { return Written().mRot.Rotate(Vector3(0.0f, 0.0f, 1.0f)); }
    // A camera track "absoluteNode" from `from` at time 0 to `to` at `length`, facing +z.
    Animation* MakeTrack(const char* name, float length, const Vector3& from, const Vector3& to) {
        auto* const track = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        track->mLength = length;
        auto* const value = new KeyframedValue<Transform>;
        value->mName = Symbol("absoluteNode");
        value->SetFlagsTopByte(eValueKind_AbsoluteNode);
        value->AddSample(0.0f, Transform(Quaternion(), from), eTangentKnot);
        value->AddSample(length, Transform(Quaternion(), to), eTangentKnot);
        track->AddValue(value);
        mCache.AddObject(String(name), track, GetMetaClassDescription<Animation>());
        return track;
    }
    void PlayTrack(const char* name) {
        AnimOrChore value;
        value.SetAnimation(Handle<Animation>(String(name)));
        SetCamKey(NavCam::kKeyAnimation, value);
    }
};

void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_F(NavCamUpdate, TheFirstUpdatePlacesTheCameraAtOnceAndSettles) {
    EXPECT_TRUE(Nav().IsResetPending());
    NavCam::UpdateAll();
    EXPECT_FALSE(Nav().IsResetPending());
    EXPECT_FALSE(Nav().IsMoving());
    EXPECT_EQ(Nav().GetTarget(), mpHero);
    ExpectVector(Written().mTrans, Vector3(0.0f, 0.0f, 0.0f), 1e-6f, "position");
    ExpectVector(WrittenFacing(), Vector3(0.0f, 0.0f, 1.0f), 1e-5f, "facing");
    EXPECT_TRUE(Nav().GetController()->HasFlags(PlaybackController::eCtrl_Started));
}

TEST_F(NavCamUpdate, LockedNoneAndAFrozenSceneLeaveTheValues) {
    enum class Stop { eNothing, eLocked, eNone, eFrozen };
    const Stop cases[] = {Stop::eNothing, Stop::eLocked, Stop::eNone, Stop::eFrozen};
    for (const Stop stop : cases) {
        mpScene->SetTimeScale(1.0f);
        SetCamKey(NavCam::kKeyLocked, false);
        SetMode(NavCam::EnumMode::eLookAt);
        MoveHero(Vector3(0.0f, 0.0f, 5.0f));
        Nav().Settle(true);
        NavCam::UpdateAll();
        const Transform before = Written();
        MoveHero(Vector3(3.0f, 0.0f, 5.0f));
        if (stop == Stop::eLocked)
            SetCamKey(NavCam::kKeyLocked, true);
        if (stop == Stop::eNone)
            SetMode(NavCam::EnumMode::eNone);
        if (stop == Stop::eFrozen)
            mpScene->SetTimeScale(0.0f);
        NavCam::UpdateAll();
        const bool changed = Written().mRot.Dot(before.mRot) < 0.9999f;
        EXPECT_EQ(changed, stop == Stop::eNothing) << int(stop);
        if (stop == Stop::eNone) {
            EXPECT_FALSE(Nav().GetController()->HasFlags(PlaybackController::eCtrl_Started));
        }
    }
}

TEST_F(NavCamUpdate, ATargetOnTheMarginCountsAsInside) {
    NavCam::UpdateAll();
    const Transform settled = Written();
    MoveHero(Vector3(0.5f, 0.0f, 5.0f));
    const float sx = Cam().WorldPosToScreenPos(Vector3(0.5f, 0.0f, 5.5f)).x;
    EXPECT_NEAR(sx, 0.41766f, 1e-4f);
    SetCamKey(NavCam::kKeyTriggerHorizontal, sx);
    EXPECT_FALSE(Nav().IsMoving());
    EXPECT_FALSE(Nav().IsResetPending());
    NavCam::UpdateAll();
    EXPECT_FALSE(Nav().IsMoving());
    EXPECT_FLOAT_EQ(Written().mRot.Dot(settled.mRot), 1.0f);
    // Just past the margin the camera turns.
    SetCamKey(NavCam::kKeyTriggerHorizontal, sx + 0.001f);
    NavCam::UpdateAll();
    EXPECT_LT(Written().mRot.Dot(settled.mRot), 0.9999f);
}

TEST_F(NavCamUpdate, DampingTakesItsShareAndZeroPlacesAtOnce) {
    NavCam::UpdateAll();
    SetCamKey(NavCam::kKeyResetOnActivate, false);
    MoveHero(Vector3(3.0f, 0.0f, 5.0f));
    // Dampen 5 over 0.1 s frames: half the turn.
    NavCam::UpdateAll();
    ExpectVector(WrittenFacing(), Vector3(0.24709f, 0.0f, 0.96899f), 1e-4f, "half");
    EXPECT_TRUE(Nav().IsMoving());
    SetCamKey(NavCam::kKeyDampen, 0.0f);
    NavCam::UpdateAll();
    ExpectVector(WrittenFacing(), Vector3(0.47885f, 0.0f, 0.87790f), 1e-4f, "whole");
    EXPECT_FALSE(Nav().IsMoving());
    // A frame long enough for a factor above 1 is capped at the whole step too.
    SetCamKey(NavCam::kKeyDampen, 20.0f);
    MoveHero(Vector3(-3.0f, 0.0f, 5.0f));
    NavCam::UpdateAll();
    ExpectVector(WrittenFacing(), Vector3(-0.47885f, 0.0f, 0.87790f), 1e-4f, "capped");
}

TEST_F(NavCamUpdate, AHomeNearTheOriginIsNoHome) {
    SetMode(NavCam::EnumMode::eOrbit);
    SetCamKey(NavCam::kKeyTargetAgent, String());
    SetCamKey(NavCam::kKeyDampen, 0.0f);
    mpCam->GetNode()->SetWorldPosition(Vector3(1.0f, 2.0f, 3.0f));
    struct Case {
        Vector3 mHome;
        Vector3 mGoal;
    };
    const Case cases[] = {{Vector3(0.0f, 0.0f, 0.005f), Vector3(1.0f, 2.0f, 3.0f)},
                          {Vector3(0.0f, 0.0f, 0.02f), Vector3(0.0f, 0.0f, 0.02f)},
                          {Vector3(4.0f, 0.0f, -1.0f), Vector3(4.0f, 0.0f, -1.0f)}};
    for (const Case& c : cases) {
        SetCamKey(NavCam::kKeyHomePosition, c.mHome);
        Nav().Settle(true);
        ExpectVector(Written().mTrans, c.mGoal, 1e-6f, "home");
        // Without a target the orbit keeps the identity rotation.
        EXPECT_FLOAT_EQ(Written().mRot.w, 1.0f);
    }
}

TEST_F(NavCamUpdate, TheOrbitFollowsTheTargetWithoutDamping) {
    SetMode(NavCam::EnumMode::eOrbit);
    SetCamKey(NavCam::kKeyOrbitOffset, Polar(2.0f, 0.0f, 0.0f));
    NavCam::UpdateAll();
    ExpectVector(Written().mTrans, Vector3(0.0f, 0.0f, 7.0f), 1e-5f, "orbit");
    SetCamKey(NavCam::kKeyResetOnActivate, false);
    MoveHero(Vector3(1.0f, 0.0f, 8.0f));
    NavCam::UpdateAll();
    ExpectVector(Written().mTrans, Vector3(1.0f, 0.0f, 10.0f), 1e-5f, "followed");
    // Only the turn towards the target is damped.
    EXPECT_TRUE(Nav().IsMoving());
}

TEST_F(NavCamUpdate, AConversationReferenceAtTheTargetGivesTheTargetPoint) {
    SetMode(NavCam::EnumMode::eDynamicConversationCamera);
    SetCamKey(NavCam::kKeyConversationReference, String("ref"));
    SetCamKey(NavCam::kKeyDampen, 0.0f);
    Agent* const reference = mpScene->CreateAgent(String("ref"), MakeSet("ref.prop"),
                                                  Vector3(0.0f, 0.0f, 5.5f), Quaternion(), false);
    Nav().Settle(true);
    ExpectVector(Written().mTrans, Vector3(0.0f, 0.0f, 5.5f), 1e-5f, "at the target");
    reference->GetNode()->SetWorldPosition(Vector3(0.0f, 0.0f, 15.5f));
    Nav().Settle(true);
    ExpectVector(Written().mTrans, Vector3(0.0f, 0.0f, 7.5f), 1e-5f, "two units towards the reference");
    // The camera there turns back towards the target.
    ExpectVector(WrittenFacing(), Vector3(0.0f, 0.0f, -1.0f), 1e-4f, "facing");
}

TEST_F(NavCamUpdate, TheAnimationTimeModeHoldsTheRequestWithinItsBounds) {
    MakeTrack("slide.anm", 10.0f, Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f));
    SetMode(NavCam::EnumMode::eAnimation_Time);
    SetCamKey(NavCam::kKeyDampen, 0.0f);
    PlayTrack("slide.anm");
    SetCamKey(NavCam::kKeyAnimationMinTime, 2.0f);
    SetCamKey(NavCam::kKeyAnimationMaxTime, 5.0f);
    SetCamKey(NavCam::kKeyAnimationTime, 7.0f);
    EXPECT_FLOAT_EQ(Nav().mAnimationTime, 7.0f);
    NavCam::UpdateAll();
    EXPECT_FLOAT_EQ(Nav().mAnimationTime, 5.0f);
    EXPECT_FLOAT_EQ(Nav().GetController()->GetTime(), 5.0f);
    float stored = 0.0f;
    mpCam->GetAgentProps().GetObject()->GetKeyValue(Symbol(NavCam::kKeyAnimationTime), stored);
    EXPECT_FLOAT_EQ(stored, 5.0f);
    ExpectVector(Written().mTrans, Vector3(5.0f, 0.0f, 0.0f), 1e-4f, "track at 5");
}

// The field of view a camera track carries goes to the camera agent's transient set, which saves leave
// out; the runtime set, which they keep, is not given the key.
TEST_F(NavCamUpdate, TheTracksFieldOfViewStaysOutOfSaves) {
    Animation* const track = MakeTrack("zoom.anm", 10.0f, Vector3(), Vector3(10.0f, 0.0f, 0.0f));
    auto* const fov = new KeyframedValue<float>;
    fov->mName = Symbol("Field of View");
    fov->SetFlagsTopByte(eValueKind_AgentProperty);
    fov->AddSample(0.0f, 40.0f, eTangentKnot);
    fov->AddSample(10.0f, 40.0f, eTangentKnot);
    track->AddValue(fov);
    SetMode(NavCam::EnumMode::eAnimation_Time);
    SetCamKey(NavCam::kKeyDampen, 0.0f);
    PlayTrack("zoom.anm");
    NavCam::UpdateAll();
    AnimationManager* const manager = AnimationManager::Get(*mpCam, false);
    ASSERT_NE(manager, nullptr);
    manager->UpdateProperties();
    PropertySet::ProcessModifiedSets();
    const Symbol key("Field of View");
    EXPECT_TRUE(mpCam->GetTransientProps().GetObject()->ExistKey(key, false));
    EXPECT_FALSE(mpCam->GetRuntimeProps().GetObject()->ExistKey(key, false));
}

TEST_F(NavCamUpdate, TrackingPicksTheTimeThatFramesTheTarget) {
    SetMode(NavCam::EnumMode::eAnimation_Track);
    // In front at every time: the refined search finds where the target is on the view axis.
    MakeTrack("pan.anm", 2.0f, Vector3(-2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f));
    PlayTrack("pan.anm");
    NavCam::UpdateAll();
    EXPECT_NEAR(Nav().mAnimationTime, 1.0f, 1e-3f);
    // Behind at every time: the first pass's time nearest the view axis wins.
    MakeTrack("behind.anm", 2.0f, Vector3(-100000.0f, 0.0f, 10.0f), Vector3(100000.0f, 0.0f, 10.0f));
    PlayTrack("behind.anm");
    NavCam::UpdateAll();
    EXPECT_NEAR(Nav().mAnimationTime, 1.0f, 1e-4f);
    // Outside the frustum at every time (beyond the far plane), nearest the axis wins too.
    MakeTrack("far.anm", 2.0f, Vector3(-2.0f, 0.0f, -1000.0f), Vector3(6.0f, 0.0f, -1000.0f));
    PlayTrack("far.anm");
    NavCam::UpdateAll();
    EXPECT_NEAR(Nav().mAnimationTime, 0.5f, 1e-4f);
}

TEST_F(NavCamUpdate, TrackingALongTrackEnds) {
    SetMode(NavCam::EnumMode::eAnimation_Track);
    SetCamKey(NavCam::kKeyAnimationMaxTime, 1.0e9f);
    // Past 2,048 s a float cannot move by the last pass's 0.0001 s: the search still ends, near the time
    // that frames the target.
    MakeTrack("long.anm", 4000.0f, Vector3(-2000.0f, 0.0f, 0.0f), Vector3(2000.0f, 0.0f, 0.0f));
    MoveHero(Vector3(1000.0f, 0.0f, 5.0f));
    PlayTrack("long.anm");
    NavCam::UpdateAll();
    EXPECT_NEAR(Nav().mAnimationTime, 3000.0f, 0.01f);
    // A length no search could cover samples its first 10,000 seconds: the best of them is the last (the
    // steps' rounding adds up to a second or two over 100,000 of them).
    MakeTrack("endless.anm", 1.0e9f, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0e9f, 0.0f, 0.0f));
    MoveHero(Vector3(5.0e6f, 0.0f, 5.0f));
    PlayTrack("endless.anm");
    NavCam::UpdateAll();
    EXPECT_NEAR(Nav().mAnimationTime, 10000.0f, 5.0f);
}

TEST_F(NavCamUpdate, SettleFalseOnlyStoresTheFlag) {
    NavCam::UpdateAll();
    MoveHero(Vector3(3.0f, 0.0f, 5.0f));
    const Transform before = Written();
    Nav().Settle(false);
    EXPECT_FALSE(Nav().IsResetPending());
    EXPECT_FLOAT_EQ(Written().mRot.Dot(before.mRot), 1.0f);
    Nav().Settle(true);
    // A reset places the camera at once; the reset stays pending for the next frame's update.
    ExpectVector(WrittenFacing(), Vector3(0.47885f, 0.0f, 0.87790f), 1e-4f, "settled");
    EXPECT_TRUE(Nav().IsResetPending());
}

TEST_F(NavCamUpdate, AChoreThatResetsCamerasResetsEveryOne) {
    Agent* const second = mpScene->CreateAgent(
        String("cam2"), MakeSet("cam2.prop", {"module_camera.prop", "module_nav_cam.prop"}), Vector3(),
        Quaternion(), false);
    PropertySet::ProcessModifiedSets();
    NavCam::UpdateAll();
    ASSERT_NE(NavCam::FindForAgent(second), nullptr);
    EXPECT_FALSE(Nav().IsResetPending());
    EXPECT_FALSE(NavCam::FindForAgent(second)->IsResetPending());
    GameEngine::SetRenderDelay(0);
    Chore chore;
    chore.mName = "reset.chore";
    chore.mLength = 1.0f;
    chore.mFlags = Chore::eResetNavCameras;
    const Ptr<PlaybackController> controller(new PlaybackController);
    chore.CreateInstance(1, nullptr, controller.get());
    EXPECT_TRUE(Nav().IsResetPending());
    EXPECT_TRUE(NavCam::FindForAgent(second)->IsResetPending());
    EXPECT_GE(GameEngine::GetRenderDelay(), 1);
    // A delay already longer stays.
    GameEngine::SetRenderDelay(4);
    NavCam::ResetAll();
    EXPECT_EQ(GameEngine::GetRenderDelay(), 4);
}

TEST_F(NavCamUpdate, AnInactiveCameraStopsItsControllerAndWaitsForAReset) {
    NavCam::UpdateAll();
    Agent* const other = mpScene->CreateAgent(String("other"), MakeSet("other.prop", {"module_camera.prop"}),
                                              Vector3(), Quaternion(), false);
    other->GetNode()->GetObjData<Camera>(Symbol(), false)->Activate();
    MoveHero(Vector3(3.0f, 0.0f, 5.0f));
    const Transform before = Written();
    NavCam::UpdateAll();
    EXPECT_FLOAT_EQ(Written().mRot.Dot(before.mRot), 1.0f);
    // Always active, the camera follows although the scene looks through another one.
    SetCamKey(NavCam::kKeyAlwaysActive, true);
    SetCamKey(NavCam::kKeyDampen, 0.0f);
    NavCam::UpdateAll();
    ExpectVector(WrittenFacing(), Vector3(0.47885f, 0.0f, 0.87790f), 1e-4f, "always active");
}

} // namespace
} // namespace cvtest
