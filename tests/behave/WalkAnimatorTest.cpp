// The walk animator: the forward cycle follows the measured motion of the agent's node (standing
// threshold, backwards play, blending off, fades, the minimum scale, enabled flag and scene time scale,
// prev-pos after a teleport, suppression), the idle slot's starts and restarts, priorities, the talking
// idle, the attached agents and hiding.
#include "tests/behave/BehaveTestSupport.h"

#include "anim/values/SingleValue.h"
#include "audio/SoundData.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreInst.h"
#include "chore/ChorePlaybackHooks.h"
#include "chore/ChoreResource.h"
#include "chore/InstallChoreSeams.h"
#include "chore/Mover.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaOperation.h"
#include "tests/audio/SoundTestSupport.h"
#include "tests/support/HeapRequests.h"

namespace cvtest {
namespace {

// What operation 54 on the slots saw: each slot's name and the user data it was given.
std::vector<std::string> gVisitedSlots;
std::vector<void*> gVisitData;
int RecordSlotVisit(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    gVisitedSlots.push_back(static_cast<AnimOrChore*>(obj)->GetName().c_str());
    gVisitData.push_back(userData);
    return eMetaOp_Succeed;
}

class WalkAnimatorTest : public BehaveTest {
protected:
    WalkAnimator* MakeWalker(const std::function<void(PropertySet&)>& keys = {}) {
        const std::string name = "hero" + std::to_string(mWalkers++);
        mpAgent = MakeAgent(name.c_str(), {"module_walk_animator.prop"}, [&](PropertySet& set) {
            SetForward(set, "walk.anm");
            if (keys)
                keys(set);
        });
        Agent::ProcessPendingAgents();
        return mpAgent ? WalkAnimator::Find(*mpAgent) : nullptr;
    }
    // Moves the hero along z by `dz` and runs one update of `dt` seconds.
    void Frame(WalkAnimator& walk, float dz, float dt) {
        Node* const node = mpAgent->GetNode();
        Vector3 p = node->GetGlobalTransform().mTrans;
        p.z += dz;
        node->SetWorldPosition(p);
        walk.Update(dt);
    }
    Agent* mpAgent = nullptr;
    int mWalkers = 0;
};

TEST_F(WalkAnimatorTest, ModuleGivesTheHeroAWalkAnimatorWithItsForwardCycle) {
    WalkAnimator* const walk = MakeWalker();
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->GetForwardController(), nullptr);
    EXPECT_EQ(walk->GetForwardController()->GetPriority(), -599);
    EXPECT_FLOAT_EQ(walk->GetForwardController()->GetContribution(), 0.0f);
    EXPECT_NE(walk->GetForwardAnimation(), nullptr);
    // An agent without the module gets none.
    Agent* const other = MakeAgent("other", {});
    Agent::ProcessPendingAgents();
    EXPECT_EQ(WalkAnimator::Find(*other), nullptr);
}

// A forward cycle that is a chore starts as the keys bind, its "default" row played on the agent; an
// agent that is also a camera has the chore's layer pushed, which runs the scene's camera-change
// callbacks. One that deletes the agent there takes the walk animator with it.
TEST_F(WalkAnimatorTest, AnAgentACameraChangeCallbackDeletesWhileItsForwardChoreStarts) {
    DeleteDoomedCameraOnChange("stride.chore");
    for (const char* name : {"doomed", "kept"})
        MakeAgent(name, {"module_camera.prop", "module_walk_animator.prop"},
                  [](PropertySet& set) { SetForward(set, "stride.chore"); });
    // The agent that stays has its forward controller playing the chore.
    Agent* const kept = KeptOnceDoomedIsDeleted();
    ASSERT_NE(kept, nullptr);
    WalkAnimator* const walk = WalkAnimator::Find(*kept);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->GetForwardController(), nullptr);
    EXPECT_NE(ChoreInst::Find(walk->GetForwardController()), nullptr);
    DeletingScene() = nullptr;
}

// A talking agent's talking idle that is a chore starts as the keys bind; a camera-change callback that
// deletes the agent as the chore's layer is pushed takes the walk animator with it, and the cross-fade or
// fade-in that would follow is not run on it.
TEST_F(WalkAnimatorTest, AnAgentACameraChangeCallbackDeletesWhileItsTalkingIdleChoreStarts) {
    DeleteDoomedCameraOnChange("chatter.chore");
    for (const char* name : {"doomed", "kept"})
        MakeAgent(name, {"module_camera.prop", "module_walk_animator.prop"}, [](PropertySet& set) {
            AnimOrChore talk;
            talk.SetName(String("chatter.chore"));
            set.SetKeyValue(Symbol("Talking Idle"), talk);
            set.SetKeyValue(Symbol("Talking"), true);
        });
    Agent* const kept = KeptOnceDoomedIsDeleted();
    ASSERT_NE(kept, nullptr);
    WalkAnimator* const walk = WalkAnimator::Find(*kept);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->GetTalkController(), nullptr);
    EXPECT_EQ(walk->GetTalkingIdleAnim().GetName(), String("chatter.chore"));
    EXPECT_NE(ChoreInst::Find(walk->GetTalkController()), nullptr);
    DeletingScene() = nullptr;
}

// An idle chore named while the agent is hidden starts when it is shown again; a camera-change callback
// that deletes the agent then takes the walk animator with it, and nothing more is played on it.
TEST_F(WalkAnimatorTest, AnAgentACameraChangeCallbackDeletesWhileItsIdleChoreStartsOnShowing) {
    DeleteDoomedCameraOnChange("glance.chore");
    Agent* const doomed = MakeAgent("doomed", {"module_camera.prop", "module_walk_animator.prop"});
    ASSERT_NE(doomed, nullptr);
    doomed->SetHidden(true);
    AnimOrChore idle;
    idle.SetName(String("glance.chore"));
    doomed->GetAgentProps().GetObject()->SetKeyValue(Symbol("Walk Animation - Idle"), idle);
    WalkAnimator* const walk = WalkAnimator::Find(*doomed);
    ASSERT_NE(walk, nullptr);
    walk->SetIdle(idle);
    EXPECT_EQ(walk->GetIdleController(), nullptr);
    EXPECT_TRUE(TakeLog().empty());
    doomed->SetHidden(false);
    const std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "camera doomed");
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    DeletingScene() = nullptr;
}

// A slot or forward chore given way to another value is killed, which ends its row and takes the camera
// layer it pushed on an agent that is a camera; the camera change that follows may delete that agent with
// its walk animator, which then starts nothing more on the freed animator.
TEST_F(WalkAnimatorTest, ACameraChangeCallbackDeletesTheAgentAsItsSlotChoreGivesWay) {
    DeleteDoomedCameraOnChange("glance.chore");
    StartScripts("armed = false function OnCamera(name) Log('camera ' .. name) "
                 "if armed and name == kept then DeleteAgentNow(doomed) end end");
    lua_register(ScriptManager::GetState(), "DeleteAgentNow", &LuaDeleteAgentNow);
    struct Case {
        const char* key;
        void (WalkAnimator::*set)(AnimOrChore);
    };
    const Case cases[] = {{"Walk Animation - Idle", &WalkAnimator::SetIdle},
                          {"Walk Animation - Idle Face", &WalkAnimator::SetFaceIdle},
                          {"Walk Animation - Eyes", &WalkAnimator::SetEyes},
                          {"Walk Animation - Forward", &WalkAnimator::SetForward}};
    int made = 0;
    for (const Case& c : cases) {
        const std::string kept = "kept" + std::to_string(made);
        const std::string doomed = "doomed" + std::to_string(made++);
        ScriptManager::RunString(String("armed = false kept = '" + kept + "' doomed = '" + doomed + "'"));
        for (const std::string& name : {kept, doomed})
            MakeAgent(name.c_str(), {"module_camera.prop", "module_walk_animator.prop"},
                      [&c](PropertySet& set) {
                          AnimOrChore value;
                          value.SetName(String("glance.chore"));
                          set.SetKeyValue(Symbol(c.key), value);
                      });
        Agent* const agent = Agent::FindAgent(Symbol(doomed.c_str()));
        ASSERT_NE(agent, nullptr) << c.key;
        WalkAnimator* const walk = WalkAnimator::Find(*agent);
        ASSERT_NE(walk, nullptr) << c.key;
        TakeLog();
        ScriptManager::RunString(String("armed = true"));
        AnimOrChore other;
        other.SetName(String("idle.anm"));
        (walk->*c.set)(other);
        EXPECT_EQ(Agent::FindAgent(Symbol(doomed.c_str())), nullptr) << c.key;
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"camera " + kept}) << c.key;
        mpScene->DeleteAgent(Symbol(kept.c_str()));
    }
    DeletingScene() = nullptr;
}

// A chore that a script kills while it starts (on the camera change its camera row makes) stays ended in
// every slot: the slot keeps no controller, and nothing plays the chore on, looping with nothing on it,
// standing or walking.
TEST_F(WalkAnimatorTest, ASlotChoreKilledWhileItStartsStaysEnded) {
    KillChoreOnCameraChange("pace.chore");
    struct Case {
        const char* key;
        PlaybackController* (WalkAnimator::*controller)() const;
    };
    const Case cases[] = {{"Walk Animation - Forward", &WalkAnimator::GetForwardController},
                          {"Walk Animation - Idle", &WalkAnimator::GetIdleController},
                          {"Walk Animation - Idle Face", &WalkAnimator::GetFaceIdleController},
                          {"Walk Animation - Eyes", &WalkAnimator::GetEyeController},
                          {"Talking Idle", &WalkAnimator::GetTalkController}};
    int made = 0;
    for (const Case& c : cases) {
        const std::string name = "walker" + std::to_string(made++);
        mpAgent = MakeAgent(name.c_str(), {"module_camera.prop", "module_walk_animator.prop"},
                            [&c](PropertySet& set) {
                                AnimOrChore value;
                                value.SetName(String("pace.chore"));
                                set.SetKeyValue(Symbol(c.key), value);
                                set.SetKeyValue(Symbol("Talking"), true);
                            });
        Agent::ProcessPendingAgents();
        WalkAnimator* const walk = mpAgent ? WalkAnimator::Find(*mpAgent) : nullptr;
        ASSERT_NE(walk, nullptr) << c.key;
        EXPECT_EQ((walk->*c.controller)(), nullptr) << c.key;
        for (int frame = 0; frame < 3; ++frame) {
            Frame(*walk, 0.5f, 0.1f);
            PlaybackController::UpdateAll(0.1f, 0.1f);
        }
        EXPECT_EQ((walk->*c.controller)(), nullptr) << c.key;
        for (PlaybackController* p = PlaybackController::GetFirst(); p; p = PlaybackController::GetNext(p))
            EXPECT_FALSE(p->GetName() == Symbol("pace.chore") && p->IsActive()) << c.key;
    }
}

// Speeds per second along z, one 0.1 s frame: the cycle's time and contribution after it. The cycle's
// own pace is 2 units a second, so 1 unit a second plays it at half speed.
TEST_F(WalkAnimatorTest, ForwardCycleFollowsTheMeasuredSpeed) {
    struct Case {
        const char* mpWhat;
        float mSpeed;
        bool mbBlend;
        bool mbClamp;
        float mTime;
        float mContribution;
    };
    const Case cases[] = {
        {"standing at the threshold", 0.0001f, true, false, 0.0f, 0.0f},
        {"walking at half the cycle's pace", 1.0f, true, false, 0.05f, 1.0f},
        {"backwards wraps from the loop's start", -1.0f, true, false, 0.95f, 1.0f},
        {"blending off jumps to full weight", 1.0f, false, false, 0.05f, 1.0f},
        {"the minimum clamp keeps the authored pace", 1.0f, true, true, 0.1f, 1.0f},
        {"a scale of 0.001 or less plays at its own pace", 0.002f, true, false, 0.1f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpWhat);
        WalkAnimator* const walk = MakeWalker([&](PropertySet& set) {
            set.SetKeyValue(Symbol("Walk Animation - Blend Animations"), c.mbBlend);
            set.SetKeyValue(Symbol("Use Forward Scale Min Clamp"), c.mbClamp);
        });
        ASSERT_NE(walk, nullptr);
        Frame(*walk, c.mSpeed * 0.1f, 0.1f);
        PlaybackController* const forward = walk->GetForwardController();
        EXPECT_NEAR(forward->GetTime(), c.mTime, 1e-4f);
        EXPECT_NEAR(forward->GetContribution(), c.mContribution, 1e-5f);
    }
}

TEST_F(WalkAnimatorTest, FadeInOverATenthAndOutThenStopsAFrameLater) {
    WalkAnimator* const walk = MakeWalker();
    PlaybackController* const forward = walk->GetForwardController();
    Frame(*walk, 0.04f, 0.04f);
    EXPECT_NEAR(forward->GetContribution(), 0.4f, 1e-5f);
    EXPECT_TRUE(forward->IsActive());
    Frame(*walk, 0.04f, 0.04f);
    EXPECT_NEAR(forward->GetContribution(), 0.8f, 1e-5f);
    Frame(*walk, 0.02f, 0.02f);
    EXPECT_NEAR(forward->GetContribution(), 1.0f, 1e-5f);
    const float walkedTo = forward->GetTime();
    // Standing: the weight falls by dt / 0.1 while the time stands.
    Frame(*walk, 0.0f, 0.03f);
    EXPECT_NEAR(forward->GetContribution(), 0.7f, 1e-5f);
    EXPECT_FLOAT_EQ(forward->GetTime(), walkedTo);
    Frame(*walk, 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(forward->GetContribution(), 0.0f);
    EXPECT_TRUE(forward->IsActive());
    Frame(*walk, 0.0f, 0.1f);
    EXPECT_FALSE(forward->IsActive());
    EXPECT_FLOAT_EQ(forward->GetTime(), 0.0f);
}

TEST_F(WalkAnimatorTest, DisabledFadesOutButSceneTimeScaleZeroFreezes) {
    WalkAnimator* const walk = MakeWalker(
        [](PropertySet& set) { set.SetKeyValue(Symbol("Walk Animation - Blend Animations"), false); });
    PlaybackController* const forward = walk->GetForwardController();
    Frame(*walk, 0.1f, 0.1f);
    ASSERT_FLOAT_EQ(forward->GetContribution(), 1.0f);
    const float time = forward->GetTime();
    mpScene->SetTimeScale(0.0f);
    Frame(*walk, 0.1f, 0.1f);
    EXPECT_FLOAT_EQ(forward->GetContribution(), 1.0f);
    EXPECT_FLOAT_EQ(forward->GetTime(), time);
    // Nothing was measured: the move made while frozen counts once the scene runs again.
    EXPECT_FLOAT_EQ(walk->GetPrevPos().z, 0.1f);
    mpScene->SetTimeScale(1.0f);
    walk->SetEnabled(false);
    Frame(*walk, 0.1f, 0.1f);
    EXPECT_FLOAT_EQ(forward->GetContribution(), 0.0f);
}

TEST_F(WalkAnimatorTest, PrevPosAfterATeleportSeesNoMotion) {
    WalkAnimator* const walk = MakeWalker();
    mpAgent->GetNode()->SetWorldPosition(Vector3(5.0f, 0.0f, 5.0f));
    walk->SetPrevPos(Vector3(5.0f, 0.0f, 5.0f));
    walk->Update(0.1f);
    EXPECT_FLOAT_EQ(walk->GetForwardController()->GetContribution(), 0.0f);
    EXPECT_FALSE(walk->GetForwardController()->IsActive());
}

TEST_F(WalkAnimatorTest, SuppressedFrameStopsTheCycleAtOnce) {
    WalkAnimator* const walk = MakeWalker();
    Frame(*walk, 0.1f, 0.1f);
    ASSERT_FLOAT_EQ(walk->GetForwardController()->GetContribution(), 1.0f);
    // The chore runtime's hook: a chore drives the hero's own node this frame.
    ASSERT_NE(gChorePlaybackHooks.SuppressWalkThisFrame, nullptr);
    gChorePlaybackHooks.SuppressWalkThisFrame(*mpAgent);
    Frame(*walk, 0.1f, 0.1f);
    EXPECT_FALSE(walk->GetForwardController()->IsActive());
    EXPECT_FLOAT_EQ(walk->GetForwardController()->GetTime(), 0.0f);
    // Only for that frame.
    Frame(*walk, 0.1f, 0.1f);
    EXPECT_TRUE(walk->GetForwardController()->IsActive());
}

// A chore whose animation drives the hero's own node ("absoluteNode") plays on an active controller: the
// walk animator leaves the walk cycle stopped in that frame.
TEST_F(WalkAnimatorTest, ChoreDrivingTheAgentsNodeSuppressesTheWalk) {
    InstallChoreSeams();
    Animation place;
    place.mName = Symbol("place");
    place.mLength = 1.0f;
    auto* const root = new SingleValue<Transform>;
    root->mName = Symbol("absoluteNode");
    root->SetFlagsTopByte(eValueKind_AbsoluteNode);
    root->mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 3.0f));
    place.AddValue(root);
    WriteFile(GameFolder::ePack, "place.anm",
              BehaveResourceBytes(&place, GetMetaClassDescription<Animation>()));
    WalkAnimator* const walk = MakeWalker();
    Frame(*walk, 0.1f, 0.1f);
    ASSERT_TRUE(walk->GetForwardController()->IsActive());
    Chore chore;
    chore.mName = "place.chore";
    chore.mLength = 1.0f;
    chore.GetResource(chore.AddResource(String("place.anm")))->mResLength = 1.0f;
    chore.GetAgent(chore.AddAgent(mpAgent->GetName()))->AddResource(0);
    Ptr<PlaybackController> controller = new PlaybackController;
    ASSERT_NE(chore.CreateInstance(7, nullptr, controller.get()), nullptr);
    controller->Play();
    controller->SetTime(0.5f);
    ChoreInst::UpdateAll();
    Frame(*walk, 0.1f, 0.1f);
    EXPECT_FALSE(walk->GetForwardController()->IsActive());
    EXPECT_FLOAT_EQ(walk->GetForwardController()->GetTime(), 0.0f);
    controller->Stop();
    controller = nullptr;
}

// The cycle's own velocity times "Walk Speed Scale", whatever its weight; sampling brackets restore the
// controller's state.
TEST_F(WalkAnimatorTest, ForwardVelocityAndSamplingLeaveTheControllerAsItWas) {
    WalkAnimator* const walk =
        MakeWalker([](PropertySet& set) { set.SetKeyValue(Symbol("Walk Speed Scale"), 1.5f); });
    PlaybackController* const forward = walk->GetForwardController();
    ASSERT_FALSE(forward->IsActive());
    const Vector3 velocity = walk->GetForwardAnimVelocity();
    EXPECT_NEAR(velocity.z, 3.0f, 1e-5f);
    EXPECT_NEAR(velocity.x, 0.0f, 1e-6f);
    EXPECT_FALSE(forward->IsActive());
    EXPECT_FLOAT_EQ(forward->GetContribution(), 0.0f);
    walk->SetForwardSampling(true);
    EXPECT_TRUE(forward->IsActive());
    EXPECT_FLOAT_EQ(forward->GetContribution(), 1.0f);
    walk->SetForwardSampling(false);
    EXPECT_FALSE(forward->IsActive());
    EXPECT_FLOAT_EQ(forward->GetContribution(), 0.0f);
    // Without "relativeNode" there is no velocity of its own.
    AnimOrChore none;
    walk->SetForward(none);
    EXPECT_EQ(walk->GetForwardController(), nullptr);
    EXPECT_FLOAT_EQ(walk->GetForwardAnimVelocity().z, 0.0f);
}

TEST_F(WalkAnimatorTest, MoverOfAWalkerRecordsTheWalkCycle) {
    MakeWalker();
    Mover* const mover = Mover::Get(*mpAgent, true);
    ASSERT_NE(mover, nullptr);
    EXPECT_NE(mover->GetFlags() & Mover::eMoverFlag_WalkAnimatorPresent, 0u);
    Agent* const plain = MakeAgent("plain", {});
    Agent::ProcessPendingAgents();
    EXPECT_EQ(Mover::Get(*plain, true)->GetFlags() & Mover::eMoverFlag_WalkAnimatorPresent, 0u);
}

TEST_F(WalkAnimatorTest, IdleStartsForcedOrRandom) {
    struct Case {
        float mForceStart;
        float mMin;
        float mMax;
        bool mbRandom;
        float mTime;
        float mScale;
    };
    const Case cases[] = {
        {2.0f, 0.85f, 1.15f, false, 2.0f, 1.0f},
        {-1.0f, 1.0f, 1.0f, false, 0.0f, 1.0f},
        {-1.0f, 0.85f, 1.15f, true, 0.0f, 0.0f},
        {0.25f, 0.85f, 1.15f, false, 0.25f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mForceStart);
        WalkAnimator* const walk = MakeWalker([&](PropertySet& set) {
            set.SetKeyValue(Symbol("Idle Force Start"), c.mForceStart);
            set.SetKeyValue(Symbol("Idle Scale Range"), TRange<float>{c.mMin, c.mMax});
            AnimOrChore idle;
            idle.SetName(String("long_idle.anm"));
            set.SetKeyValue(Symbol("Walk Animation - Idle"), idle);
        });
        PlaybackController* const idle = walk->GetIdleController();
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ(idle->GetPriority(), -1000);
        if (c.mbRandom) {
            EXPECT_GE(idle->GetTimeScale(), 0.85f);
            EXPECT_LE(idle->GetTimeScale(), 1.15f);
            EXPECT_NE(idle->GetTimeScale(), 1.0f);
        } else {
            EXPECT_NEAR(idle->GetTime(), c.mTime, 1e-5f);
            EXPECT_FLOAT_EQ(idle->GetTimeScale(), c.mScale);
        }
    }
}

TEST_F(WalkAnimatorTest, SameIdleKeepsItsControllerAnotherRestarts) {
    WalkAnimator* const walk = MakeWalker([](PropertySet& set) {
        AnimOrChore idle;
        idle.SetName(String("idle.anm"));
        set.SetKeyValue(Symbol("Walk Animation - Idle"), idle);
    });
    PlaybackController* const first = walk->GetIdleController();
    ASSERT_NE(first, nullptr);
    AnimOrChore same;
    same.SetName(String("idle.anm"));
    walk->SetIdle(same);
    EXPECT_EQ(walk->GetIdleController(), first);
    AnimOrChore other;
    other.SetName(String("idle2.anm"));
    walk->SetIdle(other);
    EXPECT_NE(walk->GetIdleController(), first);
    EXPECT_EQ(walk->GetIdleController()->GetName(), Symbol("idle2.anm"));
}

TEST_F(WalkAnimatorTest, Ver2PrioritiesOnlyForNewControllers) {
    WalkAnimator* const walk = MakeWalker();
    PlaybackController* const before = walk->GetForwardController();
    WalkAnimator::UsePrioritiesVer2();
    EXPECT_EQ(before->GetPriority(), -599);
    AnimOrChore still;
    still.SetName(String("still.anm"));
    walk->SetForward(still);
    EXPECT_EQ(walk->GetForwardController()->GetPriority(), -549);
    AnimOrChore eyes;
    eyes.SetName(String("idle.anm"));
    walk->SetEyes(eyes);
    EXPECT_EQ(walk->GetEyeController()->GetPriority(), -548);
}

TEST_F(WalkAnimatorTest, TalkingIdleIsStoredOnlyWhileTalking) {
    WalkAnimator* const walk = MakeWalker();
    AnimOrChore talk;
    talk.SetName(String("idle.anm"));
    walk->SetTalkingIdle(talk);
    EXPECT_EQ(walk->GetTalkController(), nullptr);
    EXPECT_TRUE(walk->GetTalkingIdleAnim().GetName().empty());
    PropertySet& props = *mpAgent->GetAgentProps().GetObject();
    props.SetKeyValue(Symbol("Talking Idle"), talk);
    walk->SetTalking(true);
    ASSERT_NE(walk->GetTalkController(), nullptr);
    EXPECT_EQ(walk->GetTalkController()->GetPriority(), 10000);
    EXPECT_EQ(walk->GetTalkingIdleAnim().GetName(), String("idle.anm"));
    Ptr<PlaybackController> talking = walk->GetTalkController();
    // Faded in over 0.1 s (the preferences name no transition time).
    // (The frame it starts in does not advance it.)
    PlaybackController::UpdateAll(0.05f, 0.05f);
    PlaybackController::UpdateAll(0.05f, 0.05f);
    EXPECT_NEAR(talking->GetContribution(), 0.5f, 1e-4f);
    walk->SetTalking(false);
    EXPECT_EQ(walk->GetTalkController(), nullptr);
    EXPECT_TRUE(talking->HasFlags(PlaybackController::eCtrl_FadingOut));
}

TEST_F(WalkAnimatorTest, GuardGetsLookAtAndShadowAgentsAndHidingHidesTheShadow) {
    MakeSet("look.prop");
    MakeSet("shadow.prop");
    mpAgent = MakeAgent("Guard", {"module_walk_animator.prop"}, [this](PropertySet& set) {
        set.SetKeyValue(Symbol("Eye Look-At Properties"), MakeSet("look.prop"));
        set.SetKeyValue(Symbol("Shadow Properties"), MakeSet("shadow.prop"));
        AnimOrChore idle;
        idle.SetName(String("idle.anm"));
        set.SetKeyValue(Symbol("Walk Animation - Idle"), idle);
    });
    Agent::ProcessPendingAgents();
    Agent* const look = Agent::FindAgent(Symbol("obj_lookAtGuard"));
    Agent* const shadow = Agent::FindAgent(Symbol("Guard_shadow"));
    ASSERT_NE(look, nullptr);
    ASSERT_NE(shadow, nullptr);
    Agent::ProcessPendingAgents();
    EXPECT_NEAR(shadow->GetNode()->GetGlobalTransform().mTrans.y, 0.001f, 1e-6f);
    WalkAnimator* const walk = WalkAnimator::Find(*mpAgent);
    ASSERT_NE(walk->GetIdleController(), nullptr);
    mpAgent->SetHidden(true);
    EXPECT_TRUE(shadow->IsHidden());
    EXPECT_FALSE(walk->GetIdleController()->IsActive());
    mpAgent->SetHidden(false);
    EXPECT_FALSE(shadow->IsHidden());
    EXPECT_TRUE(walk->GetIdleController()->IsActive());
}

// Operation 54 on a walk animator: the slots' own operation runs on idle, face idle, forward, eyes and
// talking idle, in that order, with the caller's data, and the walk animator answers that it visited.
TEST_F(WalkAnimatorTest, VisitHandlesRunsOnTheFiveSlotsInOrder) {
    const auto slot = [](PropertySet& set, const char* key, const char* name) {
        AnimOrChore value;
        value.SetName(String(name));
        set.SetKeyValue(Symbol(key), value);
    };
    WalkAnimator* const walk = MakeWalker([&](PropertySet& set) {
        slot(set, "Walk Animation - Idle", "idle.anm");
        slot(set, "Walk Animation - Idle Face", "idle2.anm");
        slot(set, "Walk Animation - Eyes", "still.anm");
        slot(set, "Talking Idle", "long_idle.anm");
        set.SetKeyValue(Symbol("Talking"), true);
    });
    ASSERT_NE(walk, nullptr);
    MetaOperation* visit = nullptr;
    for (MetaOperation* o = GetMetaClassDescription<AnimOrChore>()->mpFirstOperation; o; o = o->mpNext)
        if (o->id == eMetaOp_VisitHandles)
            visit = o;
    ASSERT_NE(visit, nullptr);
    const MetaOperationFn slotsOwn = visit->mpOpFn;
    visit->mpOpFn = RecordSlotVisit;
    gVisitedSlots.clear();
    gVisitData.clear();
    float data = 0.25f;
    const int answer =
        RunMetaOperation(walk, GetMetaClassDescription<WalkAnimator>(), nullptr, eMetaOp_VisitHandles, &data);
    visit->mpOpFn = slotsOwn;
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(gVisitedSlots,
              (std::vector<std::string>{"idle.anm", "idle2.anm", "walk.anm", "still.anm", "long_idle.anm"}));
    EXPECT_EQ(gVisitData, std::vector<void*>(5, &data));
    // With the slots' own operation (handles pass it over) the answer is still that it visited; a type
    // without the operation would answer 2.
    EXPECT_EQ(
        RunMetaOperation(walk, GetMetaClassDescription<WalkAnimator>(), nullptr, eMetaOp_VisitHandles, &data),
        1);
}

// Walking on and standing still in the steady state, a frame of the walk animators takes nothing from
// the heap (and still does its work).
TEST_F(WalkAnimatorTest, SteadyFramesTakeNothingFromTheHeap) {
    WalkAnimator* const walk = MakeWalker([](PropertySet& set) {
        AnimOrChore idle;
        idle.SetName(String("idle.anm"));
        set.SetKeyValue(Symbol("Walk Animation - Idle"), idle);
    });
    ASSERT_NE(walk, nullptr);
    PlaybackController* const forward = walk->GetForwardController();
    Node* const node = mpAgent->GetNode();
    const auto move = [&](float dz) {
        Vector3 p = node->GetGlobalTransform().mTrans;
        p.z += dz;
        node->SetWorldPosition(p);
    };
    for (int i = 0; i < 3; ++i) {
        move(0.1f);
        WalkAnimator::UpdateAll(0.1f);
    }
    ASSERT_FLOAT_EQ(forward->GetContribution(), 1.0f);
    for (int i = 0; i < 3; ++i) {
        move(0.1f);
        const float before = forward->GetTime();
        EXPECT_EQ(HeapRequestsOf([] { WalkAnimator::UpdateAll(0.1f); }), 0u) << "walking frame " << i;
        EXPECT_NE(forward->GetTime(), before);
    }
    for (int i = 0; i < 3; ++i)
        WalkAnimator::UpdateAll(0.1f);
    ASSERT_FALSE(forward->IsActive());
    EXPECT_EQ(HeapRequestsOf([] { WalkAnimator::UpdateAll(0.1f); }), 0u) << "standing frame";
    EXPECT_FLOAT_EQ(walk->GetPrevPos().z, 0.6f);
}

// A walk chore paces the walker by the cycle it plays on the walker's row. Resources the row holds but
// does not play (disabled ones: a sound, another cycle) are not taken for the cycle, and asking after
// them leaves the sound loadable as a sound.
TEST_F(WalkAnimatorTest, ForwardChorePacesByTheCycleItPlays) {
    InstallChoreSeams();
    const std::vector<uint8_t> wave = MakeWave(2205, 1, 22050, 1000);
    WriteFile(GameFolder::ePack, "scuff.wav", std::string(wave.begin(), wave.end()));
    Chore chore;
    chore.mName = "stroll.chore";
    chore.mLength = 1.0f;
    const int32_t row = chore.AddAgent(String("default"));
    for (const char* name : {"scuff.wav", "still.anm", "walk.anm"}) {
        const int32_t resource = chore.AddResource(String(name));
        chore.GetResource(resource)->mResLength = 1.0f;
        chore.GetResource(resource)->mbEnabled = String(name) == String("walk.anm");
        chore.GetAgent(row)->AddResource(resource);
    }
    WriteFile(GameFolder::ePack, "stroll.chore",
              BehaveResourceBytes(&chore, GetMetaClassDescription<Chore>()));
    mpAgent = MakeAgent("stroller", {"module_walk_animator.prop"},
                        [](PropertySet& set) { SetForward(set, "stroll.chore"); });
    Agent::ProcessPendingAgents();
    WalkAnimator* const walk = WalkAnimator::Find(*mpAgent);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->GetForwardController(), nullptr);
    EXPECT_EQ(walk->GetForwardAnimation(), Handle<Animation>(String("walk.anm")).GetObject());
    // 1 unit a second against the cycle's 2: half its pace.
    for (int i = 0; i < 2; ++i)
        Frame(*walk, 0.1f, 0.1f);
    EXPECT_NEAR(walk->GetForwardController()->GetTime(), 0.1f, 1e-5f);
    EXPECT_NE(Handle<SoundData>(String("scuff.wav")).GetObject(), nullptr);
}

// A forward chore that a script ends (its controller killed, as "ControllerKill" of the walk animator's
// forward controller does) lets go of the cycle it played, which the cache may then unload; the walker
// still measures its pace by that cycle as it walks on, so it keeps it loaded.
TEST_F(WalkAnimatorTest, AForwardChoreKilledBySomeoneElseKeepsItsCycleLoaded) {
    InstallChoreSeams();
    Chore chore;
    chore.mName = "amble.chore";
    chore.mLength = 1.0f;
    const int32_t resource = chore.AddResource(String("walk.anm"));
    chore.GetResource(resource)->mResLength = 1.0f;
    chore.GetAgent(chore.AddAgent(String("default")))->AddResource(resource);
    WriteFile(GameFolder::ePack, "amble.chore",
              BehaveResourceBytes(&chore, GetMetaClassDescription<Chore>()));
    mpAgent = MakeAgent("ambler", {"module_walk_animator.prop"},
                        [](PropertySet& set) { SetForward(set, "amble.chore"); });
    Agent::ProcessPendingAgents();
    WalkAnimator* const walk = WalkAnimator::Find(*mpAgent);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->GetForwardController(), nullptr);
    Animation* const cycle = walk->GetForwardAnimation();
    ASSERT_NE(cycle, nullptr);
    walk->GetForwardController()->Kill();
    PlaybackController::FlushPending();
    mCache.UnloadAllUnused();
    EXPECT_EQ(Handle<Animation>(String("walk.anm")).GetHandleObjectInfo()->mpObject, cycle);
    for (int i = 0; i < 2; ++i)
        Frame(*walk, 0.1f, 0.1f);
}

} // namespace
} // namespace cvtest
